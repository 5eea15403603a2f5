/*
 * Runs the SQLite wrapper against real database files: opening and closing, the cycle of prepare,
 * bind, step, read and finalize, and what is refused out of turn. Wrapper calls answer true or
 * false, so a test states success and refusal alike as plain expectations. Tests on the fixture
 * start with an open database holding an empty table t, while the open tests make their own
 * connection. The lock test sets a raw sqlite3 connection against the wrapper, which runs on a
 * second thread.
 */
#include "hxlSqlite.h"

#include "Platform/Utf.h"
#include "support/LockWaitProbe.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <thread>

namespace
{
// Gives a path only; no database file is made, which is why the first open reports a new one.
std::wstring tempDbPath(const char* name)
{
    return plat::utf8ToWide(testenv::makeTempDir("hxlsqlite") + "/" + name);
}

struct hxlSqliteTest : ::testing::Test
{
    // A failed ASSERT here makes gtest skip the test body, so no test runs on a half-made
    // database.
    void SetUp() override
    {
        path = tempDbPath("t.db");
        ASSERT_TRUE(db.open(path.c_str(), &isNew));
        ASSERT_TRUE(db.exec(L"CREATE TABLE t (a INT, b TEXT, c DOUBLE);"));
    }
    std::wstring path;
    bool isNew = false;
    hxlSqlite_C db;
};
} // namespace

TEST(hxlSqliteOpen, ReportsNewThenExistingFileAndClosesCleanly)
{
    const std::wstring path = tempDbPath("n.db");
    hxlSqlite_C db;
    bool isNew = false;
    ASSERT_TRUE(db.open(path.c_str(), &isNew));
    EXPECT_TRUE(isNew);
    EXPECT_EQ(db.getState(), hxlSqlite_C::stateOpen);
    ASSERT_TRUE(db.exec(L"CREATE TABLE x (a INT);"));
    ASSERT_TRUE(db.close());
    EXPECT_EQ(db.getState(), hxlSqlite_C::stateClosed);
    EXPECT_TRUE(db.getPath().empty());

    // The same object opens again after a close, and isNew, still true from the first open, must
    // be overwritten.
    ASSERT_TRUE(db.open(path.c_str(), &isNew));
    EXPECT_FALSE(isNew);
    // Closed connections refuse statements.
    ASSERT_TRUE(db.close());
    EXPECT_FALSE(db.prepare(L"SELECT 1;"));
}

TEST(hxlSqliteOpen, FolderThatDoesNotExistFails)
{
    hxlSqlite_C db;
    bool isNew = false;
    // SQLite creates a missing file but not a missing folder. The failed open ends in stateFailed,
    // not stateClosed, and statements are refused there too.
    const std::wstring path = tempDbPath("none") + L"/deeper/x.db";
    EXPECT_FALSE(db.open(path.c_str(), &isNew));
    EXPECT_EQ(db.getState(), hxlSqlite_C::stateFailed);
    EXPECT_FALSE(db.exec(L"SELECT 1;"));
}

TEST_F(hxlSqliteTest, RoundTripsBoundValuesIncludingQuotesAndNonAscii)
{
    // Spliced into the SQL, the first quote would end the literal; bound, the text stays data. The
    // last character lies beyond U+FFFF, so a 16-bit wchar_t needs a surrogate pair for it.
    const wchar_t* text = L"O'Brien \"x\"; DROP TABLE t; -- \u00e9\u4e2d\U0001F600";
    ASSERT_TRUE(db.prepare(L"INSERT INTO t VALUES (?, ?, ?);"));
    EXPECT_TRUE(db.bindInt(1, -7));
    EXPECT_TRUE(db.bindText(2, text));
    EXPECT_TRUE(db.bindDouble(3, 0.1 + 0.2));
    ASSERT_TRUE(db.step(nullptr));
    ASSERT_TRUE(db.finalize());

    ASSERT_TRUE(db.prepare(L"SELECT a, b, c FROM t;"));
    bool hasRow = false;
    ASSERT_TRUE(db.step(&hasRow));
    ASSERT_TRUE(hasRow);
    // Columns count from 1 like the parameters, whereas sqlite3's own column functions count from
    // 0.
    EXPECT_EQ(db.columnInt(1), -7);
    EXPECT_STREQ(db.columnText(2), text);
    EXPECT_EQ(db.columnDouble(3), 0.1 + 0.2);
    // Running out of rows is a success: the return value tells of errors, hasRow of rows.
    ASSERT_TRUE(db.step(&hasRow));
    EXPECT_FALSE(hasRow);
    // A finished statement still answers reads, with nothing.
    EXPECT_EQ(db.columnInt(1), 0);
    EXPECT_EQ(db.columnText(2), nullptr);
    db.finalize();
}

