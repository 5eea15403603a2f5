/*
 * Tests the SQLite wrappers on real files: CSqliteDb opens and closes the connection, CSqliteStmt
 * binds and reads values, and CSqliteWriteTxn makes a group of writes succeed or fail together.
 * The tests share a one-column table T and count its rows to see what was really written, instead
 * of relying on return values alone. Wrapper failures come back as results and error codes; an
 * exception thrown inside a transaction's work is passed on to the caller after the rollback.
 */
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include "Platform/Utf.h"
#include "support/LockWaitProbe.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
std::string tempFile(const char* name)
{
    return testenv::makeTempDir("sqlite") + "/" + name;
}

// Gives -1 when the query yields no row, so a failed query cannot be mistaken for an empty table.
int64_t count(const CSqliteDb& db, const char* sql = "SELECT COUNT(*) FROM T;")
{
    CSqliteStmt st(db, sql);
    return st.stepRow() ? st.columnInt64(0) : -1;
}

// The column has no declared type, so SQLite stores a value in the type it was bound with; the
// round-trip test needs that. IF NOT EXISTS lets the same file be opened again.
CSqliteDb tableDb(const std::string& file)
{
    CSqliteDb db;
    EXPECT_TRUE(db.open(file));
    EXPECT_TRUE(db.exec("CREATE TABLE IF NOT EXISTS T(v);"));
    return db;
}

