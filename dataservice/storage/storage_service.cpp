/*
 * Serves two storage routes: public object reads and uploads. handle dispatches on method and
 * route prefix, and turns any thrown exception into a generic 500. An upload checks name, caller
 * and size, then reads the file from a multipart form or the raw body. It checks the bucket and
 * duplicates in one database call, and stages the bytes outside it. In a second call, under a
 * transaction, it re-checks, publishes the file and writes the metadata row. A read fetches the
 * bucket and row, then the bytes from the file store; every error is a JSON body built by
 * storage_error.
 */
#include "storage/storage_service.hpp"

#include "storage/multipart.hpp"
#include "storage/object_name.hpp"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace domivel::dataservice::storage {
namespace {

using json = nlohmann::json;

// Used when no cache setting is given or the given one does not parse.
constexpr std::int64_t default_cache_seconds = 3600;
constexpr std::size_t max_content_type_length = 255;
// Room for the multipart framing around a file of the largest allowed size.
constexpr std::size_t form_overhead_bytes = 64 * 1024;

// The hosted storage API's error body: {statusCode, error, message} (+ code where it has one).
HttpAnswer storage_error(int status, std::string_view error, std::string_view message, std::string_view code = {}) {
    // statusCode is sent as a string, not a number.
    json body = {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}};
    if (!code.empty()) body["code"] = code;
    HttpAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    // The replace handler substitutes invalid UTF-8, for example from a refused name echoed by
    // invalid_key, instead of letting dump throw.
    answer.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return answer;
}

