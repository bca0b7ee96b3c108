/*
 * Keeps object bytes as files under a root folder in two steps. stage() writes and fsyncs the
 * bytes into a randomly named ".part" file in a private staging subfolder. publish() then moves
 * that file to <root>/<bucket>/<name> in one rename. A StagedFile owns the temporary path and
 * unlinks it on destruction unless publish cleared it, so an abandoned upload leaves no file.
 * publish, remove and read all build paths through object_path, which refuses anything resolving
 * outside the root or into the staging folder.
 */
#include "storage/file_store.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <cstring>
#include <random>

namespace domivel::dataservice::storage {
namespace {

namespace fs = std::filesystem;

// Sitting under the root, the staging folder is normally on the same file system as the targets,
// which rename and link need; object_path refuses it as a bucket name.
constexpr const char* staging_folder = ".incoming";
// The constructor deletes only entries with this extension, so any other file in the staging
// folder survives.
constexpr std::string_view staged_suffix = ".part";

// An open file descriptor, closed on scope exit.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Only a non-negative fd is closed, so a failed open (-1) or a descriptor already closed by
    // close() is never closed twice.
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Closes now, reporting whether the close (and so the last write-back) succeeded.
    bool close() noexcept {
        // fd_ is reset before closing, so the destructor cannot close the same number again even
        // when this close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads errno when called, so it must come straight after the failing call, before anything else
// can overwrite it.
std::string error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Loops because write may take fewer bytes than asked; for example, 10,000 bytes written as 8192
// and then 1808 take two turns. EINTR is retried, and any other failure or a zero-byte write
// returns false.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// An fsync on the directory makes a rename into it durable; a failed open or sync is not reported.
void sync_folder(const fs::path& folder) noexcept {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Builds a 32-character lowercase hex name: four draws, each giving eight 4-bit digits, low digit
// first.
std::string random_name() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device source;  // the kernel's generator on Linux
    std::string name;
    for (int i = 0; i < 4; ++i) {
        auto value = source();
        for (int j = 0; j < 8; ++j, value >>= 4) name.push_back(digits[value & 0xF]);
    }
    return name;
}

// create_directories reports no error when the folder already exists; the throw covers creation
// failures and a path that exists but is not a directory. The mode is then replaced with
// owner-only access (0700).
void make_private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) throw FileStoreError("cannot create the folder " + folder.string());
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

// Moves `from` to `to` unless `to` exists. Where the file system cannot rename that way, a hard
// link (which also refuses an existing name) does the same.
Publish move_without_replacing(const fs::path& from, const fs::path& to) {
    // RENAME_NOREPLACE makes the existence check and the move one atomic step, so two concurrent
    // publishes of one name cannot both succeed.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Publish::done;
    if (errno == EEXIST) return Publish::name_taken;
    // EINVAL, ENOSYS and ENOTSUP mean the kernel or file system lacks the flag, and only those
    // fall through to the link path.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw FileStoreError(error_text("cannot store the file"));
    // After a successful link the file has two names; unlinking the staged one leaves only the
    // published name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return Publish::name_taken;
        throw FileStoreError(error_text("cannot store the file"));
    }
    ::unlink(from.c_str());
    return Publish::done;
}

}  // namespace

