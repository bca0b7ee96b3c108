/*
 * Checks apply_migrations on an in-memory database. Versions already recorded for a component are
 * skipped, and later ones run on top of existing rows. A failing migration is undone on its own
 * while the earlier ones stay recorded. A database ahead of the list, or a list out of order, is
 * refused.
 */
#include "db/migrations.hpp"

#include <gtest/gtest.h>

#include <array>

namespace domivel::dataservice::db {
namespace {

// Returns the first column of the first row; the query must yield a row, because the result of
// step is not checked.
std::int64_t count(Database& db, std::string_view sql) {
    Statement s = db.prepare(sql);
    s.step();
    return s.column_int64(0);
}

TEST(Migrations, AppliesOnlyNewVersionsAndKeepsRows) {
    Database db = Database::open_in_memory();
    constexpr std::array v1{Migration{1, "notes", "CREATE TABLE notes (t TEXT)"}};
    apply_migrations(db, "app", v1);
    db.exec("INSERT INTO notes VALUES ('kept')");

    constexpr std::array v2{
        Migration{1, "notes", "CREATE TABLE notes (t TEXT)"},  // would fail if run again
        Migration{2, "tags", "ALTER TABLE notes ADD COLUMN tag TEXT"},
    };
    // Version 1 is already recorded for "app", so only version 2 runs and the 'kept' row gains a
    // NULL tag.
    apply_migrations(db, "app", v2);
    apply_migrations(db, "app", v2);  // idempotent
    EXPECT_EQ(applied_version(db, "app"), 2);
    EXPECT_EQ(count(db, "SELECT count(*) FROM notes WHERE t = 'kept' AND tag IS NULL"), 1);

    // Components keep separate version numbers.
    constexpr std::array other{Migration{1, "other", "CREATE TABLE other (x)"}};
    apply_migrations(db, "other", other);
    EXPECT_EQ(applied_version(db, "other"), 1);
}

TEST(Migrations, FailedMigrationLeavesNothingBehind) {
    Database db = Database::open_in_memory();
    constexpr std::array broken{
        Migration{1, "ok", "CREATE TABLE a (x)"},
        Migration{2, "broken", "CREATE TABLE b (x); INSERT INTO nowhere VALUES (1);"},
    };
    EXPECT_THROW(apply_migrations(db, "app", broken), Error);
    // Version 1 ran and stays recorded; the failed version 2 leaves neither its record nor table
    // b.
    EXPECT_EQ(applied_version(db, "app"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'b'"), 0);
}

TEST(Migrations, RefusesNewerDatabaseAndUnorderedLists) {
    Database db = Database::open_in_memory();
    constexpr std::array two{Migration{1, "a", "SELECT 1"}, Migration{2, "b", "SELECT 1"}};
    apply_migrations(db, "app", two);
    constexpr std::array one{Migration{1, "a", "SELECT 1"}};
    // The database is at version 2 and this list ends at 1, so the call is refused instead of
    // being taken as up to date.
    EXPECT_THROW(apply_migrations(db, "app", one), Error);
    constexpr std::array unordered{Migration{2, "b", "SELECT 1"}, Migration{1, "a", "SELECT 1"}};
    EXPECT_THROW(apply_migrations(db, "fresh", unordered), Error);
}

}  // namespace
}  // namespace domivel::dataservice::db
