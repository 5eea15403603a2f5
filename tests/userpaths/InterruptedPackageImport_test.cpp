// A session package imported the hard way: the real program, started on a new home (its first
// start's question answered by keys), imports a package through File > "Import sessions..." and
// is killed (SIGKILL) at moments its import makes visible in the workspace, or its workspace fills
// up half way. Started again, it says which sessions of the interrupted import it removed, every
// session it shows is whole (points, track, laps, analysis), and importing the package again
// brings every run of it in again, whole, under new ids: the removed ones come back, the kept
// ones are then there twice (the package import makes no duplicate test).
//
// The package is made the user's way: eight runs read from a lap timer's drive by the program's
// frame in this process and packed by the package export. The program that imports it keeps its
// workspace's sessions folder on a file system of its own (a tmpfs), so the import's point files
// are copied across file systems as they are from a temporary folder on another disk, and the
// full disk is a small one; mounting needs root, and the tests skip without it.

#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/SessionsDisk.h"
#include "support/ui/ExportedPackage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testenv::CDeadline;
using testenv::CSessionsDisk;
using testenv::CProgram;
using testenv::CUserHome;
using testenv::Stored_S;

constexpr int kRuns = 8;

// The package of eight runs on the drive's own track, made once for every test of this file.
const std::string& eightRuns()
{
    return testenv::exportedPackage(kRuns);
}

std::set<int> startsOf(const std::vector<Stored_S>& sessions)
{
    std::set<int> starts;
    for (const Stored_S& s : sessions)
        starts.insert(s.startTime);
    return starts;
}

// What the workspace must hold after any end of an import: whole sessions, no two of one run,
// nothing marked unfinished.
void expectNoHalfSession(const CUserHome& home)
{
    const std::vector<Stored_S> sessions = home.sessions();
    for (const Stored_S& s : sessions)
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
    EXPECT_EQ(startsOf(sessions).size(), sessions.size()) << "a run stored twice";
    EXPECT_EQ(home.unfinished(), 0);
}

// The package's track, made by the first session that reached it and matched by the others:
// one gate file with its gates, and no replacement's temporary file beside it.
void expectOneWholeGateFile(const CUserHome& home)
{
    std::vector<std::string> gateFiles;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home.gateFolder(), ec))
        gateFiles.push_back(entry.path().string());
    ASSERT_EQ(gateFiles.size(), 1u) << testing::PrintToString(gateFiles);
    EXPECT_EQ(gateFiles[0].substr(gateFiles[0].size() - 5), ".bcns");
    EXPECT_GT(fs::file_size(gateFiles[0]), 100u) << gateFiles[0];
}

// The package again in the running program, which is then stopped: every run of the package
// comes in again, whole, under a new id, beside the sessions kept, so a run kept is there twice
// and a run removed once; the import's end says nothing. The program takes a stop request only
// between events, so it ends only once the import has returned: what the workspace and the
// debug log hold after its end is all the import did, whenever the import ends.
void importAllAgainAndStop(CProgram& program, const CUserHome& home, const std::string& package)
{
    const std::vector<Stored_S> kept = home.sessions();
    const size_t logBefore = home.logUtf8().size();
    ASSERT_TRUE(testenv::importPackageByKeys(program, package)) << home.logUtf8();
    ASSERT_TRUE(program.answerMessagesUntil({}, [&] { return home.sessions().size() >= kept.size() + kRuns; },
                                            "every run of the package stored again"))
        << testing::PrintToString(home.sessions());
    ASSERT_EQ(program.stop(), 0) << home.logUtf8();

    const std::vector<Stored_S> sessions = home.sessions();
    ASSERT_EQ(sessions.size(), kept.size() + kRuns) << testing::PrintToString(sessions);
    std::set<int> ids;
    std::map<int, int> copies;
    for (const Stored_S& s : sessions)
    {
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
        ids.insert(s.id);
        ++copies[s.startTime];
    }
    EXPECT_EQ(ids.size(), sessions.size()) << "two sessions share an id";
    const std::set<int> keptStarts = startsOf(kept);
    ASSERT_EQ(copies.size(), static_cast<size_t>(kRuns)) << testing::PrintToString(sessions);
    for (const auto& [start, count] : copies)
        EXPECT_EQ(count, keptStarts.count(start) ? 2 : 1) << "the run of " << start;
    EXPECT_EQ(home.unfinished(), 0);
    const std::string said = home.logUtf8().substr(logBefore);
    EXPECT_EQ(said.find("[CExchangeImport]"), std::string::npos) << said;
    expectOneWholeGateFile(home);
}

