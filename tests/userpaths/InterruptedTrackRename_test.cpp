// A track rename cut short the hard way. The user's MyBeacon track is made at the first start and
// three runs read on it from a lap timer; then Beacon > "Manage user tracks..." renames the track
// and the real program is killed between the rename's writes, at moments the kernel tells: at its
// first write once the track's row bears the new name (the MyBeacon folder's first open, held by
// fanotify), once the MyBeacon descriptor was replaced too, and once the sessions took the name as
// well. Meanwhile the test holds the write lock of the store the program must write next, so the
// kill always comes before that write. Started again, every session names a track that exists
// with its gates, the descriptor bears the track's name, and no second track came back from it.
//
// The drive is mounted in a mount namespace of the program's own and the first kill is held by
// fanotify, which need root with CAP_SYS_ADMIN: without it the test is skipped with the reason
// (failed under CI).

#include "BeaconLines.h"
#include "GeoCalc.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testenv::CDeadline;

const char kOldName[] = "*Club Loop";
const char kNewName[] = "*Renamed Loop";
const char kStem[] = "20230510_120000";
constexpr int kRuns = 3;
constexpr int32_t kFirstStart = 1683878400;

std::string utf16(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (char c : text)
    {
        out += c;
        out += '\0';
    }
    return out;
}

std::string fixed(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10f", value);
    return buf;
}

// A name taken out of a folder (or made, or moved into it), told by the kernel (inotify).
class CFolderWatch
{
public:
    CFolderWatch(const std::string& folder, uint32_t events)
    {
        m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), events);
    }
    ~CFolderWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    testing::AssertionResult waitFor(const std::string& name, const CDeadline& deadline)
    {
        return deadline.until(
            [&] {
                pollfd p{m_fd, POLLIN, 0};
                if (m_fd < 0 || ::poll(&p, 1, 200) <= 0)
                    return false;
                alignas(inotify_event) char buffer[8192];
                const ssize_t n = read(m_fd, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0 && name == event->name)
                        return true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                return false;
            },
            "a change of " + name);
    }

private:
    int m_fd = -1;
};

