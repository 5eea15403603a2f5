/*
 * Checks the roadbook store, which keeps its table in the same sessionList.db file that the
 * session list uses. The store is a shared instance, so SetUp sets a new workspace and calls
 * reRoot before each test, which also creates the file. Entries go in as batches and are read back
 * per session. The later tests cover what happens under trouble: a row refused by a trigger, a
 * write lock held by another connection, a second writer on the same file and a missing workspace.
 */
#include "RoadbookDb.h"

#include "EnvDbFixture.h"
#include "NewSessListDb.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"
#include "support/LockWaitProbe.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
class RoadbookDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        m_pDb = CRoadbookDb::getInstance();
        m_pDb->reRoot(CRegistrySetting::g_GetWorkspaceLocation());
    }
    std::string file() const { return m_workspace + "/sessions/sessionList.db"; }

    // Entries carry their own session id, so one batch may mix sessions. Only the session, name
    // and distances vary; the other values are fixed so that tests can compare them with
    // constants.
    static Roadbook_S entry(int sessId, const wchar_t* name, double split = 1, double sector = 1)
    {
        Roadbook_S e;
        e.sessId = sessId;
        e.beaconType = 3;
        e.splitDist = split;
        e.sectorDist = sector;
        e.lat = 24.5;
        e.lon = 121.5;
        e.heading = 90;
        e.width = 30;
        e.name = name;
        e.note = L"note";
        return e;
    }
    std::vector<Roadbook_S> read(int sessId)
    {
        // The count sizes the buffer and the query reports how many rows it really wrote, so the
        // vector ends up with exactly the rows that were read. A session without entries gives an
        // empty vector.
        std::vector<Roadbook_S> out(static_cast<size_t>(m_pDb->countRoadbookOfSession(sessId)));
        out.resize(static_cast<size_t>(
            m_pDb->queryRoadbookOfSession(sessId, out.data(), static_cast<int>(out.size()))));
        return out;
    }

    std::string m_workspace;
    CRoadbookDb* m_pDb = nullptr;
};

std::wstring names(const std::vector<Roadbook_S>& rows)
{
    std::wstring out;
    for (const Roadbook_S& r : rows)
        out += r.name.str() + L";";
    return out;
}
} // namespace

TEST_F(RoadbookDbTest, TableIsCreatedBesideTheSessionListAndKeptOnReopen)
{
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    const Roadbook_S e = entry(1, L"A");
    ASSERT_TRUE(m_pDb->insertRoadbook(&e, 1));
    // Opening the same workspace again must find the existing table and leave its rows in place.
    m_pDb->reRoot(CString(plat::utf8ToWide(m_workspace)));
    EXPECT_EQ(1, m_pDb->countRoadbookOfSession(1));
}

TEST_F(RoadbookDbTest, EntriesRoundTripInOrderWithDistancesNeverNegative)
{
    // Negative distances are stored as 0, so -0.5 and -2 both read back as 0.0. The session 5
    // entry in the middle must be skipped without disturbing the order of the others.
    const Roadbook_S entries[] = {entry(4, L"Start", -0.5, -2),
                                  entry(4, L"Ünter", 1.25, 1.25),
                                  entry(5, L"x"),
                                  entry(4, L"3"),
                                  entry(4, L"4"),
                                  entry(4, L"5")};
    ASSERT_TRUE(m_pDb->insertRoadbook(entries, 6));
    const std::vector<Roadbook_S> rows = read(4);
    EXPECT_EQ(L"Start;Ünter;3;4;5;", names(rows));
    EXPECT_EQ(1, rows[0].id);
    EXPECT_EQ(0.0, rows[0].splitDist);
    EXPECT_EQ(0.0, rows[0].sectorDist);
    EXPECT_EQ(1.25, rows[1].splitDist);
    EXPECT_EQ(3, rows[1].beaconType);
    EXPECT_EQ(121.5, rows[1].lon);
    EXPECT_EQ(30, rows[1].width);
    EXPECT_EQ(CString(L"note"), rows[1].note);

    Roadbook_S two[2];
    // With room for two, the query returns the first two of the five entries.
    EXPECT_EQ(2, m_pDb->queryRoadbookOfSession(4, two, 2));
    EXPECT_EQ(L"Start;Ünter;", names({two[0], two[1]}));
    // Session id 0 matches nothing, and an empty batch counts as a failed insert.
    EXPECT_EQ(0, m_pDb->queryRoadbookOfSession(0, two, 2));
    EXPECT_EQ(0, m_pDb->countRoadbookOfSession(0));
    EXPECT_FALSE(m_pDb->insertRoadbook(entries, 0));
}

