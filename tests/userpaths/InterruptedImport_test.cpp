// An import cut short the hard way: the real program, started on a new home (its first start's
// question answered by keys), reads a lap timer's drive and is killed (SIGKILL) at the moments
// its import makes visible in the workspace, or ended inside the write of a file it replaces, or
// its workspace fills up half way. Started again, every session it shows is whole (points,
// track, laps) or absent, every file it replaces is the old one or the new one whole, and
// reading the drive again brings the absent sessions in whole.
//
// The drive is a folder bind-mounted under /mnt in a mount namespace of the program's own (the
// program finds removable drives in its mount table), the full disk a small tmpfs on the
// workspace's sessions folder, and the cut write is held by fanotify: all need root, and the
// tests skip without it.

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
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

// Why `bytes` are not a whole gate file of the drive track, or empty: one line of six
// comma-separated values per gate, each ended, as text (UTF-16LE after its mark, or the narrow
// text the device's gates are converted to).
std::string gateFileFault(const std::string& bytes)
{
    std::wstring text;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
    {
        if (bytes.size() % 2 != 0)
            return "UTF-16LE cut inside a character (" + std::to_string(bytes.size()) + " bytes)";
        text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    }
    else
        text = plat::utf8ToWide(bytes);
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

// Every file the path replaces whole is the old one or the new one whole, with no replacement's
// temporary file left beside it: the names file as the first start wrote it, each gate file
// absent (as before the import) or holding the drive track's gates.
void expectReplacedFilesWhole(const CUserHome& home, const std::string& names)
{
    EXPECT_EQ(testenv::readAll(home.categoryNamesFile()), names) << "the names file";
    for (const std::string& folder : {home.sessionsDir(), home.gateFolder()})
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".lmtmp"), std::string::npos) << "a replacement's temporary file left: " << entry.path();
            if (folder == home.gateFolder())
            {
                EXPECT_EQ(gateFileFault(testenv::readAll(entry.path())), "") << entry.path();
            }
        }
    }
}

// The first start on the home: its question answered; the names file it wrote, for the checks.
std::string firstStart(CProgram& program, const CUserHome& home)
{
    EXPECT_TRUE(program.waitReady()) << home.logUtf8();
    const std::string names = testenv::readAll(home.categoryNamesFile());
    EXPECT_FALSE(names.empty()) << "the first start's answer is not stored";
    return names;
}

// Reads the drive again in the running program: every run is then there, whole, once.
void readAllAgain(const CProgram& program, const CUserHome& home)
{
    ASSERT_TRUE(startReading(program)) << home.logUtf8();
    ASSERT_TRUE(program.answerMessagesUntil(
        [&] {
            const std::vector<Stored_S> s = home.sessions();
            return startsOf(s).size() == static_cast<size_t>(kRuns) && allWhole(s) && home.unfinished() == 0 &&
                   !home.readLogCopyLeft();
        },
        "every run stored whole"))
        << testing::PrintToString(home.sessions());
    expectNoHalfSession(home);
    EXPECT_EQ(home.sessions().size(), static_cast<size_t>(kRuns));
}

struct KillCase_S
{
    const char* name;
    // The file whose appearance in the sessions folder is the moment of the kill; none: the
    // program is ended inside its first write of a gate file.
    const char* file;
    // Whether the drive is read again after the restart. Where sessions were kept, the File
    // menu of the frame that shows them does not open for the test's keys yet; the unit tests
    // of the import read such a workspace again.
    bool readAgain;
};

void PrintTo(const KillCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const KillCase_S kKills[] = {
    // Phase 1: the first session's point file is made (its row is in, its points not yet).
    {"first point file", "sess_1.db", true},
    // Phase 1 half way: four sessions stored, none set up.
    {"fifth point file", "sess_5.db", true},
    // Phase 2: the first session's new track gets its gate file, cut after its first bytes.
    {"inside the gate file's write", nullptr, false},
    // Phase 2: the first analysis is written, the others wait for their track and laps.
    {"second analysis", "sana_2.db", false},
    // Phase 2 near its end.
    {"last analysis", "sana_8.db", false},
};
} // namespace

