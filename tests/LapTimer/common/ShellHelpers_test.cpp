/*
 * Exercises helpers for device model names, temporary work folders, disk usage and the collecting
 * of lap splits. The work folders are process-wide state, so the test that removes them all runs
 * in its own process, while the test for ended runs forks children that stand in for other program
 * runs. The split test drives a lap engine with synthetic GPS samples and reads the result back
 * from a shared list, which it clears before and after so that no other test sees its records.
 */
#include "CircuitLapGear.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "ShellHelpers.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/OwnProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;

TEST(ShellHelpers, DeviceModelTables)
{
    // The position in this array is the type number, so the order is part of what is checked.
    const wchar_t* names[] = {L"WN-K2700MZ", L"VX-K3100", L"VX-K3100P2", L"HB-7500RR",
                              L"VX-5200RR",  L"VX-5200P", L"HB-742RR"};
    for (int type = 0; type < 7; ++type)
    {
        EXPECT_EQ(getDeviceModelName(type), names[type]);
        // Types 1 to 5 count, from VX-K3100 to VX-5200P; both ends of the table, 0 and 6, fall
        // outside.
        EXPECT_EQ(isRaceLoggerType(type), type >= 1 && type <= 5);
        EXPECT_EQ(isType5200RR(type), type == 4);
    }
    // Numbers just outside 0 to 6 on either side must give an empty name rather than read past the
    // table.
    EXPECT_TRUE(getDeviceModelName(7).IsEmpty());
    EXPECT_TRUE(getDeviceModelName(-1).IsEmpty());

    // The suffix 2 is accepted but 3 is not, and case matters, so this is neither a plain prefix
    // test nor a caseless one.
    EXPECT_TRUE(isK2700MZModelName(L"WN-K2700MZ2"));
    EXPECT_FALSE(isK2700MZModelName(L"WN-K2700MZ3"));
    EXPECT_FALSE(isK2700MZModelName(L"wn-k2700mz"));
    EXPECT_TRUE(isMainModelName(L"VX-K3100P"));
    EXPECT_FALSE(isMainModelName(L"HB-742RR"));
    EXPECT_TRUE(isK3100OrK5200ModelName(L"VX-5200RR"));
    // Despite the function's name, the plain VX-K3100 is refused.
    EXPECT_FALSE(isK3100OrK5200ModelName(L"VX-K3100"));
}

TEST(ShellHelpers, TempWorkFoldersArePrivateUnderTheUsersOwnFolderAndGoAtTheEnd)
{
    // Removing every work folder of the process would pull others' folders away: a process of its own.
    testenv::inOwnProcess([] {
        namespace fs = std::filesystem;
        const std::string home = testenv::tempHome();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(runtime);
        // Copied before the first setenv, because a pointer from getenv may no longer be valid
        // once the variable changes.
        const std::string savedRuntime = runtime;
        // A failed ASSERT returns from the lambda at once; the destructor puts the variable back
        // on that path too.
        struct Restore
        {
            std::string runtime;
            ~Restore() { setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1); }
        } restore{savedRuntime};

        const struct
        {
            const char* what;
            std::string runtimeDir; // empty: unset
            std::string expectedBase;
        } cases[] = {
            {"the runtime folder", savedRuntime, savedRuntime},
            {"no runtime folder: the cache folder", "", home + "/.cache"},
            {"a runtime folder others may write into: the cache folder", home + "/shared", home + "/.cache"},
        };
        fs::create_directories(home + "/shared");
        // Set explicitly because the umask would otherwise trim the mode; the case needs a folder
        // that really is writable by everyone.
        fs::permissions(home + "/shared", fs::perms::all);
        for (const auto& c : cases)
        {
            if (c.runtimeDir.empty())
                unsetenv("XDG_RUNTIME_DIR");
            else
                setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
            // Two folders are made per case so that their names can be compared: a second call
            // must not hand out the first folder again.
            const std::string a = plat::wideToUtf8(makeTempWorkFolder().str());
            const std::string b = plat::wideToUtf8(makeTempWorkFolder().str());
            ASSERT_FALSE(a.empty()) << c.what;
            EXPECT_NE(a, b) << c.what;
            for (const std::string& made : {a, b})
            {
                EXPECT_EQ(fs::path(made).parent_path(), fs::path(c.expectedBase)) << c.what;
                // rfind with position 0 can match only at the start, so npos means the path does
                // not begin with the general temp folder.
                EXPECT_EQ(made.rfind(plat::tempFolder(), 0), std::string::npos) << c.what << ": " << made;
                struct stat st
                {
                };
                ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what << ": nobody else may look in or write";
                EXPECT_TRUE(fs::is_empty(made));
                // page.htm is never created, so the answer has to come from the path alone.
                EXPECT_TRUE(isInsideTempWorkFolder(CString(plat::utf8ToWide(made + "/page.htm"))));
            }
            // Makes the folder non-empty, so removal has to take contents too. The temporary
            // stream closes at the end of this statement, before the removal starts.
            std::ofstream(a + "/left.txt") << "left behind by a caller";
            // The next case makes new folders after this call, so creation must still work once
            // everything has been removed.
            removeTempWorkFolders();
            EXPECT_FALSE(fs::exists(a)) << c.what;
            EXPECT_FALSE(fs::exists(b)) << c.what;
        }
    });
}

