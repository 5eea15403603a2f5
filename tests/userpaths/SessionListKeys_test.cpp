// The session list by keys alone: the real program, started again on a workspace whose earlier
// run imported two rides from a session package, driven by xdotool keys and no click. Up moves
// the list's row selection and Return makes the selected ride the current session (the driver
// field beside the list then shows it, and what is typed there is stored on it), Tab leaves the
// list for that field, and Lap Info, a page of the top row, is reached by Tab and space.

#include "support/KilledProgram.h"
#include "support/TrackPackageFile.h"


#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;

constexpr int64_t kMorning = 1683878400; // 2023-05-12 08:00 UTC
constexpr int64_t kEvening = kMorning + 10 * 3600;

testenv::PackageTrack ride(const std::string& name, int64_t start, double lat)
{
    testenv::PackageTrack track{name, {}, ""};
    for (int i = 0; i < 12; ++i)
        track.points.push_back({lat + i * 0.0002, 11.002 + i * 0.0003, 500.0 + i, start + i, 40.0 + i});
    return track;
}

// File > "Import sessions...": the package typed into the open dialog, the first racing type of
// the type question taken with the keyboard; done once the list holds both rides.
testing::AssertionResult importRides(const CProgram& program, const CUserHome& home, const CDeadline& deadline)
{
    const std::string package = testenv::makeTempDir("stick") + "/rides.lqz";
    testenv::writeTrackPackage(package, {ride("Morning", kMorning, 48.001), ride("Evening", kEvening, 47.001)},
                               "Kim", "LT-1");
    if (auto chosen = program.chooseFileByKeys({"alt+f", "Down", "Return"}, package); !chosen)
        return chosen;
    std::string question;
    if (auto asked = program.waitWindow("^Racing Type Setting$", &question); !asked)
        return asked;
    if (auto answered = program.pressInto(question, {"Down", "Tab", "space"}); !answered)
        return answered;
    return deadline.until([&] { return home.sessions().size() == 2; }, "both rides listed");
}

// The driver stored on each session, in id order.
std::vector<std::string> storedDrivers(const CUserHome& home)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home.sessionsDir() + "/sessionList.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT driver FROM SessList ORDER BY id;", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
        {
            const unsigned char* text = sqlite3_column_text(st, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Whether the program wrote a Lap Info document for its browser (in its private work folder)
// since `since`.
bool lapInfoWrittenSince(const CUserHome& home, std::filesystem::file_time_type since)
{
    namespace fs = std::filesystem;
    std::vector<std::string> roots = {home.path() + "/.cache"};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        roots.emplace_back(runtime);
    for (const std::string& root : roots)
    {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        {
            std::error_code timeError;
            if (it->path().filename().string().rfind("LapInfoTempFile", 0) == 0 &&
                fs::last_write_time(it->path(), timeError) >= since && !timeError)
                return true;
        }
    }
    return false;
}
} // namespace

TEST(SessionListKeys, ARideIsChosenByArrowsAndReturnAndLapInfoIsReachedByTab)
{
    CDeadline deadline;
    CUserHome home;
    {
        CProgram first(home, deadline);
        ASSERT_TRUE(first.waitReady()) << home.logUtf8();
        ASSERT_TRUE(importRides(first, home, deadline)) << home.logUtf8();
        ASSERT_EQ(first.stop(), 0);
    }

    // A plain restart: the keyboard starts on the top row's first page button (Lap Info).
    CProgram again(home, deadline);
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    ASSERT_TRUE(again.focus(again.mainWindow()));
    const std::vector<std::string> before = storedDrivers(home);
    ASSERT_EQ(before.size(), 2u);
    // Newest first, the last row current. Twelve Tabs over the top row and the tree reach the
    // list; one more is its driver field, where the current ride gets a driver of its own.
    const std::vector<std::string> toList(12, "Tab");
    again.press(toList);
    again.press({"Tab", "End"});
    ASSERT_TRUE(again.typeInto(again.mainWindow(), " Bo"));
    size_t first = 0;
    ASSERT_TRUE(deadline.until(
        [&] {
            const std::vector<std::string> now = storedDrivers(home);
            if (now.size() != 2)
                return false;
            for (first = 0; first < 2; ++first)
                if (now[first] == before[first] + " Bo" && now[1 - first] == before[1 - first])
                    return true;
            return false;
        },
        "the first current ride's driver typed"));
    const size_t other = 1 - first;
    // Back into the list; Up selects the other ride, Return makes it the current session.
    again.press({"shift+Tab", "Up", "Return"});
    // Tab leaves the list for the driver field, which now shows the other ride's driver: what is
    // typed there goes onto that ride, after its own text.
    again.press({"Tab", "End"});
    ASSERT_TRUE(again.typeInto(again.mainWindow(), " Ann"));
    std::vector<std::string> expected = before;
    expected[first] += " Bo";
    expected[other] += " Ann";
    EXPECT_TRUE(
        deadline.until([&] { return storedDrivers(home) == expected; }, "the chosen ride's driver typed"))
        << ::testing::PrintToString(storedDrivers(home));

    // On by Tab from the driver field over the list's other fields to the top row's Lap Info page,
    // shown by space: the page writes its report.
    const auto pressed = std::filesystem::file_time_type::clock::now();
    again.press({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    EXPECT_TRUE(deadline.until([&] { return lapInfoWrittenSince(home, pressed); }, "the Lap Info page"));
    EXPECT_EQ(again.stop(), 0);
}