class InterruptedImportTest : public testing::TestWithParam<KillCase_S>
{
protected:
    void SetUp() override
    {
        if (!testenv::canMountNamespaces())
            GTEST_SKIP()
                << "the drive is mounted in a mount namespace of the program's own, which needs root";
    }
};

TEST_P(InterruptedImportTest, KilledDuringADriveImportLeavesWholeSessionsOrNoneAndTheDriveReadsInWhole)
{
    const KillCase_S& c = GetParam();
    CDeadline deadline;
    CUserHome home;
    // The folder the program keeps its gate files in, made ahead so the kernel can watch it.
    fs::create_directories(home.gateFolder());
    CDrive drive;
    std::string names;
    {
        CProgram program(home, deadline, drive.mounted());
        names = firstStart(program, home);
        if (HasFatalFailure() || HasFailure())
            return;
        if (c.file)
        {
            testenv::CCreationWatch watch(home.sessionsDir());
            ASSERT_TRUE(startReading(program)) << home.logUtf8();
            ASSERT_TRUE(watch.waitFor(c.file, deadline)) << home.logUtf8();
            program.kill9();
        }
        else
        {
            testenv::CWriteCut cut(home.gateFolder(), kCutBytes);
            std::string why;
            if (!cut.ready(&why))
                GTEST_SKIP() << why;
            ASSERT_TRUE(startReading(program, [&] { cut.arm(program.pid()); })) << home.logUtf8();
            ASSERT_TRUE(cut.waitOpened(deadline)) << home.logUtf8();
            int signal = 0;
            ASSERT_TRUE(program.waitKilled(&signal));
            EXPECT_EQ(signal, SIGXFSZ) << "the program did not end at the cut";
            EXPECT_EQ(cut.cutSize(), kCutBytes) << cut.cutPath() << " did not get its first bytes";
        }
    }

    CProgram again(home, deadline, drive.mounted());
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    expectNoHalfSession(home);
    expectReplacedFilesWhole(home, names);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns) + 1);
    if (c.readAgain)
    {
        readAllAgain(again, home);
        expectReplacedFilesWhole(home, names);
        EXPECT_FALSE(fs::is_empty(home.gateFolder())) << "the track's gate file was never written";
    }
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
    if (!testenv::canMountNamespaces())
        GTEST_SKIP() << "the small file system and the drive need root to be mounted";
    CDeadline deadline;
    CUserHome home;
    // Room for the session list and a few sessions, not for eight.
    fs::create_directories(home.sessionsDir());
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", 0, "size=2m"), 0);
    struct Unmount
    {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{home.sessionsDir()};
    CDrive drive;

    CProgram program(home, deadline, drive.mounted());
    const std::string names = firstStart(program, home);
    if (HasFailure())
        return;
    ASSERT_TRUE(startReading(program)) << home.logUtf8();
    // The message is shown (and, as every message of the import, noted in the debug log).
    ASSERT_TRUE(program.waitWindow(CProgram::kMessageTitle)) << home.logUtf8();
    const std::wstring log = home.log();
    EXPECT_NE(log.find(L"could not be stored: the disk that holds the workspace is full"), std::wstring::npos)
        << plat::wideToUtf8(log);
    ASSERT_TRUE(program.answerMessagesUntil([&] { return !home.readLogCopyLeft(); }, "the import's end"));
    expectNoHalfSession(home);
    expectReplacedFilesWhole(home, names);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns));

    // Space is freed: the runs that did not fit are no duplicates, and come in whole.
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", MS_REMOUNT, "size=256m"), 0);
    readAllAgain(program, home);
    expectReplacedFilesWhole(home, names);
    EXPECT_EQ(program.stop(), 0);
}