TEST(SqliteDb, OpenRefusesWhatWouldLoseOrInventAFile)
{
    CSqliteDb db;
    EXPECT_FALSE(db.open(std::string_view()));
    EXPECT_EQ("no database path", db.errorTextA());
    EXPECT_FALSE(db.open(std::wstring_view()));

    const std::string file = tempFile("a.db");
    // Only the create mode may make a file. The same object is used again after each refusal, so a
    // failed open must leave it ready for another.
    for (auto mode : {CSqliteDb::modeReadOnly, CSqliteDb::modeReadWrite})
    {
        EXPECT_FALSE(db.open(file, mode));
        EXPECT_FALSE(db.errorTextA().empty());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Never the folder either.
    EXPECT_FALSE(db.open(tempFile("missing") + "/x/a.db"));

    {
        // The returned connection is a temporary that closes at the end of this statement, leaving
        // a finished file to open read-only.
        tableDb(file);
    }
    // Widening character by character is correct only for an ASCII path.
    ASSERT_TRUE(db.open(std::wstring(file.begin(), file.end()), CSqliteDb::modeReadOnly));
    EXPECT_FALSE(db.exec("INSERT INTO T VALUES(1);"));
    EXPECT_EQ(SQLITE_READONLY, db.errorCode());
    EXPECT_EQ(0, count(db));
}

TEST(SqliteDb, SettingsOfTheOpenApplyToNewFilesOnly)
{
    const std::string utf16 = tempFile("u.db");
    {
        CSqliteDb db;
        ASSERT_TRUE(db.open(utf16, CSqliteDb::modeCreate, CSqliteDb::flagUtf16 | CSqliteDb::flagWal));
        ASSERT_TRUE(db.exec("CREATE TABLE T(v);"));
        // The statements are declared after db and so are destroyed first; the connection then
        // closes with none left open.
        CSqliteStmt st(db, "PRAGMA encoding;");
        ASSERT_TRUE(st.stepRow());
        EXPECT_EQ("UTF-16le", st.columnTextA(0));
        CSqliteStmt wal(db, "PRAGMA journal_mode;");
        ASSERT_TRUE(wal.stepRow());
        EXPECT_EQ("wal", wal.columnTextA(0));
    }
    const std::string utf8 = tempFile("8.db");
    {
        tableDb(utf8);
    }
    CSqliteDb db;
    // SQLite fixes the text encoding when the database is created, so the flag has no effect on
    // this existing file and the open still succeeds.
    ASSERT_TRUE(db.open(utf8, CSqliteDb::modeCreate, CSqliteDb::flagUtf16));
    CSqliteStmt st(db, "PRAGMA encoding;");
    ASSERT_TRUE(st.stepRow());
    EXPECT_EQ("UTF-8", st.columnTextA(0));
}

TEST(SqliteDb, CloseWithAStatementOpenReportsItAndFreesLater)
{
    CSqliteDb db = tableDb(tempFile("c.db"));
    // Allocated with new so that the statement can outlive the close and be deleted at a chosen
    // moment.
    auto* st = new CSqliteStmt(db, "SELECT v FROM T;");
    // The false result reports the open statement, yet the object gives up its connection at once.
    // SQLite keeps the connection itself until that statement is gone.
    EXPECT_FALSE(db.close());
    EXPECT_FALSE(db.isOpen());
    delete st; // frees the connection too (a leak checker would see it otherwise)
    // Closing when nothing is open counts as success.
    EXPECT_TRUE(db.close());
}

TEST(SqliteStmt, AFailedBindFailsTheStatementInsteadOfWritingWithoutIt)
{
    CSqliteDb db = tableDb(tempFile("b.db"));
    CSqliteStmt st(db, "INSERT INTO T VALUES(?);");
    ASSERT_TRUE(st.ok());
    // The statement has one placeholder, so index 2 is out of range. SQLite would treat the
    // unbound value as NULL and insert a row, which is why the failure has to stop the step.
    st.bindInt(2, 7); // no such placeholder
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(SQLITE_RANGE, st.bindError());
    st.bindInt(1, 7); // a later good bind does not hide the failure
    // The step returns the remembered bind error and does not run the insert.
    EXPECT_EQ(SQLITE_RANGE, st.step());
    // A reset alone does not lift the failure; clearBindings does, and the statement then works
    // again.
    st.reset();
    EXPECT_FALSE(st.stepDone());
    EXPECT_EQ(0, count(db));

    st.clearBindings();
    EXPECT_TRUE(st.bindInt(1, 8).ok());
    EXPECT_TRUE(st.stepDone());
    EXPECT_EQ(1, count(db));

    // The table does not exist, so preparing fails. Binding and stepping such a statement give
    // SQLITE_MISUSE, and the bind can still be chained.
    CSqliteStmt broken(db, "INSERT INTO Nowhere VALUES(?);");
    EXPECT_FALSE(broken.isPrepared());
    EXPECT_EQ(SQLITE_MISUSE, broken.bindText(1, L"x").bindError());
    EXPECT_EQ(SQLITE_MISUSE, broken.step());
}

TEST(SqliteStmt, ValuesComeBackExactly)
{
    CSqliteDb db = tableDb(tempFile("v.db"));
    // The text mixes characters of one, two, three and four bytes in UTF-8. The last one lies
    // beyond U+FFFF, so it needs a surrogate pair in UTF-16.
    const std::wstring wide = L"Pi\u00f1a \u6771\u4eac \U0001F3C1";
    const unsigned char blob[] = {0, 1, 0xfe, 0xff};
    struct Case
    {
        const char* what;
        std::function<void(CSqliteStmt&)> bind;
        std::function<void(const CSqliteStmt&)> check;
    };
    // The values are chosen where a careless conversion shows. 1 << 40 would become 0 if cut to 32
    // bits, and "a\0b" would shrink to one character if its length were taken up to the first zero
    // byte. Empty text and an empty blob must keep their own types, because a null pointer passed
    // to SQLite would store NULL.
    const Case cases[] = {
        {"int64 max", [](CSqliteStmt& s) { s.bindInt64(1, std::numeric_limits<int64_t>::max()); },
         [](const CSqliteStmt& s) { EXPECT_EQ(std::numeric_limits<int64_t>::max(), s.columnInt64(0)); }},
        {"int64 min", [](CSqliteStmt& s) { s.bindInt64(1, std::numeric_limits<int64_t>::min()); },
         [](const CSqliteStmt& s) { EXPECT_EQ(std::numeric_limits<int64_t>::min(), s.columnInt64(0)); }},
        {"past 32 bits", [](CSqliteStmt& s) { s.bindInt64(1, int64_t(1) << 40); },
         [](const CSqliteStmt& s) { EXPECT_EQ(int64_t(1) << 40, s.columnInt64(0)); }},
        {"double", [](CSqliteStmt& s) { s.bindDouble(1, -121.123456789012); },
         [](const CSqliteStmt& s) { EXPECT_EQ(-121.123456789012, s.columnDouble(0)); }},
        {"wide text", [&](CSqliteStmt& s) { s.bindText(1, wide); },
         [&](const CSqliteStmt& s) {
             EXPECT_EQ(wide, s.columnText(0));
             // Starts longer than the value, so leftover characters would show if the text were
             // not replaced whole.
             std::wstring reused(100, L'x');
             s.columnText(0, reused);
             EXPECT_EQ(wide, reused);
             EXPECT_EQ(plat::wideToUtf8(wide), s.columnTextA(0));
         }},
        {"empty text is not NULL", [](CSqliteStmt& s) { s.bindText(1, L""); },
         [](const CSqliteStmt& s) { EXPECT_EQ(SQLITE_TEXT, s.columnType(0)); }},
        {"utf-8 text", [](CSqliteStmt& s) { s.bindTextA(1, std::string_view("a\0b", 3)); },
         [](const CSqliteStmt& s) { EXPECT_EQ(std::string_view("a\0b", 3), s.columnTextA(0)); }},
        {"blob", [&](CSqliteStmt& s) { s.bindBlob(1, blob, sizeof blob); },
         [&](const CSqliteStmt& s) {
             int bytes = 0;
             const void* data = s.columnBlob(0, &bytes);
             // The size is asserted first, as the comparison reads four bytes from the returned
             // pointer.
             ASSERT_EQ(4, bytes);
             EXPECT_EQ(0, std::memcmp(blob, data, 4));
         }},
        {"empty blob is not NULL", [](CSqliteStmt& s) { s.bindBlob(1, nullptr, 0); },
         [](const CSqliteStmt& s) { EXPECT_EQ(SQLITE_BLOB, s.columnType(0)); }},
        {"null", [](CSqliteStmt& s) { s.bindNull(1); },
         [](const CSqliteStmt& s) {
             // NULL also reads as empty text, so only the column type tells the two apart.
             EXPECT_EQ(SQLITE_NULL, s.columnType(0));
             EXPECT_TRUE(s.columnText(0).empty());
         }},
    };
    CSqliteStmt insert(db, "INSERT INTO T VALUES(?);");
    CSqliteStmt read(db, "SELECT v FROM T WHERE rowid = ?;");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes before the bind.
        insert.reset();
        c.bind(insert);
        ASSERT_TRUE(insert.stepDone());
        read.reset();
        // Reads the row just inserted by its rowid, so earlier cases in the same table do not
        // matter.
        ASSERT_TRUE(read.bindInt64(1, db.lastInsertRowid()).stepRow());
        c.check(read);
    }
}

