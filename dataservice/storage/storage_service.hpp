// /storage/v1 for the one bucket the page uses: uploads that never overwrite unless asked
// (x-upsert), with each signed-in user limited to their own picture names, and public reads of
// the stored bytes with their content type.
#pragma once

#include "core/caller.hpp"
#include "core/http_answer.hpp"
#include "db/database.hpp"
#include "server/http_request.hpp"
#include "storage/file_store.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace domivel::dataservice::storage {

class StorageService {
public:
    using DatabaseWork = std::function<void(db::Database&)>;
    // Runs work while holding the service's database connection.
    using DatabaseAccess = std::function<void(const DatabaseWork&)>;
    // Who is writing: the caller, or why the credentials were refused.
    using CallerLookup = std::function<std::variant<Caller, std::string>()>;

    // `folder` holds the files (created when missing); objects over `max_object_bytes` are refused.
    StorageService(std::filesystem::path folder, std::size_t max_object_bytes, DatabaseAccess database);

    // Answers /storage/v1/<route>, `route` already percent-decoded. The caller is looked up only
    // for writes: public reads need no credentials.
    HttpAnswer handle(const HttpRequest& request, std::string_view route, const CallerLookup& caller) const;

private:
    HttpAnswer upload(const HttpRequest& request, std::string_view bucket, std::string_view name,
                      const CallerLookup& caller) const;
    HttpAnswer read_public(std::string_view bucket, std::string_view name) const;

    FileStore files_;
    std::size_t max_object_bytes_;
    DatabaseAccess database_;
};

}  // namespace domivel::dataservice::storage