HttpAnswer bucket_not_found() { return storage_error(404, "Bucket not found", "Bucket not found"); }
HttpAnswer object_not_found() { return storage_error(404, "not_found", "Object not found"); }
HttpAnswer duplicate() {
    return storage_error(409, "Duplicate", "The resource already exists", "ResourceAlreadyExists");
}
HttpAnswer refused(std::string_view message) { return storage_error(403, "Unauthorized", message); }
HttpAnswer invalid_key(std::string_view name, std::string_view problem) {
    return storage_error(400, "InvalidKey", "Invalid key: " + std::string(name) + " (" + std::string(problem) + ")");
}
HttpAnswer too_large() {
    return storage_error(413, "Payload too large", "The object exceeded the maximum allowed size");
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A content type as stored and sent back: printable ASCII only (it becomes a response header).
std::string clean_content_type(std::string_view type) {
    while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    const bool printable = std::all_of(type.begin(), type.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
    if (type.empty() || type.size() > max_content_type_length || !printable) return "application/octet-stream";
    return std::string(type);
}

// At most 9 digits keeps the value below 10^9, so no overflow is possible. A leading "-" parses
// but is refused as negative, and from_chars refuses "+".
std::optional<std::int64_t> whole_seconds(std::string_view text) {
    std::int64_t value = 0;
    if (text.empty() || text.size() > 9) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// "max-age=600" (the raw-body uploads' header) → 600.
std::int64_t cache_seconds_from_header(std::optional<std::string_view> header) {
    if (!header) return default_cache_seconds;
    constexpr std::string_view prefix = "max-age=";
    const std::string_view value = *header;
    if (value.size() <= prefix.size() || !iequals(value.substr(0, prefix.size()), prefix)) {
        return default_cache_seconds;
    }
    return whole_seconds(value.substr(prefix.size())).value_or(default_cache_seconds);
}

// bytes views the request body, so the request must outlive the Upload.
struct Upload {
    std::string_view bytes;
    std::string content_type;
    std::int64_t cache_seconds = default_cache_seconds;
};

// The file of an upload: the file part of a form (fetch's FormData), or the raw body.
std::variant<Upload, HttpAnswer> read_upload(const HttpRequest& request) {
    // A missing or non-multipart Content-Type means the whole body is the file, typed by that
    // header.
    const std::string_view content_type = request.header("content-type").value_or("");
    const auto boundary = form_boundary(content_type);
    if (!boundary) {
        return Upload{request.body, clean_content_type(content_type), cache_seconds_from_header(request.header("cache-control"))};
    }
    auto parsed = parse_form(request.body, *boundary);
    if (auto* error = std::get_if<FormError>(&parsed)) {
        return storage_error(400, "InvalidRequest", "Malformed multipart body: " + error->message);
    }
    const auto& parts = std::get<std::vector<FormPart>>(parsed);
    Upload upload;
    const FormPart* file = nullptr;
    // cacheControl is taken only from a part without a filename. The file is the first part with a
    // filename or an empty field name, and later candidates are ignored.
    for (const FormPart& part : parts) {
        if (part.name == "cacheControl" && !part.filename) {
            upload.cache_seconds = whole_seconds(part.content).value_or(default_cache_seconds);
        } else if (!file && (part.filename || part.name.empty())) {
            file = &part;
        }
    }
    if (!file) return storage_error(400, "InvalidRequest", "The multipart body holds no file");
    upload.bytes = file->content;
    upload.content_type = clean_content_type(file->content_type);
    return upload;
}

// "uploads/avatars/a.png" → {"uploads", "avatars/a.png"}.
std::pair<std::string_view, std::string_view> split_bucket(std::string_view rest) {
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {rest, {}};
    return {rest.substr(0, slash), rest.substr(slash + 1)};
}

// Whether the bucket is readable by anyone; nullopt when there is no such bucket.
std::optional<bool> bucket_is_public(db::Database& db, std::string_view bucket) {
    db::Statement query = db.prepare("SELECT public FROM storage_buckets WHERE id = ?");
    query.bind(1, bucket);
    if (!query.step()) return std::nullopt;
    return query.column_int64(0) == 1;
}

bool object_exists(db::Database& db, std::string_view bucket, std::string_view name) {
    db::Statement query = db.prepare("SELECT 1 FROM storage_objects WHERE bucket_id = ? AND name = ?");
    query.bind(1, bucket);
    query.bind(2, name);
    return query.step();
}

std::string record_object(db::Database& db, std::string_view bucket, std::string_view name, const Caller& caller,
                          const Upload& upload) {
    // An existing (bucket, name) row is updated in place, refreshing updated_at; RETURNING gives
    // the id of the new or updated row.
    db::Statement insert = db.prepare(
        "INSERT INTO storage_objects (bucket_id, name, owner, content_type, size, cache_seconds) "
        "VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (bucket_id, name) DO UPDATE SET owner = excluded.owner, "
        "content_type = excluded.content_type, size = excluded.size, "
        "cache_seconds = excluded.cache_seconds, updated_at = strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') "
        "RETURNING id");
    insert.bind(1, bucket);
    insert.bind(2, name);
    // The service role is recorded with a NULL owner, which the schema allows.
    if (caller.is_service()) {
        insert.bind(3, nullptr);
    } else {
        insert.bind(3, caller.user_id);
    }
    insert.bind(4, upload.content_type);
    insert.bind(5, static_cast<std::int64_t>(upload.bytes.size()));
    insert.bind(6, upload.cache_seconds);
    if (!insert.step()) throw db::Error(SQLITE_ERROR, "the object record was not written");
    std::string id(insert.column_text(0));
    while (insert.step()) {
    }
    return id;
}

}  // namespace

StorageService::StorageService(std::filesystem::path folder, std::size_t max_object_bytes, DatabaseAccess database)
    : files_(std::move(folder)), max_object_bytes_(max_object_bytes), database_(std::move(database)) {}

HttpAnswer StorageService::handle(const HttpRequest& request, std::string_view route,
                                  const CallerLookup& caller) const {
    constexpr std::string_view object_prefix = "object/";
    constexpr std::string_view public_prefix = "object/public/";
    try {
        if ((request.method == "GET" || request.method == "HEAD") && route.substr(0, public_prefix.size()) == public_prefix) {
            const auto [bucket, name] = split_bucket(route.substr(public_prefix.size()));
            return read_public(bucket, name);
        }
        // Any POST under "object/" other than the public GET route is an upload.
        if (request.method == "POST" && route.substr(0, object_prefix.size()) == object_prefix) {
            const auto [bucket, name] = split_bucket(route.substr(object_prefix.size()));
            return upload(request, bucket, name, caller);
        }
        return storage_error(404, "not_found", "Route " + request.method + " not found");
    } catch (const std::exception&) {
        // The reason may name files of the data folder: it stays out of the answer.
        return storage_error(500, "internal", "Internal storage error");
    }
}

// Name validity is checked before the caller is looked up; the service role may write any valid
// name, while an authenticated user may write only names user_may_write accepts.
HttpAnswer StorageService::upload(const HttpRequest& request, std::string_view bucket, std::string_view name,
                                  const CallerLookup& caller_lookup) const {
    if (auto problem = name_problem(name)) return invalid_key(name, *problem);

    auto who = caller_lookup();
    if (auto* reason = std::get_if<std::string>(&who)) return refused(*reason);
    const Caller& caller = std::get<Caller>(who);
    const bool allowed = caller.is_service() ||
                         (caller.role == Caller::Role::authenticated && user_may_write(caller.user_id, name));
    if (!allowed) return refused("new row violates row-level security policy");

    // Refuses an oversized body before parsing it.
    if (request.body.size() > max_object_bytes_ + form_overhead_bytes) return too_large();
    auto read = read_upload(request);
    if (auto* answer = std::get_if<HttpAnswer>(&read)) return std::move(*answer);
    const Upload& upload = std::get<Upload>(read);
    // Checks the file itself; a form file may be up to 64 KiB smaller than its body.
    if (upload.bytes.size() > max_object_bytes_) return too_large();

    // Only a case-insensitive "true" turns on replacing; any other value or no header means
    // create-only.
    const bool replace = iequals(request.header("x-upsert").value_or("false"), "true");

    // Cheap refusals first, so a duplicate is not written to disk at all.
    std::optional<HttpAnswer> early;
    database_([&](db::Database& db) {
        if (!bucket_is_public(db, bucket).has_value()) {
            early = bucket_not_found();
        } else if (!replace && object_exists(db, bucket, name)) {
            early = duplicate();
        }
    });
    if (early) return std::move(*early);

    // Written and flushed outside the database lock; published and recorded together inside it.
    StagedFile staged = files_.stage(upload.bytes);
    std::optional<HttpAnswer> outcome;
    std::string id;
    database_([&](db::Database& db) {
        db::Transaction transaction(db);
        // Repeated because another upload may have recorded this name between the two database
        // calls.
        if (!replace && object_exists(db, bucket, name)) {
            outcome = duplicate();
            return;
        }
        // name_taken here means a file exists under the name without a row for it.
        if (files_.publish(staged, bucket, name, replace) == Publish::name_taken) {
            outcome = duplicate();
            return;
        }
        try {
            id = record_object(db, bucket, name, caller, upload);
            transaction.commit();
        } catch (...) {
            // Without replace, the file published a moment ago is removed so no file is left
            // without a row; with replace, any old file is already overwritten, so it is left.
            if (!replace) files_.remove(bucket, name);
            // The rethrown exception reaches handle, which answers 500.
            throw;
        }
    });
    if (outcome) return std::move(*outcome);

    HttpAnswer answer;
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    answer.body = json{{"Id", id}, {"Key", std::string(bucket) + "/" + std::string(name)}}.dump();
    return answer;
}

HttpAnswer StorageService::read_public(std::string_view bucket, std::string_view name) const {
    // Names are checked before any database lookup, as in upload.
    if (auto problem = name_problem(name)) return invalid_key(name, *problem);
    std::optional<bool> is_public;
    std::optional<std::pair<std::string, std::int64_t>> found;  // content type, cache seconds
    database_([&](db::Database& db) {
        is_public = bucket_is_public(db, bucket);
        // A private bucket is answered exactly like a missing one, through bucket_not_found.
        if (!is_public || !*is_public) return;
        db::Statement query = db.prepare(
            "SELECT content_type, cache_seconds FROM storage_objects WHERE bucket_id = ? AND name = ?");
        query.bind(1, bucket);
        query.bind(2, name);
        if (query.step()) found.emplace(std::string(query.column_text(0)), query.column_int64(1));
    });
    if (!is_public || !*is_public) return bucket_not_found();
    if (!found) return object_not_found();
    // A row whose file is missing also answers 404.
    auto bytes = files_.read(bucket, name);
    if (!bytes) return object_not_found();

    HttpAnswer answer;
    answer.headers.emplace_back("Content-Type", found->first);
    // The max-age comes from the stored row, as set at upload.
    answer.headers.emplace_back("Cache-Control", "max-age=" + std::to_string(found->second));
    // Uploaded files come from users: never sniffed into another type, and a document opened
    // directly runs no script in the service's origin.
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.headers.emplace_back("Content-Security-Policy", "default-src 'none'; sandbox");
    answer.body = std::move(*bytes);
    return answer;
}

}  // namespace domivel::dataservice::storage