// A work folder made by a child that then ends the way `end` says; its path.
std::string folderOfChild(const std::function<void(int release)>& end, pid_t* pid)
{
    // The first pipe brings the folder's path back from the child; the second gives the child
    // something to block on. If either pipe fails, the result is empty and *pid stays untouched.
    int made[2], release[2];
    if (::pipe(made) != 0 || ::pipe(release) != 0)
        return {};
    *pid = ::fork();
    if (*pid == 0)
    {
        // The file is written and closed before the path is sent, so a parent that has received
        // the path can rely on package.db being there. The extra byte sent is the terminating NUL.
        const std::string folder = plat::wideToUtf8(makeTempWorkFolder().str());
        std::ofstream(folder + "/package.db") << "unpacked";
        (void)!::write(made[1], folder.c_str(), folder.size() + 1);
        // If `end` returns, the child leaves through _exit and never runs the rest of the test
        // program it was forked from.
        end(release[0]);
        ::_exit(0);
    }
    ::close(made[1]);
    ::close(release[0]);
    // Reads up to the NUL. The parent has closed its own write end, so a child that dies early
    // ends the loop by end of file instead of hanging it.
    std::string folder;
    char c;
    while (::read(made[0], &c, 1) == 1 && c != '\0')
        folder += c;
    ::close(made[0]);
    // Kept open: the child that waits on it goes on until the test lets it.
    static std::vector<int> held;
    held.push_back(release[1]);
    return folder;
}

// The next start removes the work folders of runs that ended without removing theirs (killed:
// _exit skips the process's own tidying), never one of a run still going.
TEST(ShellHelpers, WorkFoldersOfEndedRunsGoAtTheNextStartThoseOfRunningOnesStay)
{
    pid_t killedPid = 0, runningPid = 0;
    // The waitpid that follows makes sure the child is really gone before any clean-up is judged.
    const std::string killed = folderOfChild([](int) { ::_exit(9); }, &killedPid);
    ::waitpid(killedPid, nullptr, 0);
    const std::string running = folderOfChild(
        [](int release) {
            // Nothing is ever written to this pipe, so the child stays alive here until it is
            // killed.
            char c;
            (void)!::read(release, &c, 1);
        },
        &runningPid);
    // Made after both forks, so neither child carries this folder in its copied process state.
    const std::string own = plat::wideToUtf8(makeTempWorkFolder().str());
    ASSERT_TRUE(fs::exists(killed + "/package.db"));
    ASSERT_TRUE(fs::exists(running + "/package.db"));

    // Three folders exist from this test, but only the ended child's may count.
    EXPECT_EQ(removeEndedTempWorkFolders(), 1);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running + "/package.db"));
    EXPECT_TRUE(fs::exists(own));

    ::kill(runningPid, SIGKILL);
    ::waitpid(runningPid, nullptr, 0);
    // SIGKILL leaves the child no chance to tidy up, so its folder now counts as left behind. The
    // result is 1 again because the first one is already gone.
    EXPECT_EQ(removeEndedTempWorkFolders(), 1);
    EXPECT_FALSE(fs::exists(running));
    EXPECT_TRUE(fs::exists(own)) << "this run's own folder stays";
    removeTempWorkFolders();
    EXPECT_FALSE(fs::exists(own));
}

