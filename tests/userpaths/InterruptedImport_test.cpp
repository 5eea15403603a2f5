// An import cut short the hard way: the real program, started on a new home (its first start's
// question answered by keys), reads a lap timer's drive and is ended at the moments its import
// makes visible in the workspace, or inside the write of a file it replaces (a new track's gate
// file, a gate file the user has, the names file), or its workspace fills up half way. Started
// again, every session it shows is whole (points, track, laps) or absent, every track has its
// gate file, every file it replaces is the old one or the new one whole, and reading the drive
// again brings the absent sessions in whole.
//
// The drive is a folder bind-mounted under /mnt in a mount namespace of the program's own (the
// program finds removable drives in its mount table), the full disk a small tmpfs on the
// workspace's sessions folder, and each end is held by the kernel (fanotify holds the program's
// open of the moment's file until its file-size limit is set, so its next write ends it however
// loaded the machine): all need root with CAP_SYS_ADMIN (LAPMIRA_NEEDS_KERNEL_HELD_KILLS).

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/ScopedMount.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;
using testenv::Stored_S;

constexpr int kRuns = 8;
constexpr int32_t kFirstStart = 1683878400;
// The drive track's gates, and so the lines of its gate file.
constexpr int kGates = 3;
// Where the cut ends a write: inside a gate file's first line.
constexpr int kCutBytes = 16;

// The lap timer: eight circuit runs on its own track BCN01.
class CDrive
{
public:
    CDrive()
    {
        m_drive.writeConfig("VX-5200RR", "Kim");
        const std::vector<double> gates{m_drive.straight(0) + 100, m_drive.straight(1) + 100,
                                        m_drive.straight(2) + 160};
        for (int k = 0; k < kRuns; ++k)
            m_drive.addDeviceTrackRun("230512" + std::to_string(10 + k), {20, 20, 20, 20},
                                      kFirstStart + k * 3600, "BCN01", gates, 30);
    }
    testenv::ProgramDrive_S mounted() const { return {m_drive.root()}; }

private:
    testenv::LapTimerDrive m_drive;
};

testing::AssertionResult startReading(const CProgram& program, const std::function<void()>& beforeOk = {})
{
    return program.readDeviceByKeys("VX-5200RR", beforeOk);
}

bool allWhole(const std::vector<Stored_S>& sessions)
{
    return std::all_of(sessions.begin(), sessions.end(), [](const Stored_S& s) { return isWhole(s); });
}

std::set<int> startsOf(const std::vector<Stored_S>& sessions)
{
    std::set<int> starts;
    for (const Stored_S& s : sessions)
        starts.insert(s.startTime);
    return starts;
}

// What the workspace must hold after any end of an import: whole sessions, no two of one run,
// nothing marked unfinished, no copy of the drive.
void expectNoHalfSession(const CUserHome& home)
{
    const std::vector<Stored_S> sessions = home.sessions();
    for (const Stored_S& s : sessions)
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
    EXPECT_EQ(startsOf(sessions).size(), sessions.size()) << "a run stored twice";
    EXPECT_EQ(home.unfinished(), 0);
    EXPECT_FALSE(home.readLogCopyLeft());
}

// A gate file's text: UTF-16LE after its mark, or the narrow text the device's gates are
// converted to.
std::wstring gateText(const std::string& bytes)
{
    return bytes.compare(0, 2, "\xFF\xFE") == 0 ? plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2)
                                                : plat::utf8ToWide(bytes);
}

// Why `bytes` are not a whole gate file of the drive track, or empty: one line of six
// comma-separated values per gate, each ended.
std::string gateFileFault(const std::string& bytes)
{
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 && bytes.size() % 2 != 0)
        return "UTF-16LE cut inside a character (" + std::to_string(bytes.size()) + " bytes)";
    const std::wstring text = gateText(bytes);
    int lines = 0;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos)
            return "a line cut short: '" + plat::wideToUtf8(text.substr(at)) + "'";
        const std::wstring line = text.substr(at, end - at);
        if (std::count(line.begin(), line.end(), L',') != 5)
            return "not a gate line: " + plat::wideToUtf8(line);
        ++lines;
        at = end + 2;
    }
    return lines == kGates ? std::string() : std::to_string(lines) + " gate lines";
}

