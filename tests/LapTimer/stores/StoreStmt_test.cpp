/*
 * Checks the statement helper against real database files in a fresh temp folder. The first test
 * follows one file from refused opens through creation to read-only use; the second keeps one
 * connection open and counts rows after each write, so a write that should have failed or rolled
 * back shows up as a wrong total.
 */
#include "StoreStmt.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace
{
CString widePath(const std::string& path)
{
    return CString(plat::utf8ToWide(path));
}

int countRows(sqlite3* db)
{
    // COUNT(*) gives one row even for an empty table, so an empty T reads as 0.
    CStoreStmt st(db, "SELECT COUNT(*) FROM T;");
    return st.stepCount();
}

TEST(StoreStmtConnection, OpenRefusesWhatWouldLoseOrInventAFile)
{
    CString error;
    EXPECT_FALSE(CStoreStmt::open(CString(), &error));
    EXPECT_EQ(CString(L"no database path"), error);

    const std::string file = testenv::makeTempDir("stmt") + "/a.db";
    error.Empty();
    EXPECT_FALSE(CStoreStmt::openReadOnly(widePath(file), &error));
    EXPECT_FALSE(error.IsEmpty());
    // A read-only open must not leave an empty database behind for a mistyped path.
    EXPECT_FALSE(std::filesystem::exists(file));

    {
        CSqliteDb db = CStoreStmt::open(widePath(file));
        ASSERT_TRUE(db);
        EXPECT_TRUE(CStoreStmt::createTable(db.get(), "CREATE TABLE T(v INTEGER);"));
        ASSERT_TRUE(db.close());
    }

    CSqliteDb reader = CStoreStmt::openReadOnly(widePath(file));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(CStoreStmt::exec(reader.get(), "INSERT INTO T VALUES(1);"));
    EXPECT_EQ(0, countRows(reader.get()));
    EXPECT_TRUE(reader.close());
}

TEST(StoreStmtConnection, WritesCommitOrRollBackWhole)
{
    const std::string file = testenv::makeTempDir("stmt") + "/w.db";
    CSqliteDb conn = CStoreStmt::open(widePath(file));
    ASSERT_TRUE(conn);
    sqlite3* db = conn.get();
    ASSERT_TRUE(CStoreStmt::createTable(db, "CREATE TABLE T(v INTEGER NOT NULL);"));
    // A second run of the creation finds the table; a statement that cannot run is still a failure.
    EXPECT_TRUE(CStoreStmt::createTable(db, "CREATE TABLE T(v INTEGER NOT NULL);"));
    // The trailing comma is a syntax error, so this cannot be mistaken for a table that already
    // exists.
    EXPECT_FALSE(CStoreStmt::createTable(db, "CREATE TABLE U(v INTEGER,);"));

    EXPECT_TRUE(
        CStoreStmt::writeOne(db, "INSERT INTO T VALUES(?);", [](CStoreStmt& st) { st.bindInt(1, 4); }));
    // NOT NULL refuses the row; the count of 1 further down confirms that only the 4 was stored.
    EXPECT_FALSE(CStoreStmt::writeOne(db, "INSERT INTO T VALUES(NULL);", [](CStoreStmt&) {}));

    {
        CSqliteWriteTxn txn(conn);
        ASSERT_TRUE(txn.isActive());
        EXPECT_TRUE(CStoreStmt::exec(db, "INSERT INTO T VALUES(5);"));
        // The insert of 5 succeeded inside the transaction, yet finishing with false reports
        // failure and takes it back.
        EXPECT_FALSE(txn.finish(false));
    }
    EXPECT_EQ(1, countRows(db));

    {
        CSqliteWriteTxn txn(conn);
        ASSERT_TRUE(txn.isActive());
        EXPECT_TRUE(CStoreStmt::exec(db, "INSERT INTO T VALUES(6);"));
        EXPECT_TRUE(txn.commit());
    }
    // The rows left are 4 and 6.
    EXPECT_EQ(2, countRows(db));
    EXPECT_TRUE(conn.close());
}
} // namespace
