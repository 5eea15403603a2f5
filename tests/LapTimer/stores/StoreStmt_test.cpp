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
    CStoreStmt st(db, "SELECT COUNT(*) FROM T;");
    return st.stepCount();
}

TEST(StoreStmtConnection, OpenRefusesWhatWouldLoseOrInventAFile)
{
    CString error;
    EXPECT_EQ(nullptr, CStoreStmt::openFile(CString(), &error));
    EXPECT_EQ(CString(L"no database path"), error);

    const std::string file = testenv::makeTempDir("stmt") + "/a.db";
    error.Empty();
    EXPECT_EQ(nullptr, CStoreStmt::openFileReadOnly(widePath(file), &error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(file));

    sqlite3* db = CStoreStmt::openFile(widePath(file));
    ASSERT_NE(nullptr, db);
    EXPECT_TRUE(CStoreStmt::createTable(db, "CREATE TABLE T(v INTEGER);"));
    ASSERT_TRUE(CStoreStmt::closeFile(db));

    sqlite3* reader = CStoreStmt::openFileReadOnly(widePath(file));
    ASSERT_NE(nullptr, reader);
    EXPECT_FALSE(CStoreStmt::exec(reader, "INSERT INTO T VALUES(1);"));
    EXPECT_EQ(0, countRows(reader));
    EXPECT_TRUE(CStoreStmt::closeFile(reader));
}

TEST(StoreStmtConnection, WritesCommitOrRollBackWhole)
{
    const std::string file = testenv::makeTempDir("stmt") + "/w.db";
    sqlite3* db = CStoreStmt::openFile(widePath(file));
    ASSERT_NE(nullptr, db);
    ASSERT_TRUE(CStoreStmt::createTable(db, "CREATE TABLE T(v INTEGER NOT NULL);"));
    // A second run of the creation finds the table; a statement that cannot run is still a failure.
    EXPECT_TRUE(CStoreStmt::createTable(db, "CREATE TABLE T(v INTEGER NOT NULL);"));
    EXPECT_FALSE(CStoreStmt::createTable(db, "CREATE TABLE U(v INTEGER,);"));

    EXPECT_TRUE(
        CStoreStmt::writeOne(db, "INSERT INTO T VALUES(?);", [](CStoreStmt& st) { st.bindInt(1, 4); }));
    EXPECT_FALSE(CStoreStmt::writeOne(db, "INSERT INTO T VALUES(NULL);", [](CStoreStmt&) {}));

    ASSERT_TRUE(CStoreStmt::beginWrite(db));
    EXPECT_TRUE(CStoreStmt::exec(db, "INSERT INTO T VALUES(5);"));
    EXPECT_FALSE(CStoreStmt::finishWrite(db, false));
    EXPECT_EQ(1, countRows(db));

    ASSERT_TRUE(CStoreStmt::beginWrite(db));
    EXPECT_TRUE(CStoreStmt::exec(db, "INSERT INTO T VALUES(6);"));
    EXPECT_TRUE(CStoreStmt::finishWrite(db, true));
    EXPECT_EQ(2, countRows(db));
    EXPECT_TRUE(CStoreStmt::closeFile(db));
}

TEST(StoreStmtConnection, BeginWriteHoldsTheWriteLockAtOnce)
{
    const std::string file = testenv::makeTempDir("stmt") + "/l.db";
    sqlite3* first = CStoreStmt::openFile(widePath(file));
    sqlite3* second = CStoreStmt::openFile(widePath(file));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(CStoreStmt::createTable(first, "CREATE TABLE T(v INTEGER);"));

    ASSERT_TRUE(CStoreStmt::beginWrite(first));
    // Without waiting, the other connection must find the lock already taken.
    sqlite3_busy_timeout(second, 0);
    EXPECT_FALSE(CStoreStmt::beginWrite(second));
    EXPECT_EQ(SQLITE_BUSY, sqlite3_errcode(second));
    EXPECT_TRUE(CStoreStmt::finishWrite(first, true));
    EXPECT_TRUE(CStoreStmt::beginWrite(second));
    EXPECT_TRUE(CStoreStmt::finishWrite(second, true));

    EXPECT_TRUE(CStoreStmt::closeFile(first));
    EXPECT_TRUE(CStoreStmt::closeFile(second));
}
} // namespace