TEST_F(hxlSqliteTest, NullTextIsLeftUnboundAndReadsBackAsNull)
{
    ASSERT_TRUE(db.prepare(L"INSERT INTO t VALUES (1, ?, 0);"));
    // The refusal leaves the statement usable, and SQLite takes a parameter without a value as
    // NULL.
    EXPECT_FALSE(db.bindText(1, nullptr));
    ASSERT_TRUE(db.step(nullptr));
    db.finalize();
    ASSERT_TRUE(db.prepare(L"SELECT b FROM t;"));
    bool hasRow = false;
    ASSERT_TRUE(db.step(&hasRow) && hasRow);
    EXPECT_EQ(db.columnText(1), nullptr);
    db.finalize();
}

TEST_F(hxlSqliteTest, EnforcesStatementOrder)
{
    // Reading before a step and preparing over a prepared statement are refused.
    ASSERT_TRUE(db.prepare(L"SELECT 42;"));
    EXPECT_EQ(db.columnInt(1), 0);
    EXPECT_FALSE(db.prepare(L"SELECT 1;"));
    // The refused prepare must not disturb the first statement, which still delivers its 42 below.
    EXPECT_EQ(db.getStmtState(), hxlSqlite_C::stmtPrepared);
    bool hasRow = false;
    ASSERT_TRUE(db.step(&hasRow));
    EXPECT_EQ(db.columnInt(1), 42);
    // Binding after the step is refused; a new prepare finalizes the stepped statement.
    EXPECT_FALSE(db.bindInt(1, 5));
    ASSERT_TRUE(db.prepare(L"SELECT ?;"));
    // Parameters start at 1. A refused index does not spoil the statement, so the next bind and
    // the step go through.
    EXPECT_FALSE(db.bindInt(0, 5));
    EXPECT_TRUE(db.bindInt(1, 5));
    ASSERT_TRUE(db.step(&hasRow));
    EXPECT_EQ(db.columnInt(1), 5);
    db.finalize();
}

TEST_F(hxlSqliteTest, FailedPrepareAndStepLeaveNoStatement)
{
    EXPECT_FALSE(db.prepare(L"SELEKT nonsense;"));
    EXPECT_EQ(db.getStmtState(), hxlSqlite_C::stmtNone);
    ASSERT_TRUE(db.exec(L"CREATE TABLE u (a INT PRIMARY KEY);"));
    ASSERT_TRUE(db.exec(L"INSERT INTO u VALUES (1);"));
    // Preparing works because the duplicate key is noticed only when the insert runs. The failing
    // step then drops the statement itself, so the next prepare needs no finalize.
    ASSERT_TRUE(db.prepare(L"INSERT INTO u VALUES (1);"));
    EXPECT_FALSE(db.step(nullptr));
    EXPECT_EQ(db.getStmtState(), hxlSqlite_C::stmtNone);
    EXPECT_TRUE(db.prepare(L"SELECT 1;"));
    db.finalize();
}

TEST_F(hxlSqliteTest, WaitsForAnotherConnectionsLockInsteadOfFailing)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(plat::wideToUtf8(path).c_str(), &other), SQLITE_OK);
    // Its commit waits out the moment the waiting side holds a read lock while it retries.
    sqlite3_busy_timeout(other, 5000);
    // BEGIN IMMEDIATE takes the write lock at once, so the wrapper's own write has to wait until
    // the COMMIT.
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (9, 'x', 0);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    testenv::CLockWaitProbe probe;
    // Written by the writer thread and read only after join, so they need no lock.
    bool began = false, inserted = false, committed = false;
    std::thread writer([&] {
        began = db.transaction(true);
        inserted = db.exec(L"INSERT INTO t VALUES (10, 'y', 0);");
        committed = db.transaction(false);
    });
    // The other connection lets go only once this one is waiting for its lock.
    const bool waited = probe.waitUntilWaiting();
    // EXPECT rather than ASSERT until the join: an early return would destroy a joinable
    // std::thread, which terminates the process.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr));
    writer.join();
    sqlite3_close(other);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(began);
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(committed);

    ASSERT_TRUE(db.prepare(L"SELECT COUNT(*) FROM t;"));
    bool hasRow = false;
    ASSERT_TRUE(db.step(&hasRow));
    // One row from each connection, 9 and 10.
    EXPECT_EQ(db.columnInt(1), 2);
    db.finalize();
}