// The gate files the user's tracks (the device tracks the imports make among them) are named by,
// read with the test's own connection.
std::vector<std::string> trackGateFiles(const CUserHome& home)
{
    std::vector<std::string> files;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home.dataFolder() + "/maps/local_tracks.db").c_str(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM LocalTracks WHERE trackType=3 ORDER BY id;", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            files.push_back(home.gateFolder() + "/" + std::to_string(sqlite3_column_int(st, 0)) + ".bcns");
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return files;
}

// A file the path replaces, by its bytes before and after the replacement.
struct Versions_S
{
    std::string before;
    std::string after;
};
using Replaced_M = std::map<std::string, Versions_S>;

// Every file the path replaces whole is the old one or the new one whole (a write in place cut
// short is neither), with no replacement's temporary file left beside it: each file of
// `replaced` one of its two versions; each other gate file holding the drive track's gates;
// every track with its gate file.
void expectReplacedFilesWhole(const CUserHome& home, const Replaced_M& replaced)
{
    for (const auto& [path, versions] : replaced)
    {
        const std::string bytes = testenv::readAll(path);
        EXPECT_TRUE(bytes == versions.before || bytes == versions.after)
            << path << " is neither the old file nor the new one: " << bytes.size()
            << " bytes where the old had " << versions.before.size() << " and the new "
            << versions.after.size();
    }
    for (const std::string& folder : {home.sessionsDir(), home.gateFolder()})
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".lmtmp"), std::string::npos)
                << "a replacement's temporary file left: " << entry.path();
            if (folder == home.gateFolder() && replaced.count(entry.path().string()) == 0)
            {
                EXPECT_EQ(gateFileFault(testenv::readAll(entry.path())), "") << entry.path();
            }
        }
    }
    for (const std::string& gates : trackGateFiles(home))
        EXPECT_TRUE(fs::exists(gates)) << "a track without its gate file: " << gates;
}

// The first start on the home: its question answered; the names file it wrote, for the checks.
Replaced_M firstStart(CProgram& program, const CUserHome& home)
{
    EXPECT_TRUE(program.waitReady()) << home.logUtf8();
    const std::string names = testenv::readAll(home.categoryNamesFile());
    EXPECT_FALSE(names.empty()) << "the first start's answer is not stored";
    return {{home.categoryNamesFile(), {names, names}}};
}

// The names file with its first name (up to the first comma of the UTF-16LE text after its mark)
// replaced by `name`, as the first start's question writes it.
std::string withFirstName(const std::string& names, const std::string& name)
{
    size_t comma = 2;
    while (comma + 1 < names.size() && !(names[comma] == ',' && names[comma + 1] == '\0'))
        comma += 2;
    std::string wide;
    for (char c : name)
        wide += std::string{c, '\0'};
    return names.substr(0, 2) + wide + names.substr(comma);
}

// A run of the drive that every import stores whole: where the end is held until every run is in.
bool allRunsWhole(const CUserHome& home)
{
    const std::vector<Stored_S> s = home.sessions();
    return startsOf(s).size() == static_cast<size_t>(kRuns) && allWhole(s) && home.unfinished() == 0 &&
           !home.readLogCopyLeft();
}

// Reads the drive again in the running program: every run is then there, whole, once, and the
// import's end says that it left out the runs already there.
void readAllAgain(const CProgram& program, const CUserHome& home)
{
    const size_t kept = home.sessions().size();
    ASSERT_TRUE(startReading(program)) << home.logUtf8();
    if (kept > 0)
    {
        ASSERT_TRUE(program.answerMessage("Ignore " + std::to_string(kept) + " duplicate session(s)."))
            << testing::PrintToString(home.sessions());
    }
    ASSERT_TRUE(program.answerMessagesUntil(
        {}, [&] { return allRunsWhole(home); }, "every run stored whole"))
        << testing::PrintToString(home.sessions());
    expectNoHalfSession(home);
    EXPECT_EQ(home.sessions().size(), static_cast<size_t>(kRuns));
}

enum class End_E
{
    // At the next write after the program opens the case's file in the sessions folder.
    atFile,
    // Inside the first write of the gate file of the track the import makes.
    inNewGateFile,
    // Inside the replacement of the gate file the user's track has, by Beacon > "Import
    // track...", once the drive is read in.
    inUserGateFile,
    // Inside the replacement of the names file by the first start's answer (the names offered
    // were written before the question came).
    inNamesFile,
};

