/*
 * Supplies the storage component's migrations: a single version that creates the bucket and object
 * tables and seeds the public "uploads" bucket. The SQL is a template whose {uuid} and {now}
 * placeholders are filled with expressions from schema/public_migrations.hpp. The result is built
 * once into function-local statics, so the returned span points at storage that lasts for the rest
 * of the program.
 */
#include "storage/storage_schema.hpp"

#include "schema/public_migrations.hpp"

#include <array>
#include <string>

namespace domivel::dataservice::storage {
namespace {

// UNIQUE (bucket_id, name) is the conflict target of the upsert in the storage service's
// record_object.
constexpr std::string_view version1_template = R"sql(
CREATE TABLE storage_buckets (
    id          TEXT PRIMARY KEY NOT NULL,
    public      INTEGER NOT NULL DEFAULT 0 CHECK (public IN (0, 1)),
    created_at  TEXT NOT NULL DEFAULT ({now})
);
INSERT INTO storage_buckets (id, public) VALUES ('uploads', 1);

CREATE TABLE storage_objects (
    id             TEXT PRIMARY KEY NOT NULL DEFAULT ({uuid}),
    bucket_id      TEXT NOT NULL REFERENCES storage_buckets (id),
    name           TEXT NOT NULL,
    owner          TEXT,  -- the uploading user's id; NULL for the service role
    content_type   TEXT NOT NULL,
    size           INTEGER NOT NULL CHECK (size >= 0),
    cache_seconds  INTEGER NOT NULL CHECK (cache_seconds >= 0),
    created_at     TEXT NOT NULL DEFAULT ({now}),
    updated_at     TEXT NOT NULL DEFAULT ({now}),
    UNIQUE (bucket_id, name)
);
)sql";

using db::replace_all;

}  // namespace

std::span<const db::Migration> storage_migrations() {
    // Built once; immutable afterwards.
    static const std::string version1 = replace_all(
        replace_all(std::string(version1_template), "{uuid}", schema::sql_new_uuid), "{now}", schema::sql_now);
    static const std::array migrations{
        db::Migration{1, "storage buckets and objects", version1},
    };
    return migrations;
}

}  // namespace domivel::dataservice::storage
