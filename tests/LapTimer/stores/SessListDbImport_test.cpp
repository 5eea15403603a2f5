// The import's marks on the session list: a row an import has not finished is no session to the
// duplicate check, the start-up removes it with its files, and a workspace written before the
// marks existed holds finished sessions only.

#include "ImportedSessionWriter.h"
#include "SessListFixture.h"
#include "SessPackageFormat.h"
#include "StorePath.h"
#include "StoreWriteFault.h"

#include "support/Files.h"

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
SessList_S sessionAt(int startTime)
{
    SessList_S s;
    s.raceType = 2;
    s.startTime = startTime;
    s.centerLat = 48.25;
    s.centerLon = 11.5;
    return s;
}

class SessListImportTest : public sesslisttest::StoreTest
{
protected:
    std::string fileOf(const CString& path) const { return plat::wideToUtf8(path.str()); }
    std::string sessFile(int id) const
    {
        return fileOf(sessDbPath(CString(plat::utf8ToWide(m_workspace)), id));
    }
    std::string sanaFile(int id) const
    {
        return fileOf(sanaDbPath(CString(plat::utf8ToWide(m_workspace)), id));
    }
    static void touch(const std::string& path) { std::ofstream(path) << "x"; }
};
} // namespace

TEST_F(SessListImportTest, AnUnfinishedRowIsNoDuplicateUntilItsImportFinishesIt)
{
    SessList_S done = sessionAt(1000);
    ASSERT_GT(store()->insertSession(done), 0);
    SessList_S pending = sessionAt(2000);
    int error = -1;
    const int id = store()->insertImportedSession(pending, &error);
    ASSERT_GT(id, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(row(id).startDateTime, pending.startDateTime) << "stored like any session's row";

    EXPECT_TRUE(store()->existsSessionAtStartTime(1000, 48.25, 11.5));
    EXPECT_FALSE(store()->existsSessionAtStartTime(2000, 48.25, 11.5))
        << "the run that can fill it is no duplicate";
    EXPECT_FALSE(store()->existsSessionAtStartTime(2000, 0, 0));
    EXPECT_EQ(store()->queryUnfinishedImports(), std::vector<int>{id});

    ASSERT_TRUE(store()->finishImportedSession(id, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(store()->existsSessionAtStartTime(2000, 48.25, 11.5));
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
}

TEST_F(SessListImportTest, AWorkspaceFromBeforeTheMarksHoldsFinishedSessionsOnly)
{
    // Rows written by an earlier version: no marks' table at all.
    SessList_S old = sessionAt(1000);
    const int id = store()->insertSession(old);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(store()->existsSessionAtStartTime(1000, 48.25, 11.5));
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
    EXPECT_FALSE(store()->removeUnfinishedImport(id));
    EXPECT_EQ(row(id).id, id);
    EXPECT_EQ(store()->countAllSessions(), 1) << "reading created no table and removed nothing";
}

TEST_F(SessListImportTest, RemovingAnUnfinishedSessionTakesItsFilesAndRefusesAFinishedOne)
{
    SessList_S a = sessionAt(1000);
    const int unfinished = store()->insertImportedSession(a, nullptr);
    SessList_S b = sessionAt(2000);
    const int finished = store()->insertImportedSession(b, nullptr);
    ASSERT_TRUE(store()->finishImportedSession(finished, nullptr));
    // What a killed write leaves: the point file, a journal beside it, an analysis file.
    for (const std::string& f : {sessFile(unfinished), sessFile(unfinished) + "-journal",
                                 sanaFile(unfinished), sessFile(finished), sanaFile(finished)})
        touch(f);

    EXPECT_FALSE(store()->removeUnfinishedImport(finished));
    EXPECT_EQ(row(finished).id, finished);
    EXPECT_TRUE(std::filesystem::exists(sessFile(finished)));

    ASSERT_TRUE(store()->removeUnfinishedImport(unfinished));
    EXPECT_NE(row(unfinished).id, unfinished);
    for (const std::string& f :
         {sessFile(unfinished), sessFile(unfinished) + "-journal", sanaFile(unfinished)})
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
    EXPECT_TRUE(std::filesystem::exists(sanaFile(finished)));
    // A second pass (a start cut short in between) finds nothing left to do.
    EXPECT_FALSE(store()->removeUnfinishedImport(unfinished));
}

TEST_F(SessListImportTest, AFailedMarkedInsertLeavesNeitherRowNorMarkAndSaysWhy)
{
    // A trigger that refuses the mark: the row of the same transaction goes back with it.
    SessList_S first = sessionAt(500);
    ASSERT_GT(store()->insertImportedSession(first, nullptr), 0);
    rawExec(
        "CREATE TRIGGER refuse BEFORE INSERT ON ImportPending BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    SessList_S s = sessionAt(1000);
    int error = 0;
    EXPECT_EQ(store()->insertImportedSession(s, &error), 0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(store()->countAllSessions(), 1);
}

// A session package's rally session brings its gates and roadbook text under a name picked for it,
// and its roadbook under its id: all of it goes with the unfinished session, and nothing of
// another session's.
TEST_F(SessListImportTest, RemovingAnUnfinishedPackageSessionTakesEveryFileItsImportBrought)
{
    SessList_S rally = sessionAt(1000);
    rally.raceType = RACE_RALLY;
    const int id = store()->insertImportedSession(rally, nullptr);
    ASSERT_GT(id, 0);
    rally.id = id;
    rally.sName = L"import_101500000";
    ASSERT_TRUE(store()->updateSession(&rally));
    const std::string rallyFolder = fileOf(getRallyFolder());
    std::filesystem::create_directories(rallyFolder);
    const std::string ownId = std::to_string(id);
    const std::vector<std::string> brought = {sessFile(id),
                                              sanaFile(id),
                                              sessionsDir() + "/sana_" + ownId + "_3.db",
                                              sessionsDir() + "/upload_sana_" + ownId + ".db",
                                              sessionsDir() + "/roadbook_" + ownId + ".txt",
                                              rallyFolder + "/import_101500000.bcn",
                                              rallyFolder + "/import_101500000.txt"};
    const std::vector<std::string> others = {
        sessionsDir() + "/sana_3_" + ownId + ".db", sessionsDir() + "/roadbook_" + ownId + "0.txt",
        rallyFolder + "/import_101500000_2.bcn", rallyFolder + "/mine.txt"};
    for (const std::string& f : brought)
        touch(f);
    for (const std::string& f : others)
        touch(f);

    ASSERT_TRUE(store()->removeUnfinishedImport(id));
    for (const std::string& f : brought)
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    for (const std::string& f : others)
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

// A new session's files are its own from their first byte: a name taken by a file the start did
// not count (put there while the program ran) stops the session, and its failure leaves that file
// as it was and no row behind.
TEST_F(SessListImportTest, AFailedNewSessionRemovesOnlyTheFilesItsChangeMade)
{
    std::vector<WayPoint_S> points(3);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].id = static_cast<int32_t>(i + 1);
    for (const char* taken : {"sess_%d.db", "sana_%d.db", "sess_%d.db-journal"})
    {
        SCOPED_TRACE(taken);
        const int next = store()->queryFileOwners().issuedUpTo + 1;
        char name[64];
        std::snprintf(name, sizeof name, taken, next);
        const std::string theirs = sessionsDir() + "/" + name;
        testenv::writeFile(theirs, "theirs");
        const int rows = store()->countAllSessions();

        CImportedSessionWriter writer(*store(), L"model");
        SessList_S s = sessionAt(5000 + next);
        EXPECT_EQ(writer.store(s, points, 1, 0, 1, 0, 10), 0);
        EXPECT_TRUE(writer.failure().failed);
        EXPECT_EQ(testenv::readAll(theirs), "theirs");
        EXPECT_EQ(store()->countAllSessions(), rows);
        EXPECT_TRUE(store()->queryUnfinishedImports().empty());
        std::filesystem::remove(theirs);
        for (const std::string& own : {sessFile(next), sanaFile(next)})
            EXPECT_FALSE(std::filesystem::exists(own)) << own;
    }
    // With the names free the same session is stored.
    CImportedSessionWriter writer(*store(), L"model");
    SessList_S s = sessionAt(9000);
    const int id = writer.store(s, points, 1, 0, 1, 0, 10);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(writer.finish(id, true));
}

TEST(StoreWriteFault, NamesTheCauseAUserCanActOn)
{
    const std::string folder = testenv::makeTempDir("fault");
    const CString here(plat::utf8ToWide(folder));
    const CString missing(plat::utf8ToWide(folder + "/gone"));
    EXPECT_EQ(storeWriteFault(SQLITE_FULL, here), faultDiskFull);
    EXPECT_EQ(storeWriteFault(SQLITE_READONLY, here), faultNotWritable);
    EXPECT_EQ(storeWriteFault(SQLITE_CANTOPEN, here), faultNotWritable);
    EXPECT_EQ(storeWriteFault(SQLITE_IOERR, here), faultOther);
    EXPECT_EQ(storeWriteFault(SQLITE_IOERR, missing), faultNotWritable);
    EXPECT_EQ(storeErrorText(SQLITE_FULL), CString(L"database or disk is full"));

    // The file system's own state, where the test may mount one.
    if (geteuid() != 0 || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    {
        std::ofstream fill(folder + "/fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush())
        {}
    }
    EXPECT_EQ(storeWriteFault(SQLITE_IOERR, here), faultDiskFull) << "an I/O error on a full disk";
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    EXPECT_EQ(storeWriteFault(SQLITE_IOERR, here), faultNotWritable);
    umount2(folder.c_str(), MNT_DETACH);
}