struct KillCase_S
{
    const char* name;
    End_E end;
    // The moment's file in the sessions folder (atFile).
    const char* file = nullptr;
    // The file is made beside its place and renamed in (an analysis): the moment is the open of
    // the file that replaces it.
    bool replaced = false;
};

void PrintTo(const KillCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const KillCase_S kKills[] = {
    // Phase 1: the first session's point file is made (its row is in, its points not yet).
    {"first point file", End_E::atFile, "sess_1.db"},
    // Phase 1 half way: four sessions stored, none set up.
    {"fifth point file", End_E::atFile, "sess_5.db"},
    // Phase 2: the first session's new track gets its gate file, cut after its first bytes.
    {"inside the gate file's write", End_E::inNewGateFile},
    // Phase 2: the first analysis is written, the others wait for their track and laps.
    {"second analysis", End_E::atFile, "sana_2.db", true},
    // Phase 2 near its end.
    {"last analysis", End_E::atFile, "sana_8.db", true},
    // A file the user has, replaced whole or not at all.
    {"inside the replacement of the user's gate file", End_E::inUserGateFile},
    {"inside the replacement of the names file", End_E::inNamesFile},
};

// The program's end at a cut write: by the file-size signal, the cut file given its first bytes.
void expectEndedAtTheCut(CProgram& program, const testenv::CWriteCut& cut, const CUserHome& home)
{
    int signal = 0;
    ASSERT_TRUE(program.waitKilled(&signal));
    EXPECT_EQ(signal, SIGXFSZ) << "the program did not end at the cut\n" << home.logUtf8();
    EXPECT_EQ(cut.cutSize(), kCutBytes) << cut.cutPath() << " did not get its first bytes";
}
} // namespace

class InterruptedImportTest : public testing::TestWithParam<KillCase_S>
{
protected:
    void SetUp() override { LAPMIRA_NEEDS_KERNEL_HELD_KILLS(); }
};