TEST(SqliteWriteTxn, CommitsOrRollsBackWhole)
{
    CSqliteDb db = tableDb(tempFile("t.db"));
    EXPECT_TRUE(CSqliteWriteTxn::run(db, [&] { return db.exec("INSERT INTO T VALUES(1);"); }));
    // Returning false asks for a rollback, even though the insert itself succeeded.
    EXPECT_FALSE(CSqliteWriteTxn::run(db, [&] {
        db.exec("INSERT INTO T VALUES(2);");
        return false;
    }));
    EXPECT_THROW(CSqliteWriteTxn::run(db,
                                      [&]() -> bool {
                                          db.exec("INSERT INTO T VALUES(3);");
                                          throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    {
        CSqliteWriteTxn txn(db);
        ASSERT_TRUE(txn.isActive());
        db.exec("INSERT INTO T VALUES(4);");
        // Leaving the scope without a commit is a rollback.
    }
    EXPECT_FALSE(db.inTransaction());
    // Only value 1 is left: 2 was refused by its result, 3 by the exception and 4 by leaving the
    // scope.
    EXPECT_EQ(1, count(db));

    // A committed transaction is over: no second commit, nothing for the destructor to undo.
    CSqliteWriteTxn txn(db);
    ASSERT_TRUE(txn.isActive());
    EXPECT_TRUE(db.exec("INSERT INTO T VALUES(5);"));
    EXPECT_TRUE(txn.commit());
    EXPECT_FALSE(txn.isActive());
    EXPECT_FALSE(txn.commit());
    // Values 1 and 5 are stored; the refused second commit changed nothing.
    EXPECT_EQ(2, count(db));

    // The spanning form: the same lock and the same all-or-nothing end.
    ASSERT_TRUE(CSqliteWriteTxn::begin(db.get()));
    EXPECT_TRUE(db.inTransaction());
    db.exec("INSERT INTO T VALUES(6);");
    // The result tells whether the work was committed, so a requested rollback gives false.
    EXPECT_FALSE(CSqliteWriteTxn::end(db.get(), false));
    ASSERT_TRUE(CSqliteWriteTxn::begin(db.get()));
    db.exec("INSERT INTO T VALUES(7);");
    EXPECT_TRUE(CSqliteWriteTxn::end(db.get(), true));
    // Values 1, 5 and 7 remain, and 6 was rolled back.
    EXPECT_EQ(3, count(db));

    CSqliteDb closed;
    // On a closed database, or with no handle at all, no transaction starts and the caller is told
    // so.
    EXPECT_FALSE(CSqliteWriteTxn(closed).isActive());
    EXPECT_FALSE(CSqliteWriteTxn::begin(nullptr));
}

TEST(SqliteWriteTxn, TakesTheWriteLockAtOnceAndASecondWriterWaitsForIt)
{
    const std::string file = tempFile("l.db");
    CSqliteDb first = tableDb(file);
    // The lock works between connections, so the waiting writer needs one of its own on the same
    // file.
    CSqliteDb second;
    ASSERT_TRUE(second.open(file));

    testenv::CLockWaitProbe probe;
    auto holder = std::make_unique<CSqliteWriteTxn>(first);
    ASSERT_TRUE(holder->isActive());
    ASSERT_TRUE(first.exec("INSERT INTO T VALUES(1);"));

    // Written by the thread and read only after join(), which orders the two accesses without a
    // lock.
    bool written = false;
    std::thread writer([&] {
        written = CSqliteWriteTxn::run(second, [&] { return second.exec("INSERT INTO T VALUES(2);"); });
    });
    // The writer is blocked on the lock the first transaction took when it began.
    const bool waited = probe.waitUntilWaiting();
    // The commit releases the lock. It must come before the join, since the writer cannot go on
    // while this transaction is open.
    EXPECT_TRUE(holder->commit());
    writer.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(written);
    // Both rows are there, so the second writer waited and then wrote instead of giving up.
    EXPECT_EQ(2, count(first));
}
} // namespace
