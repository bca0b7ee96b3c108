// The stored objects' bytes, as files under one folder of the data folder: <root>/<bucket>/<name>.
// A file is first written whole under a temporary name, then moved into place in one step, so
// a reader never sees half a file and two uploads of one name never both win.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace domivel::dataservice::storage {

struct FileStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FileStore;

// Bytes written to a temporary file, waiting to be published; the file is removed unless it was.
class StagedFile {
public:
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

private:
    friend class FileStore;
    explicit StagedFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;  // empty once published
};

enum class Publish { done, name_taken };

class FileStore {
public:
    // Creates the folder (mode 0700) when needed and removes temporary files a crash left behind.
    explicit FileStore(std::filesystem::path root);

    // Writes `bytes` to a new temporary file, flushed to disk. Throws FileStoreError.
    StagedFile stage(std::string_view bytes) const;

    // Moves a staged file to <bucket>/<name>. Without `replace`, an existing file is left alone
    // and name_taken is returned. `bucket` and `name` must already be checked names.
    Publish publish(StagedFile& staged, std::string_view bucket, std::string_view name, bool replace) const;

    // Removes <bucket>/<name> (undoing a publish whose record could not be kept).
    void remove(std::string_view bucket, std::string_view name) const noexcept;

    // The bytes of <bucket>/<name>; nullopt when there is no such regular file.
    std::optional<std::string> read(std::string_view bucket, std::string_view name) const;

private:
    std::filesystem::path object_path(std::string_view bucket, std::string_view name) const;

    std::filesystem::path root_;
    std::filesystem::path staging_;
};

}  // namespace domivel::dataservice::storage