TEST_P(InterruptedImportTest, KilledDuringADriveImportLeavesWholeSessionsOrNoneAndTheDriveReadsInWhole)
{
    const KillCase_S& c = GetParam();
    CDeadline deadline;
    CUserHome home;
    // The folder the program keeps its gate files in, made ahead so the kernel can watch it.
    fs::create_directories(home.gateFolder());
    CDrive drive;
    Replaced_M replaced;
    {
        CProgram program(home, deadline, drive.mounted());
        if (c.end == End_E::inNamesFile)
        {
            // The sessions folder is there once the question comes.
            std::optional<testenv::CWriteCut> cut;
            const std::string names = home.categoryNamesFile();
            ASSERT_TRUE(program.waitReady("Track days", [&] {
                const std::string offered = testenv::readAll(names);
                replaced[names] = {offered, withFirstName(offered, "Track days")};
                cut.emplace(home.sessionsDir(), kCutBytes);
                cut->armReplacementOf(program.pid(), fs::path(names).filename().string());
            })) << home.logUtf8();
            std::string why;
            ASSERT_TRUE(cut && cut->ready(&why)) << why;
            ASSERT_TRUE(cut->waitOpened(deadline)) << home.logUtf8();
            expectEndedAtTheCut(program, *cut, home);
        }
        else
        {
            replaced = firstStart(program, home);
            if (HasFailure())
                return;
        }
        if (c.end == End_E::atFile)
        {
            // Held at its open of the moment's file until its file-size limit is 0: its next
            // write, into any file, ends it there, before the import could go further.
            testenv::CWriteCut cut(home.sessionsDir(), 0);
            std::string why;
            ASSERT_TRUE(cut.ready(&why)) << why;
            if (c.replaced)
                cut.armReplacementOf(program.pid(), c.file);
            else
                cut.arm(program.pid(), c.file);
            ASSERT_TRUE(startReading(program)) << home.logUtf8();
            ASSERT_TRUE(cut.waitOpened(deadline)) << home.logUtf8();
            int signal = 0;
            ASSERT_TRUE(program.waitKilled(&signal));
            EXPECT_EQ(signal, SIGXFSZ) << "the program did not end at its next write";
        }
        else if (c.end == End_E::inNewGateFile)
        {
            testenv::CWriteCut cut(home.gateFolder(), kCutBytes);
            std::string why;
            ASSERT_TRUE(cut.ready(&why)) << why;
            ASSERT_TRUE(startReading(program, [&] { cut.arm(program.pid()); })) << home.logUtf8();
            ASSERT_TRUE(cut.waitOpened(deadline)) << home.logUtf8();
            expectEndedAtTheCut(program, cut, home);
        }
        else if (c.end == End_E::inUserGateFile)
        {
            ASSERT_TRUE(startReading(program)) << home.logUtf8();
            ASSERT_TRUE(program.answerMessagesUntil(
                {}, [&] { return allRunsWhole(home); }, "every run stored whole"));
            const std::vector<std::string> gateFiles = trackGateFiles(home);
            ASSERT_EQ(gateFiles.size(), 1u);
            // The track file the user imports: the track's gates without its last one.
            const std::string before = testenv::readAll(gateFiles[0]);
            const std::wstring text = gateText(before);
            const size_t lastLine = text.rfind(L"\r\n", text.size() - 3);
            ASSERT_NE(lastLine, std::wstring::npos) << before;
            const std::string after = plat::wideToUtf8(text.substr(0, lastLine + 2));
            const std::string chosen = testenv::makeTempDir("stick") + "/two gates.bcns";
            testenv::writeFile(chosen, after);
            replaced[gateFiles[0]] = {before, after};
            testenv::CWriteCut cut(home.gateFolder(), kCutBytes);
            std::string why;
            ASSERT_TRUE(cut.ready(&why)) << why;
            // Beacon's first item: "Import track..." for the session shown. The cut is armed as the
            // file is chosen, so that it is the import's replacement that it cuts.
            ASSERT_TRUE(program.chooseFileByKeys(
                {"alt+b", "Return"}, chosen,
                [&] { cut.armReplacementOf(program.pid(), fs::path(gateFiles[0]).filename().string()); }))
                << "cut: " << cut.cutPath() << "\n"
                << home.logUtf8();
            ASSERT_TRUE(cut.waitOpened(deadline)) << home.logUtf8();
            expectEndedAtTheCut(program, cut, home);
        }
    }
    if (HasFatalFailure())
        return;
    const size_t listed = home.sessions().size();
    const int marked = home.unfinished();

    CProgram again(home, deadline, drive.mounted());
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    if (marked > 0)
    {
        // The start says which sessions of the interrupted import it removed.
        ASSERT_TRUE(
            again.answerMessage("These sessions of that import were not finished and have been removed: "))
            << home.logUtf8();
    }
    expectNoHalfSession(home);
    expectReplacedFilesWhole(home, replaced);
    EXPECT_EQ(home.sessions().size(), listed - static_cast<size_t>(marked))
        << "the start removed other sessions than the unfinished ones";

    readAllAgain(again, home);
    expectReplacedFilesWhole(home, replaced);
    EXPECT_FALSE(trackGateFiles(home).empty()) << "the drive's track was never made";
    EXPECT_EQ(again.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedImportTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The workspace's disk fills half way through the import: the import stops with a message that
// names the session and the full disk, and keeps no half session; with room again the drive
// reads in whole.
TEST(InterruptedImport, AWorkspaceThatFillsUpStopsTheImportWithAMessageAndKeepsNoHalfSession)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    CDeadline deadline;
    CUserHome home;
    // Room for the session list and a few sessions, not for eight.
    fs::create_directories(home.sessionsDir());
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", 0, "size=2m"), 0);
    const testenv::ScopedUnmount unmount(home.sessionsDir());
    CDrive drive;

    CProgram program(home, deadline, drive.mounted());
    const Replaced_M names = firstStart(program, home);
    if (HasFailure())
        return;
    ASSERT_TRUE(startReading(program)) << home.logUtf8();
    ASSERT_TRUE(program.answerMessage("could not be stored: the disk that holds the workspace is full"))
        << home.logUtf8();
    ASSERT_TRUE(program.answerMessagesUntil(
        {}, [&] { return !home.readLogCopyLeft(); }, "the import's end"));
    expectNoHalfSession(home);
    expectReplacedFilesWhole(home, names);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns));

    // Space is freed: the runs that did not fit are no duplicates, and come in whole.
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", MS_REMOUNT, "size=256m"), 0);
    readAllAgain(program, home);
    expectReplacedFilesWhole(home, names);
    EXPECT_EQ(program.stop(), 0);
}