struct KillCase_S
{
    const char* name;
    // The file whose appearance in the sessions folder is the moment of the kill.
    const char* file;
    // Made beside its place and renamed in (an analysis): the moment is the open of the file
    // that replaces it.
    bool replaced = false;
};

void PrintTo(const KillCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const KillCase_S kKills[] = {
    // The first session's row is in with its mark; its point file is just being made.
    {"after the first row", "sess_1.db"},
    // The third session's point file is being copied in from the unpacked package.
    {"while a point file moves", "sess_3.db"},
    // The seventh session's analysis is being written; the last session is still to come.
    {"before the last analysis", "sana_7.db", true},
};

// A kill inside a write of the session list leaves its journal hot, which a read-only
// connection cannot roll back: the list is read once read-write first, as the next start reads it.
void rollBackHotJournal(const CUserHome& home)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home.sessionsDir() + "/sessionList.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
} // namespace

class InterruptedPackageImportTest : public testing::TestWithParam<KillCase_S>
{
protected:
    void SetUp() override
    {
        LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
        ASSERT_FALSE(eightRuns().empty()) << "the package could not be made";
    }
};

TEST_P(InterruptedPackageImportTest, KilledDuringAPackageImportLeavesWholeSessionsSaysWhatWentAndImportsAgainWhole)
{
    const KillCase_S& c = GetParam();
    CDeadline deadline;
    CUserHome home;
    CSessionsDisk disk(home, "256m");
    ASSERT_TRUE(disk.mounted());
    {
        CProgram program(home, deadline);
        ASSERT_TRUE(program.waitReady()) << home.logUtf8();
        // The kernel holds the program's open of the moment's file until its file-size limit is
        // 0: its next growing write, into that file or the list's journal, ends it there, however
        // loaded the machine, before the import could go further.
        testenv::CWriteCut cut(home.sessionsDir(), 0);
        std::string why;
        ASSERT_TRUE(cut.ready(&why)) << why;
        if (c.replaced)
            cut.armReplacementOf(program.pid(), c.file);
        else
            cut.arm(program.pid(), c.file);
        ASSERT_TRUE(testenv::importPackageByKeys(program, eightRuns())) << home.logUtf8();
        ASSERT_TRUE(cut.waitOpened(deadline)) << home.logUtf8();
        program.kill9();
    }
    rollBackHotJournal(home);
    const size_t listed = home.sessions().size();
    const int marked = home.unfinished();
    ASSERT_GT(marked, 0) << "no row is marked unfinished: either the kill came after the import had ended, or the "
                            "import stored rows without their mark";

    CProgram again(home, deadline);
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    // The start says which sessions it removed and how to bring them back.
    std::string said;
    ASSERT_TRUE(again.answerMessage("These sessions of that import were not finished and have been removed: 2023/05/1",
                                    &said))
        << home.logUtf8();
    EXPECT_NE(said.find("Read the device or the session package again to bring them in."), std::string::npos)
        << said;
    expectNoHalfSession(home);
    EXPECT_EQ(home.sessions().size(), listed - static_cast<size_t>(marked));

    importAllAgainAndStop(again, home, eightRuns());
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedPackageImportTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The workspace's disk fills half way through the package: the import stops with a message that
// names the session and the full disk and keeps no half session; with room again the package
// brings the rest in whole.
TEST(InterruptedPackageImport, AWorkspaceThatFillsUpStopsTheImportWithAMessageAndKeepsNoHalfSession)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    ASSERT_FALSE(eightRuns().empty()) << "the package could not be made";
    CDeadline deadline;
    CUserHome home;
    // Room for the session list and a few sessions, not for eight.
    CSessionsDisk disk(home, "2m");
    ASSERT_TRUE(disk.mounted());

    CProgram program(home, deadline);
    ASSERT_TRUE(program.waitReady()) << home.logUtf8();
    ASSERT_TRUE(testenv::importPackageByKeys(program, eightRuns())) << home.logUtf8();
    // The message names the session that did not fit, a run after those kept, and the cause.
    std::string said;
    ASSERT_TRUE(program.answerMessage("could not be stored: the disk that holds the workspace is full", &said))
        << home.logUtf8();
    EXPECT_NE(said.find("The session of 2023/05/1"), std::string::npos) << said;
    expectNoHalfSession(home);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns));

    ASSERT_TRUE(disk.grow());
    importAllAgainAndStop(program, home, eightRuns());
}