TEST_F(RoadbookDbTest, UpdatesAndDeletes)
{
    const Roadbook_S entries[] = {entry(4, L"A"), entry(4, L"B"), entry(6, L"C")};
    m_pDb->insertRoadbook(entries, 3);
    // The sector distance is clamped to 0 on update as on insert, whereas a heading of -10 is kept
    // as it is.
    EXPECT_TRUE(m_pDb->updateSectorDist(1, -1));
    EXPECT_TRUE(m_pDb->updateSplitDist(1, 7.5));
    EXPECT_TRUE(m_pDb->updateHeading(1, -10));
    EXPECT_TRUE(m_pDb->updateName(2, L"it's"));
    EXPECT_TRUE(m_pDb->updateNote(2, L"n2"));
    EXPECT_FALSE(m_pDb->updateHeading(0, 5));
    envtest::RawDb raw(file());
    EXPECT_EQ("7.5|0.0|-10.0\n", raw.rows("SELECT splitDist, sectorDist, heading FROM Roadbook WHERE id=1;"));
    EXPECT_EQ("it's|n2\n", raw.rows("SELECT name, note FROM Roadbook WHERE id=2;"));

    // A delete for session 0 is refused and must not take any rows with it, so all three are still
    // counted.
    EXPECT_FALSE(m_pDb->deleteRoadbookOfSession(0));
    EXPECT_EQ(3, raw.count("SELECT COUNT(*) FROM Roadbook;"));
    EXPECT_TRUE(m_pDb->deleteRoadbookOfSession(4));
    EXPECT_EQ(0, m_pDb->countRoadbookOfSession(4));
    EXPECT_EQ(1, m_pDb->countRoadbookOfSession(6));
}

