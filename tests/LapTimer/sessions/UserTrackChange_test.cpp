#include "UserTrackChange.h"

#include "BeaconLines.h"
#include "MyBeaconSets.h"
#include "StartupRecovery.h"
#include "TrackBeaconFiles.h"

#include "LapTimer/sessions/SessionsFixture.h"
#include "support/CircuitSessionRow.h"
#include "support/ScopedMount.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
// A user track "*Old" imported from the MyBeacon set "set" (its gate file beside the row), two
// sessions that name it and one of a catalogue track that happens to bear the same name.
class UserTrackChangeTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        fs::create_directories(m_data + "/TrackMap/MyBeacon");
        testenv::writeFile(descriptor(), "name\r\n*Old\r\ntrackMapName\r\nRing\r\n");
        testenv::writeFile(m_data + "/TrackMap/MyBeacon/set.bcn", "0, 1\r\n25.0, 121.0, 25.0, 121.001\r\n");
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.fName = L"*Old";
        m_track = addTrack(t, {gateAcross(0, 25.0, 121.0)});
        m_sessions = {addSession(testenv::circuitSessionRow(L"*Old"), {}),
                      addSession(testenv::circuitSessionRow(L"*Old"), {})};
        SessList_S mapped = testenv::circuitSessionRow(L"*Old");
        mapped.mapId = 12;
        m_mapped = addSession(mapped, {});
    }

    std::string descriptor() const { return m_data + "/TrackMap/MyBeacon/set.txt"; }
    CUserTrackChange change() { return CUserTrackChange(tracks(), sessions(), data()); }
    // The name the descriptor gives its set, as the start's import reads it.
    CString descriptorName() const
    {
        std::vector<CString> lines;
        readTextLines(wide(descriptor()), &lines);
        return lines.size() >= 2 ? lines[1] : CString(L"(no descriptor)");
    }
    CString trackName()
    {
        LocalTrack_S t;
        return tracks().queryTrackById(m_track, &t) ? t.fName : CString(L"(no track)");
    }
    // What must hold whatever happened: each of the sessions names the track as it is called now,
    // the track still has its gates, the descriptor bears its name, and the store holds one user
    // track (none imported again from a descriptor left behind).
    void expectConsistent(const char* where)
    {
        const CString name = trackName();
        for (int id : m_sessions)
            EXPECT_EQ(row(id).sName, name) << where << ": session " << id;
        EXPECT_EQ(row(m_mapped).sName, CString(L"*Old")) << where << ": a catalogue session was renamed";
        EXPECT_EQ(descriptorName(), name) << where;
        EXPECT_TRUE(fs::exists(bcnsFile(m_track))) << where;
        EXPECT_EQ(countUserTracks(), 1) << where;
        EXPECT_TRUE(tracks().pendingChanges().empty()) << where;
    }
    // The next start: its recovery, then the MyBeacon import.
    void restart()
    {
        CStartupRecovery(*sessions(), tracks(), data()).run();
        CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                          CSessListDb::getInstance())
            .importMyBeaconTracks();
    }

    // Makes every write of the session list's track names fail, as a list that cannot be written.
    void refuseSessionRenames() const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((sessionsDir() + "/sessionList.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE UPDATE OF sName ON SessList "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    int m_track = 0;
    std::vector<int> m_sessions;
    int m_mapped = 0;
};

TEST_F(UserTrackChangeTest, RenameCarriesTheDescriptorAndTheSessionsOrPutsEverythingBack)
{
    CString oldName;
    ASSERT_TRUE(change().rename(m_track, L"*New", &oldName));
    EXPECT_EQ(oldName, CString(L"*Old"));
    EXPECT_EQ(trackName(), CString(L"*New"));
    expectConsistent("renamed");
    restart();
    expectConsistent("renamed, after a start");

    // The last step fails: the track and its descriptor go back to the name the sessions keep.
    const std::string before = testenv::readAll(descriptor());
    refuseSessionRenames();
    EXPECT_FALSE(change().rename(m_track, L"*Newer"));
    EXPECT_EQ(trackName(), CString(L"*New"));
    EXPECT_EQ(testenv::readAll(descriptor()), before);
    expectConsistent("refused");
    restart();
    expectConsistent("refused, after a start");
}

TEST_F(UserTrackChangeTest, DeleteTakesTheDescriptorAndTheGatesAlongOrNothing)
{
    // The store refuses: the track keeps its row, gates and descriptor.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/maps/local_tracks.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE DELETE ON LocalTracks BEGIN SELECT RAISE(ABORT, 'no'); END;",
                 nullptr, nullptr, nullptr);
    EXPECT_FALSE(change().remove(m_track));
    expectConsistent("refused");

    sqlite3_exec(db, "DROP TRIGGER refuse;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(change().remove(m_track));
    EXPECT_EQ(trackName(), CString(L"(no track)"));
    EXPECT_FALSE(fs::exists(bcnsFile(m_track)));
    EXPECT_FALSE(fs::exists(descriptor()));
    EXPECT_FALSE(fs::exists(m_data + "/TrackMap/MyBeacon/set.bcn"));
    restart();
    EXPECT_EQ(countUserTracks(), 0) << "the deleted track came back from its descriptor";
}

// The gate file cannot go with the row (its folder read-only): the track is gone for the user, and
// the change stays recorded until the next start has removed the file too.
TEST_F(UserTrackChangeTest, AGateFileThatCannotGoYetIsRemovedAtTheNextStart)
{
    const std::string gates = m_data + "/maps/bcns";
    {
        if (const std::string why = testenv::mountReadOnly(gates); !why.empty())
            GTEST_SKIP() << why;
        testenv::ScopedUnmount unmount(gates);
        ASSERT_TRUE(change().remove(m_track));
        EXPECT_EQ(trackName(), CString(L"(no track)"));
        EXPECT_FALSE(fs::exists(descriptor()));
        EXPECT_TRUE(fs::exists(bcnsFile(m_track)));
        EXPECT_EQ(tracks().pendingChanges().size(), 1u);
    }
    restart();
    EXPECT_FALSE(fs::exists(bcnsFile(m_track))) << "the gate file of a deleted track stays for good";
    EXPECT_TRUE(tracks().pendingChanges().empty());
    EXPECT_EQ(countUserTracks(), 0);
}

// The program stopped after one of the change's writes: the next start finishes it.
struct Cut_S
{
    const char* name;
    bool renameDescriptor; // the descriptor was written before the stop
};

class UserTrackChangeCutTest : public UserTrackChangeTest, public testing::WithParamInterface<Cut_S>
{
};

TEST_P(UserTrackChangeCutTest, TheNextStartFinishesARenameCutShort)
{
    CString oldName;
    ASSERT_GT(tracks().beginRename(m_track, L"*New", &oldName), 0);
    if (GetParam().renameDescriptor)
    {
        ASSERT_TRUE(CMyBeaconSets(data()).rename(oldName, L"*New"));
    }
    restart();
    EXPECT_EQ(trackName(), CString(L"*New"));
    expectConsistent(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Moments, UserTrackChangeCutTest,
                         testing::Values(Cut_S{"after the row", false}, Cut_S{"after the descriptor", true}),
                         [](const testing::TestParamInfo<Cut_S>& info) {
                             return std::string(info.param.renameDescriptor ? "AfterTheDescriptor" : "AfterTheRow");
                         });

TEST_F(UserTrackChangeTest, TheNextStartFinishesADeleteCutShort)
{
    LocalTrack_S removed;
    ASSERT_GT(tracks().beginDelete(m_track, &removed), 0);
    restart();
    EXPECT_EQ(countUserTracks(), 0) << "the deleted track came back from its descriptor";
    EXPECT_FALSE(fs::exists(descriptor()));
    EXPECT_FALSE(fs::exists(bcnsFile(m_track)));
    EXPECT_TRUE(tracks().pendingChanges().empty());
}

// A process that dies while the new track's gates are being written (the kernel ends it at the
// write that crosses its file size limit, as a kill would end the program there) leaves a track
// the next start removes, so its name is free to be made again.
TEST_F(UserTrackChangeTest, TheNextStartRemovesATrackWhoseGatesWereNeverWhole)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Far larger than the track store, so only the gate file's write crosses the limit.
        std::string gates;
        while (gates.size() < (4u << 20))
            gates += "0, 25.0\r\n";
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit limit{1u << 20, 1u << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.fName = L"*Half";
        tracks().addTrackWithGates(&t, CLocalTrackDb::NewName_E::given, gates);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    LocalTrack_S half;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Half", &half)) << "the child did not get as far as the row";

    restart();
    EXPECT_FALSE(tracks().queryTrackByName(L"*Half", &half));
    EXPECT_FALSE(fs::exists(bcnsFile(half.id)));
    expectConsistent("after the start");
}
} // namespace
