#include "db/database.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace domivel::dataservice::db {
namespace {

TEST(Database, BindsAndReadsEveryValueKind) {
    Database db = Database::open_in_memory();
    Statement s = db.prepare("SELECT ?1, ?2, ?3, ?4, typeof(?4)");
    s.bind(1, nullptr);
    s.bind(2, std::int64_t{9007199254740993});
    s.bind(3, 2.5);
    s.bind(4, std::string_view("é\0x", 4));  // embedded NUL survives
    ASSERT_TRUE(s.step());
    EXPECT_TRUE(s.column_is_null(0));
    EXPECT_EQ(s.column_int64(1), 9007199254740993);
    EXPECT_DOUBLE_EQ(s.column_double(2), 2.5);
    EXPECT_EQ(s.column_text(3), std::string_view("é\0x", 4));
    EXPECT_EQ(s.column_text(4), "text");
    EXPECT_FALSE(s.step());
}

TEST(Database, ErrorsCarryExtendedCodesAndLeaveStatementReusable) {
    Database db = Database::open_in_memory();
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL UNIQUE)");
    Statement insert = db.prepare("INSERT INTO t (v) VALUES (?1)");
    insert.bind(1, "a");
    EXPECT_FALSE(insert.step());
    insert.reset();
    insert.bind(1, "a");
    try {
        insert.step();
        FAIL() << "duplicate accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.extended_code(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: t.v"), std::string::npos);
    }
    insert.reset();
    insert.bind(1, "b");
    EXPECT_FALSE(insert.step());
    EXPECT_THROW(db.prepare("SELEC 1"), Error);
    EXPECT_THROW(db.exec("INSERT INTO t (v) VALUES (NULL)"), Error);
}

TEST(Database, ForeignKeysAreEnforced) {
    Database db = Database::open_in_memory();
    db.exec("CREATE TABLE p (id TEXT PRIMARY KEY); CREATE TABLE c (p TEXT REFERENCES p(id));");
    try {
        db.exec("INSERT INTO c VALUES ('missing')");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.extended_code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
}

TEST(Transaction, RollsBackUnlessCommittedAndNestsAsSavepoint) {
    Database db = Database::open_in_memory();
    db.exec("CREATE TABLE t (v INTEGER)");
    {
        Transaction outer(db);
        db.exec("INSERT INTO t VALUES (1)");
        {
            Transaction inner(db);
            db.exec("INSERT INTO t VALUES (2)");
        }  // inner rolled back only
        {
            Transaction inner(db);
            db.exec("INSERT INTO t VALUES (3)");
            inner.commit();
        }
        outer.commit();
    }
    {
        Transaction abandoned(db);
        db.exec("INSERT INTO t VALUES (4)");
    }
    Statement s = db.prepare("SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column_text(0), "1,3");
    EXPECT_FALSE(db.in_transaction());
}

TEST(Database, FileDatabaseUsesWalAndFullSync) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("domivel-db-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        Database db = Database::open(dir / "data.sqlite");
        Statement mode = db.prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.column_text(0), "wal");
        Statement sync = db.prepare("PRAGMA synchronous");
        ASSERT_TRUE(sync.step());
        EXPECT_EQ(sync.column_int64(0), 2);  // FULL
        Statement fk = db.prepare("PRAGMA foreign_keys");
        ASSERT_TRUE(fk.step());
        EXPECT_EQ(fk.column_int64(0), 1);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace domivel::dataservice::db