// The moved-from path is cleared so that exactly one StagedFile unlinks the file.
StagedFile::StagedFile(StagedFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

// A non-empty path means the file was never published, for example after a write failure in stage
// or a name_taken from publish.
StagedFile::~StagedFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

// staging_ is built from root_ in the initializer list, which works because root_ is declared
// first in the class.
FileStore::FileStore(fs::path root) : root_(std::move(root)), staging_(root_ / staging_folder) {
    make_private_folder(root_);
    make_private_folder(staging_);
    std::error_code error;
    // The error_code overload makes an unreadable staging folder skip cleanup instead of throwing.
    for (const auto& entry : fs::directory_iterator(staging_, error)) {
        if (entry.path().extension() == staged_suffix) fs::remove(entry.path(), error);
    }
}

StagedFile FileStore::stage(std::string_view bytes) const {
    // A name collision (EEXIST) retries with a fresh name, up to 8 times; any other open failure
    // throws at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path path = staging_ / (random_name() + std::string(staged_suffix));
        // O_EXCL fails if the name exists and O_NOFOLLOW refuses a symlink there; 0600 keeps the
        // file owner-only.
        Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            throw FileStoreError(error_text("cannot create a temporary file"));
        }
        // Ownership is taken before writing, so if the write throws, the destructor unlinks the
        // partial file.
        StagedFile staged(std::move(path));
        // fsync runs before close so the data is on disk before publish renames it; close's result
        // also counts, because a file system may report write-back errors only there.
        if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) {
            throw FileStoreError(error_text("cannot write a temporary file"));
        }
        return staged;
    }
    throw FileStoreError("cannot find a free temporary file name");
}

fs::path FileStore::object_path(std::string_view bucket, std::string_view name) const {
    // lexically_normal collapses "." and ".." without touching disk: root/uploads/a/../b becomes
    // root/uploads/b.
    const fs::path path = (root_ / fs::path(std::string(bucket)) / fs::path(std::string(name))).lexically_normal();
    // Names are checked before they get here; this only guards against a caller that forgot.
    const fs::path inside = path.lexically_relative(root_);
    // Needs at least a bucket and a name component, a first component that is not "..", "." or the
    // staging folder, and a non-empty filename. An empty name gives "uploads/", whose empty
    // filename throws.
    if (inside.empty() || std::distance(inside.begin(), inside.end()) < 2 || *inside.begin() == ".." ||
        *inside.begin() == "." || *inside.begin() == staging_folder || path.filename().empty()) {
        throw FileStoreError("object name outside the storage folder");
    }
    return path;
}

Publish FileStore::publish(StagedFile& staged, std::string_view bucket, std::string_view name, bool replace) const {
    // A StagedFile can be published once; its path is emptied after a successful move.
    if (staged.path_.empty()) throw FileStoreError("the file was already published");
    const fs::path target = object_path(bucket, name);
    fs::path folder = root_;
    // Creates each folder below the root in turn: name "avatars/u1-a.png" in bucket "uploads"
    // makes root/uploads, then root/uploads/avatars.
    for (const auto& part : target.parent_path().lexically_relative(root_)) {
        folder /= part;
        make_private_folder(folder);
    }
    if (replace) {
        // A plain rename atomically replaces an existing target, so a reader sees either the old
        // bytes or the new ones.
        if (::rename(staged.path_.c_str(), target.c_str()) != 0) {
            throw FileStoreError(error_text("cannot store the file"));
        }
    } else if (move_without_replacing(staged.path_, target) == Publish::name_taken) {
        return Publish::name_taken;
    }
    // Cleared so the destructor does not unlink a temporary name that no longer exists.
    staged.path_.clear();
    sync_folder(target.parent_path());
    return Publish::done;
}

void FileStore::remove(std::string_view bucket, std::string_view name) const noexcept {
    try {
        ::unlink(object_path(bucket, name).c_str());
    } catch (...) {
        // Nothing was published under a name that does not map into the folder.
    }
}

// A symlink at the last component fails with ELOOP, and a file standing where a folder should be
// gives ENOTDIR; both read as absent.
std::optional<std::string> FileStore::read(std::string_view bucket, std::string_view name) const {
    const fs::path path = object_path(bucket, name);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
        throw FileStoreError(error_text("cannot open a stored file"));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw FileStoreError(error_text("cannot read a stored file"));
    // Directories and other non-regular files also read as absent.
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // The buffer is sized from fstat; if the file shrinks while being read, the loop stops at end
    // of file and resize trims the buffer to the bytes actually read.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileStoreError(error_text("cannot read a stored file"));
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace domivel::dataservice::storage