// Another program's write transaction on a database, held while it lives: a writer of the
// program waits for it.
class CWriteLock
{
public:
    explicit CWriteLock(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_bHeld = sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CWriteLock()
    {
        if (m_bHeld)
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;
    bool held() const { return m_bHeld; }

private:
    sqlite3* m_db = nullptr;
    bool m_bHeld = false;
};

struct Track_S
{
    int id = 0;
    std::string name;
};

// The user tracks (trackType 3) of the track store, read with the test's own connection.
std::vector<Track_S> userTracks(const testenv::CUserHome& home)
{
    std::vector<Track_S> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home.dataFolder() + "/maps/local_tracks.db").c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, fName FROM LocalTracks WHERE trackType=3 ORDER BY id;", -1, &st,
                           nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
        {
            const unsigned char* name = sqlite3_column_text(st, 1);
            out.push_back({sqlite3_column_int(st, 0), name ? reinterpret_cast<const char*>(name) : ""});
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::vector<std::string> lines(const std::string& path)
{
    std::vector<CString> read;
    readTextLines(CString(plat::utf8ToWide(path)), &read);
    std::vector<std::string> out;
    for (const CString& line : read)
        out.push_back(plat::wideToUtf8(line.str()));
    return out;
}

// Rename's name dialog, reached by keys in Beacon > "Manage user tracks...", its name selected
// whole. The manager is Beacon's third item from the end (the official-track item below it is
// off for a user track). It opens with Copy focused: back into the list, the first row chosen by
// moving along it, then Tab out of the list past Copy and Create to Rename. Copy and Create ask
// for a name in a dialog of the same title, empty; Rename's offers the track's name. A name
// dialog that is not Rename's (a key that went elsewhere on the way) is cancelled, which makes
// nothing, and the manager closed and opened again.
testing::AssertionResult openRenameDialog(const testenv::CProgram& program, std::string* naming)
{
    const std::string offered = std::string(kOldName).substr(1);
    int others = 0;
    std::string lastOffered;
    const auto failed = [&](testing::AssertionResult r) {
        return others == 0
                   ? r
                   : (r << "; " << others << " name dialog(s) not Rename's came first, the last offering '"
                        << lastOffered << "'");
    };
    for (;;)
    {
        std::string manager;
        if (auto opened =
                program.openByKeys({"alt+b", "Up", "Up", "Up", "Return"}, "^Manage user tracks$", &manager);
            !opened)
            return failed(opened);
        // Back into the track grid, a cell to the right (the track's row chosen), then on to Rename.
        if (auto pressed = program.pressInto(manager, {"shift+Tab", "Right"}); !pressed)
            return failed(pressed);
        if (auto reached = program.tabTo(manager, "Rename..."); !reached)
            return failed(reached);
        if (auto pressed = program.pressInto(manager, {"space"}); !pressed)
            return failed(pressed);
        if (auto asked = program.waitWindow("^Field Name$", naming); !asked)
            return failed(asked << " (the name dialog of Rename)");
        std::string shown;
        if (auto read = program.fieldText(*naming, &shown); !read)
            return failed(read);
        if (shown == offered)
            return testing::AssertionSuccess();
        ++others;
        lastOffered = shown;
        for (const auto& [window, title] :
             {std::pair{*naming, "^Field Name$"}, std::pair{manager, "^Manage user tracks$"}})
        {
            if (auto left = program.pressInto(window, {"Escape"}); !left)
                return failed(left);
            if (auto closed = program.waitNoWindow(title); !closed)
                return failed(closed);
        }
    }
}

enum class Cut_E
{
    // The program's first write once it opened a file of the MyBeacon folder: the row is renamed.
    beforeDescriptor,
    // The descriptor replaced by one with the new name; the session list held by the test.
    afterDescriptor,
    // The sessions renamed too; the track store held by the test, so the record stays.
    afterSessions,
};

struct Moment_S
{
    const char* name;
    Cut_E cut;
};

void PrintTo(const Moment_S& m, std::ostream* out)
{
    *out << m.name;
}

const Moment_S kMoments[] = {
    {"BeforeTheDescriptor", Cut_E::beforeDescriptor},
    {"AfterTheDescriptor", Cut_E::afterDescriptor},
    {"AfterTheSessions", Cut_E::afterSessions},
};

// The home: the user's MyBeacon track (a start/finish on the north straight and a split on the
// south one) in the data folder; the drive: three runs round the loop whose headers name no
// track, so the import finds the MyBeacon track by position.
class InterruptedTrackRename : public testing::TestWithParam<Moment_S>
{
protected:
    void SetUp() override
    {
        LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
        std::string bcn;
        for (const auto& [type, at] :
             {std::pair{0, m_drive.straight(0) + 100}, std::pair{3, m_drive.straight(2) + 160}})
        {
            const Beacon_S centre = m_drive.track().gate(0, at);
            double ends[4];
            gateEndPointsSphere(centre.lat, centre.lon, centre.heading, centre.width, ends);
            bcn += std::to_string(type) + ", 1\r\n" + fixed(ends[0]) + ", " + fixed(ends[1]) + ", " +
                   fixed(ends[2]) + ", " + fixed(ends[3]) + "\r\n";
        }
        fs::create_directories(myBeacon());
        testenv::writeFile(descriptor(), utf16(std::string("name\r\n") + kOldName + "\r\ntrackMapName\r\n"));
        testenv::writeFile(myBeacon() + "/" + kStem + ".bcn", bcn);
        m_drive.writeConfig("VX-5200RR", "Kim");
        for (int k = 0; k < kRuns; ++k)
        {
            const std::string base = "230512" + std::to_string(10 + k);
            devlog::writeRun(m_drive.root() + "/SESSION/CIRCUIT", base,
                             devlog::binLog(devlog::loopSamples(m_drive.track(), {20, 20, 20, 20},
                                                                kFirstStart + k * 3600)),
                             "");
            m_drive.writeDeviceFile("SESSION/CIRCUIT/" + base + ".DAT",
                                    sessionstest::k5200CircuitHeader("", 0, 30));
        }
    }

    std::string myBeacon() const { return m_home.dataFolder() + "/TrackMap/MyBeacon"; }
    std::string descriptor() const { return myBeacon() + "/" + kStem + ".txt"; }
    std::string descriptorName() const
    {
        const std::vector<std::string> text = lines(descriptor());
        return text.size() >= 2 ? text[1] : "(no descriptor)";
    }

    CDeadline m_deadline;
    testenv::CUserHome m_home;
    testenv::LapTimerDrive m_drive;
};
} // namespace

TEST_P(InterruptedTrackRename, AKilledRenameLeavesEverySessionOnATrackThatHasItsGates)
{
    const Moment_S& moment = GetParam();
    int trackId = 0;
    std::vector<std::string> gates;
    {
        testenv::CProgram program(m_home, m_deadline, {m_drive.root()});
        ASSERT_TRUE(program.waitReady());
        ASSERT_TRUE(program.readDeviceByKeys("VX-5200RR"));
        ASSERT_TRUE(program.answerMessagesUntil(
            {}, [&] {
                const auto s = m_home.sessions();
                return s.size() == static_cast<size_t>(kRuns) && !m_home.readLogCopyLeft() &&
                       m_home.unfinished() == 0;
            },
            "the three runs stored"));
        for (const testenv::Stored_S& s : m_home.sessions())
            ASSERT_EQ(s.sName, kOldName)
                << "a run is not on the MyBeacon track: " << testing::PrintToString(s);
        const std::vector<Track_S> tracks = userTracks(m_home);
        ASSERT_EQ(tracks.size(), 1u);
        trackId = tracks[0].id;
        gates = lines(m_home.gateFolder() + "/" + std::to_string(trackId) + ".bcns");
        ASSERT_EQ(gates.size(), 2u);

        std::string naming;
        ASSERT_TRUE(openRenameDialog(program, &naming));
        ASSERT_TRUE(program.typeInto(naming, std::string(kNewName).substr(1)));

        const std::string tracksDb = m_home.dataFolder() + "/maps/local_tracks.db";
        const std::string sessionsDb = m_home.sessionsDir() + "/sessionList.db";
        switch (moment.cut)
        {
        case Cut_E::beforeDescriptor: {
            testenv::CWriteCut cut(myBeacon(), 0);
            std::string why;
            ASSERT_TRUE(cut.ready(&why)) << why;
            cut.arm(program.pid());
            ASSERT_TRUE(program.pressInto(naming, {"Return"}));
            ASSERT_TRUE(cut.waitOpened(m_deadline)) << program.windowTitles() << "\n" << m_home.logUtf8();
            program.kill9();
            break;
        }
        case Cut_E::afterDescriptor: {
            CFolderWatch replaced(myBeacon(), IN_MOVED_TO);
            CWriteLock sessionsHeld(sessionsDb);
            ASSERT_TRUE(sessionsHeld.held());
            ASSERT_TRUE(program.pressInto(naming, {"Return"}));
            ASSERT_TRUE(replaced.waitFor(std::string(kStem) + ".txt", m_deadline))
                << program.windowTitles() << "\n" << m_home.logUtf8();
            program.kill9();
            break;
        }
        case Cut_E::afterSessions: {
            CFolderWatch replaced(myBeacon(), IN_MOVED_TO);
            CFolderWatch committed(m_home.sessionsDir(), IN_DELETE);
            auto sessionsHeld = std::make_unique<CWriteLock>(sessionsDb);
            ASSERT_TRUE(sessionsHeld->held());
            ASSERT_TRUE(program.pressInto(naming, {"Return"}));
            ASSERT_TRUE(replaced.waitFor(std::string(kStem) + ".txt", m_deadline))
                << program.windowTitles() << "\n" << m_home.logUtf8();
            // The track store is taken before the session list is let go: the record's removal
            // waits, the sessions' write goes in.
            CWriteLock tracksHeld(tracksDb);
            ASSERT_TRUE(tracksHeld.held());
            sessionsHeld.reset();
            ASSERT_TRUE(committed.waitFor("sessionList.db-journal", m_deadline)) << m_home.logUtf8();
            program.kill9();
            break;
        }
        }
    }

    // The kill came where the moment says: the row renamed and its record kept, the descriptor and
    // the sessions renamed only past their moments.
    {
        const std::vector<Track_S> tracks = userTracks(m_home);
        ASSERT_EQ(tracks.size(), 1u);
        ASSERT_EQ(tracks[0].name, kNewName);
        ASSERT_EQ(
            testenv::CUserHome::countRows(m_home.dataFolder() + "/maps/local_tracks.db", "TrackChanges"), 1);
        ASSERT_EQ(descriptorName(), moment.cut == Cut_E::beforeDescriptor ? kOldName : kNewName);
        for (const testenv::Stored_S& s : m_home.sessions())
            ASSERT_EQ(s.sName, moment.cut == Cut_E::afterSessions ? kNewName : kOldName);
    }

    // Started again: the rename is finished, whatever it had reached.
    testenv::CProgram again(m_home, m_deadline);
    ASSERT_TRUE(again.waitReady());
    EXPECT_EQ(again.stop(), 0);
    const std::vector<Track_S> tracks = userTracks(m_home);
    ASSERT_EQ(tracks.size(), 1u) << "a second track came back from the descriptor";
    EXPECT_EQ(tracks[0].id, trackId);
    EXPECT_EQ(tracks[0].name, kNewName);
    EXPECT_EQ(descriptorName(), tracks[0].name);
    EXPECT_EQ(lines(m_home.gateFolder() + "/" + std::to_string(trackId) + ".bcns"), gates);
    EXPECT_EQ(testenv::CUserHome::countRows(m_home.dataFolder() + "/maps/local_tracks.db", "TrackChanges"),
              0);
    const std::vector<testenv::Stored_S> sessions = m_home.sessions();
    EXPECT_EQ(sessions.size(), static_cast<size_t>(kRuns));
    for (const testenv::Stored_S& s : sessions)
    {
        EXPECT_EQ(s.sName, tracks[0].name) << testing::PrintToString(s);
        EXPECT_TRUE(testenv::isWhole(s)) << testing::PrintToString(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedTrackRename, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<Moment_S>& info) {
                             return std::string(info.param.name);
                         });
