// A store file looked at before the program uses it: only what the file itself holds makes it
// damaged. Another program's lock is waited for and, held past the wait, said as such; a look
// never changes the file.

#include "DamagedStore.h"

#include "StoreWriteFault.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/LockWaitProbe.h"
#include "support/StoreDamage.h"
#include "support/StoreLock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// A store of a few dozen pages holding the table Items, as a program writes one; its bytes.
std::string makeStore(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Items(id INTEGER PRIMARY KEY, text TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                           "INSERT INTO Items(text) SELECT hex(randomblob(100)) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return testenv::readAll(path);
}
} // namespace

TEST(DamagedStore, OnlyWhatTheFileHoldsMakesItDamaged)
{
    const std::string folder = testenv::makeTempDir("look");
    const std::string whole = makeStore(folder + "/whole.db");
    ASSERT_GT(whole.size(), 40000u);
    for (const testenv::StoreDamage_S& c : testenv::storeDamages())
    {
        SCOPED_TRACE(c.name);
        const WriteFault_E fault = c.damaged ? faultDamaged : faultNone;
        std::string bytes = whole;
        c.change(bytes);
        const std::string path = folder + "/store.db";
        testenv::writeFile(path, bytes);
        for (bool forWriting : {true, false})
        {
            const StoreLook_S look = lookAtStoreFile(wide(path), "Items", forWriting);
            EXPECT_EQ(look.fault, fault) << plat::wideToUtf8(look.words.str());
            EXPECT_EQ(look.words.IsEmpty(), fault == faultNone) << "SQLite's words kept for the log";
        }
        EXPECT_EQ(testenv::readAll(path), bytes) << "only read";
    }
    EXPECT_EQ(lookAtStoreFile(wide(folder + "/missing.db"), "Items", true).fault, faultNone);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.db")) << "a look makes no file";
    EXPECT_EQ(lookAtStoreFile(wide(folder + "/whole.db"), "Other", true).fault, faultNone)
        << "a store without its table yet is a new one";

    // A folder where the file should be: the system refuses the open, the content is unknown.
    std::filesystem::create_directory(folder + "/folder.db");
    const StoreLook_S refused = lookAtStoreFile(wide(folder + "/folder.db"), "Items", true);
    EXPECT_EQ(refused.fault, faultOther);
    EXPECT_EQ(refused.err, EISDIR);
}

// Another program inside a transaction on the store: its RESERVED lock lets a reader through at
// once; its EXCLUSIVE lock is waited for, and held past the wait it is another program's hold,
// never damage. Let go during the wait, the file is read whole.
TEST(DamagedStore, AnotherProgramsLockIsWaitedForAndNeverTakenForDamage)
{
    const std::string folder = testenv::makeTempDir("locked");
    const std::string path = folder + "/store.db";
    const std::string whole = makeStore(path);
    {
        testenv::CStoreLock other(path, testenv::CStoreLock::kReserved);
        ASSERT_TRUE(other.held());
        testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        EXPECT_EQ(lookAtStoreFile(wide(path), "Items", true).fault, faultNone);
        EXPECT_EQ(probe.waits(), 0);
    }
    {
        testenv::CStoreLock other(path, testenv::CStoreLock::kExclusive);
        ASSERT_TRUE(other.held());
        testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        for (bool forWriting : {true, false})
        {
            SCOPED_TRACE(forWriting ? "opened for writing" : "opened read-only");
            EXPECT_EQ(lookAtStoreFile(wide(path), "Items", forWriting).fault, faultBusy);
        }
        EXPECT_GT(probe.waits(), 0) << "given up without a wait";
    }
    {
        testenv::CStoreLock other(path, testenv::CStoreLock::kExclusive);
        ASSERT_TRUE(other.held());
        testenv::CLockWaitProbe probe;
        std::future<StoreLook_S> look =
            std::async(std::launch::async, [&] { return lookAtStoreFile(wide(path), "Items", true); });
        ASSERT_TRUE(probe.waitUntilWaiting());
        other.letGo();
        EXPECT_EQ(look.get().fault, faultNone);
    }
    EXPECT_EQ(testenv::readAll(path), whole);
    EXPECT_EQ(testenv::namesIn(folder), std::vector<std::string>{"store.db"}) << "nothing left beside it";
}

// SQLite's result codes, primary and extended, with the errno it kept, sorted into the faults the
// program decides on.
TEST(StoreWriteFault, SortsSqlitesFailuresIntoTheFaultsAUserCanActOn)
{
    const struct
    {
        int code;
        int err;
        WriteFault_E fault;
    } cases[] = {
        {SQLITE_OK, 0, faultNone},
        {SQLITE_DONE, 0, faultNone},
        {SQLITE_BUSY, 0, faultBusy},
        {SQLITE_BUSY_SNAPSHOT, 0, faultBusy},
        {SQLITE_LOCKED, 0, faultBusy},
        {SQLITE_CORRUPT, 0, faultDamaged},
        {SQLITE_CORRUPT_VTAB, 0, faultDamaged},
        {SQLITE_NOTADB, 0, faultDamaged},
        {SQLITE_FULL, 0, faultDiskFull},
        {SQLITE_IOERR_WRITE, ENOSPC, faultDiskFull},
        {SQLITE_READONLY, 0, faultNotWritable},
        {SQLITE_CANTOPEN, EACCES, faultNotWritable},
        {SQLITE_CANTOPEN, ENOENT, faultMissing},
        {SQLITE_CANTOPEN, 0, faultOther},
        {SQLITE_IOERR_READ, EIO, faultOther},
        {SQLITE_IOERR, 0, faultOther},
        {SQLITE_CONSTRAINT, 0, faultOther},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(sqlite3_errstr(c.code)) + ", errno " + std::to_string(c.err));
        EXPECT_EQ(storeFaultOf(c.code, c.err), c.fault);
    }
}