TEST_F(RoadbookDbTest, FailedEntryRollsTheWholeRoadbookBack)
{
    {
        envtest::RawDb raw(file());
        // The trigger is stored in the database file, so it also fires for the store's own
        // connection. ABORT undoes only the failing statement; the earlier entry "A" disappears
        // only if the store rolls back its whole transaction.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Roadbook WHEN NEW.name = 'bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    const Roadbook_S entries[] = {entry(4, L"A"), entry(4, L"bad"), entry(4, L"C")};
    EXPECT_FALSE(m_pDb->insertRoadbook(entries, 3));
    EXPECT_EQ(0, m_pDb->countRoadbookOfSession(4));
}

TEST_F(RoadbookDbTest, ReplaceSwapsOneSessionsEntriesOrKeepsTheOldOnesOnFailure)
{
    const Roadbook_S old[] = {entry(4, L"A"), entry(4, L"B"), entry(5, L"other")};
    ASSERT_TRUE(m_pDb->insertRoadbook(old, 3));

    const Roadbook_S next[] = {entry(4, L"X"), entry(4, L"Y"), entry(4, L"Z")};
    ASSERT_TRUE(m_pDb->replaceRoadbookOfSession(4, next, 3));
    EXPECT_EQ(L"X;Y;Z;", names(read(4)));
    // Replacing session 4 must not touch the rows of session 5.
    EXPECT_EQ(L"other;", names(read(5)));

    {
        envtest::RawDb raw(file());
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Roadbook WHEN NEW.name = 'bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    const Roadbook_S broken[] = {entry(4, L"P"), entry(4, L"bad")};
    // By the time "bad" is refused, the old entries may already be deleted and "P" inserted. X, Y
    // and Z survive only because the delete and the inserts form one transaction.
    EXPECT_FALSE(m_pDb->replaceRoadbookOfSession(4, broken, 2));
    EXPECT_EQ(L"X;Y;Z;", names(read(4)));

    // Unlike an insert, a replace with no entries is valid and simply clears the session.
    EXPECT_TRUE(m_pDb->replaceRoadbookOfSession(4, nullptr, 0));
    EXPECT_EQ(0, m_pDb->countRoadbookOfSession(4));
}

TEST_F(RoadbookDbTest, WaitsForAnotherConnectionsWriteLock)
{
    envtest::RawDb other(file());
    // BEGIN IMMEDIATE takes the write lock at once, and the new table gives the transaction
    // something to commit.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE; CREATE TABLE held(a);"));
    testenv::CLockWaitProbe probe;
    const Roadbook_S e = entry(9, L"A");
    // A plain bool is enough because it is read only after join, which orders the thread's write
    // before the read.
    bool ok = false;
    std::thread writer([&] { ok = m_pDb->insertRoadbook(&e, 1); });
    // The other connection commits only once the insert is waiting for its lock.
    const bool waited = probe.waitUntilWaiting();
    // The commit and the join run even if no wait was seen. Otherwise the writer could stay
    // blocked, and destroying a thread that is still joinable ends the process.
    other.exec("COMMIT;");
    writer.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(ok);
    EXPECT_EQ(1, m_pDb->countRoadbookOfSession(9));
}

TEST_F(RoadbookDbTest, SessionListWriterOnTheSameFileLosesNothing)
{
    // The session list has its own connection to the file, so the two loops compete for the write
    // lock on each round.
    CNewSessListDb sessions(CString(plat::utf8ToWide(m_workspace)));
    constexpr int kRounds = 40;
    std::atomic<int> sessionFailures{0};
    std::atomic<int> roadbookFailures{0};
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            SessList_S s;
            s.startTime = 1700000000 + i;
            if (!sessions.insertSession(&s))
                ++sessionFailures;
        }
    });
    for (int i = 0; i < kRounds; ++i)
    {
        const Roadbook_S entries[] = {entry(i + 1, L"A"), entry(i + 1, L"B"), entry(i + 1, L"C")};
        if (!m_pDb->insertRoadbook(entries, 3))
            ++roadbookFailures;
        // Each round adds three rows, so its first entry has id i * 3 + 1: 1, 4, 7 and so on. This
        // holds only while every batch succeeds and this thread is the only one adding roadbook
        // rows.
        m_pDb->updateName(i * 3 + 1, L"A2");
    }
    writer.join();
    EXPECT_EQ(0, sessionFailures.load());
    EXPECT_EQ(0, roadbookFailures.load());
    envtest::RawDb raw(file());
    EXPECT_EQ(kRounds, raw.count("SELECT COUNT(*) FROM SessList;"));
    EXPECT_EQ(kRounds * 3, raw.count("SELECT COUNT(*) FROM Roadbook;"));
    EXPECT_EQ(kRounds, raw.count("SELECT COUNT(*) FROM Roadbook WHERE name='A2';"));
}

TEST_F(RoadbookDbTest, NoWorkspaceMeansNoFileAnywhere)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::string scratch = testenv::makeTempDir("cwd");
    // A path resolved against the current directory would now land in this empty folder, where the
    // last check would find it. The directory belongs to the whole process, so it is put back
    // before that check.
    std::filesystem::current_path(scratch);
    m_pDb->reRoot(L"");
    const Roadbook_S e = entry(1, L"A");
    EXPECT_FALSE(m_pDb->insertRoadbook(&e, 1));
    EXPECT_EQ(0, m_pDb->countRoadbookOfSession(1));
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}