TEST(ShellHelpers, DiskUsedPercent)
{
    // The arguments are total and free: 1000 - 745 = 255 used, which is 25.5 % and is reported as
    // 26.
    EXPECT_EQ(usedPercentOf(1000, 745), 26); // 25.5 %
    EXPECT_EQ(usedPercentOf(1000, 1000), 0);
    EXPECT_EQ(usedPercentOf(1000, 0), 100);
    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ(usedPercentOf(0, 0), 0);

    const std::string home = testenv::tempHome();
    struct statvfs vfs
    {
    };
    ASSERT_EQ(statvfs(home.c_str(), &vfs), 0);
    // f_bavail counts the blocks an ordinary user may still take. Both factors are widened before
    // multiplying so that large disks don't overflow.
    const int expected =
        usedPercentOf(uint64_t(vfs.f_blocks) * vfs.f_frsize, uint64_t(vfs.f_bavail) * vfs.f_frsize);
    // The disk may change between the two readings, so one percent of difference is allowed.
    EXPECT_NEAR(getDiskUsedPercent(CString(home.c_str())), expected, 1);
    EXPECT_EQ(getDiskUsedPercent(L"/no/such/folder"), 0);
}

TEST(ShellHelpers, SplitCollectorKeepsTheFirstLapsSplitsOfAnEngineRun)
{
    // Two and a half laps of the synthetic circuit at 40 m/s, a start/finish line and two
    // split gates: the engine reports three splits a lap, the last at the line.
    const synth::Track track(300.0, 400.0, 60.0);
    const double sf = 50.0, v = 40.0;
    // Both gates are distances along the track from the same origin as `sf`, so subtracting `sf`
    // gives the distance driven since the line.
    const double gateAt[] = {200.0, track.straightStart(2) + 100.0};
    const std::vector<Beacon_S> beacons{track.gate(0, sf), track.gate(3, gateAt[0]),
                                        track.gate(3, gateAt[1])};
    // Driving begins 50 m before the line, hence the extra `sf`: the run ends two and a half laps
    // after the first crossing.
    const synth::Motion motion = synth::Motion(0.0, v).hold((sf + 2.5 * track.length()) / v);

    getCollectedSplits().clear();
    CircuitLapGear gear(beacons.data(), static_cast<int>(beacons.size()), nullptr);
    gear.setCallbacks(nullptr, nullptr, collectSplitCallback, nullptr, nullptr, nullptr);
    gear.setMinLapTime(10);
    gear.start();
    for (const GpsLogPoint_S& sample : synth::sampleSession(track, motion, 10))
        gear.feed(&sample);
    gear.finish();

    const std::vector<SplitRecord_S>& kept = getCollectedSplits();
    // Later laps cross the same gates again, but their splits must not be added.
    ASSERT_EQ(kept.size(), 3u);
    // Durations count from the start of the lap, not from the previous gate. The first is (200 -
    // 50) / 40 = 3.75 s, and the third covers a whole track length, so it equals the lap time.
    const double ends[] = {gateAt[0], gateAt[1], sf + track.length()};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kept[i].id, i + 1);
        EXPECT_EQ(kept[i].lap_id, 1);
        EXPECT_NEAR(kept[i].duration, (ends[i] - sf) / v, 1e-3);
    }
    getCollectedSplits().clear();
}
