// A workspace that fails the user, met the user's way: a gate save on page 4 whose write is cut
// short after its first bytes (as a full disk cuts it), a session list damaged between two runs
// of the program (cut in half, or junk at its start), and a workspace that cannot be written
// (mounted read-only) at the program's next start. The old gate file stays whole and the failure
// is said; a damaged list is met with the choice of a new list beside it or quitting, and kept
// byte for byte; a workspace that cannot be written is said at start, and a drive import says
// why it failed. The runs before and after the damage are the real program's own (its end, then
// its start again on the same home), driven by keys.

#include "MainFrame.h"

#include "DlgBeacon.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"

#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/KilledProgram.h"
#include "support/ScopedMount.h"
#include "support/TestEnv.h"
#include "support/TrackPackageFile.h"
#include "support/ui/LangText.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class DamagedWorkspacePath : public testenv::DrivePathFixture
{
protected:
    // Two runs of the loop track read from the drive into the workspace.
    void importTwoRuns()
    {
        m_drive = std::make_unique<testenv::LoopTrackDrive>();
        ASSERT_TRUE(createFrame());
        m_drive->importInto(*m_pFrame);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
        // The drive is taken out again, so a later one is one the user plugs in.
        m_drive->offer(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                       std::chrono::seconds(10)));
    }

    std::unique_ptr<testenv::LoopTrackDrive> m_drive;
};

// The sessions list file of a home's workspace, and the damaged lists kept beside it.
std::string listFile(const CUserHome& home)
{
    return home.sessionsDir() + "/sessionList.db";
}

std::vector<std::string> keptLists(const CUserHome& home)
{
    std::vector<std::string> kept;
    for (const std::string& name : testenv::namesIn(home.sessionsDir()))
    {
        if (name.rfind("sessionList.damaged-", 0) == 0 && name.size() > 3 &&
            name.compare(name.size() - 3, 3, ".db") == 0)
            kept.push_back(home.sessionsDir() + "/" + name);
    }
    return kept;
}

// A ride of twelve points, a second apart, in an old track package outside the program's folders.
constexpr int32_t kRideStart = 1683878400;

std::string writeRidePackage()
{
    testenv::PackageTrack ride{"Ride", {}, ""};
    for (int i = 0; i < 12; ++i)
        ride.points.push_back(
            {48.001 + i * 0.0002, 11.002 + i * 0.0003, 500.0 + i, kRideStart + i, 40.0 + i});
    const std::string package = testenv::makeTempDir("stick") + "/ride.lqz";
    testenv::writeTrackPackage(package, {ride}, "Kim", "LT-1");
    return package;
}

// File > "Import sessions...": the package's path typed into the open dialog, the first racing
// type of the type question chosen with the keyboard and confirmed; done once the list holds
// `sessions` rows.
testing::AssertionResult importRide(const CProgram& program, const CUserHome& home,
                                    const std::string& package, const CDeadline& deadline, size_t sessions)
{
    if (auto chosen = program.chooseFileByKeys({"alt+f", "Down", "Return"}, package); !chosen)
        return chosen;
    std::string question;
    if (auto asked = program.waitWindow("^Racing Type Setting$", &question); !asked)
        return asked;
    if (auto answered = program.pressInto(question, {"Down", "Tab", "space"}); !answered)
        return answered;
    return deadline.until([&] { return home.sessions().size() == sessions; },
                          std::to_string(sessions) + " session(s) listed");
}

// The program's start meets the damaged list with its question (a box before the main window):
// answered by its button's key, "n" for No, "y" for Yes.
testing::AssertionResult answerStartQuestion(const CProgram& program, const CUserHome& home,
                                             const CDeadline& deadline, const std::string& key)
{
    std::string box;
    bool cameUp = false;
    if (auto asked = deadline.until(
            [&] {
                box = program.window(CProgram::kMessageTitle);
                // The log is this start's once its main window is up.
                cameUp = box.empty() && !program.window(CProgram::kMainTitle).empty() &&
                         home.log().find(L"[InitInstance] -----") != std::wstring::npos;
                return !box.empty() || cameUp;
            },
            "the start's question about the damaged list");
        !asked)
        return asked;
    if (cameUp)
        return testing::AssertionFailure() << "the program came up without asking about the damaged list";
    std::string text;
    if (auto read = program.messageText(box, &text); !read)
        return read;
    if (text.find("Choose Yes to start a new, empty session list") == std::string::npos)
        return testing::AssertionFailure()
               << "the start's box is not the damaged list's question: \"" << text << "\"";
    if (auto answered = program.pressInto(box, {"alt+" + key}); !answered)
        return answered;
    if (auto closed = program.waitNoWindow(CProgram::kMessageTitle); !closed)
        return closed;
    return program.shownBoxesWere({"Choose Yes to start a new, empty session list"}, "at the start");
}

struct Damage_S
{
    const char* name;
    std::function<void(std::string&)> apply;
    // The answer to the start's question: "y" for Yes (a new list), "n" for No (quit).
    const char* answer;
};

void PrintTo(const Damage_S& d, std::ostream* out)
{
    *out << d.name;
}

// Each damage is met by the question; each answer is followed to its end once.
const Damage_S kDamages[] = {
    {"cut in half, quit", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, "n"},
    {"junk at its start, new list", [](std::string& bytes) { bytes.replace(0, 64, std::string(64, '#')); },
     "y"},
};
} // namespace

// Page 4: a split drawn while the gate file's write fails after its first bytes. The user is
// told the change was not saved and why; the gate file is the old one byte for byte, nothing is
// left beside it, and the page shows the track's three gates again.
TEST_F(DamagedWorkspacePath, AGateSaveCutShortKeepsTheOldGateFileAndSaysSo)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track));
    const std::string gateFile =
        plat::wideToUtf8(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                           CTrackMapDb::getInstance(), CSessListDb::getInstance())
                             .bcnsPathOf(track.id)
                             .str());
    const std::string before = testenv::readAll(gateFile);
    ASSERT_GT(before.size(), 100u);
    const std::vector<std::string> folderBefore =
        testenv::namesIn(std::filesystem::path(gateFile).parent_path());

    std::optional<testenv::FileSizeLimit> diskFull;
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2453), wxID_OK);
        const Beacon_S drawn =
            m_drive->track().gate(3, m_drive->straight(3) + 110, testenv::LoopTrackDrive::kWidth);
        diskFull.emplace(16);
        testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_SPLIT, drawn.lat, drawn.lon,
                                      drawn.heading, testenv::LoopTrackDrive::kWidth);
        // The disk has room again by the time the user goes on.
        diskFull.reset();
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(testenv::langText(2452)), wxString::npos) << script.messages()[0];
    }
    EXPECT_EQ(testenv::readAll(gateFile), before);
    EXPECT_EQ(testenv::namesIn(std::filesystem::path(gateFile).parent_path()), folderBefore);
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(testenv::pumpUntil([&] {
        page->trace()->Refresh();
        page->trace()->Update();
        return page->trace()->core().gates().size() == 3;
    })) << "the page shows what the file holds";
}

class DamagedSessionList : public testing::TestWithParam<Damage_S>
{
};

// The session list damaged between two runs of the program. Its next start asks before its main
// window is up: No quits with the file untouched and nothing kept beside it; Yes keeps the
// damaged file beside a new, empty list, and a ride imported then lands in the new list under an
// id of its own.
TEST_P(DamagedSessionList, IsMetAtTheNextStartKeptByteForByteAndNeverShownAsEmpty)
{
    const Damage_S& damage = GetParam();
    CDeadline deadline;
    CUserHome home;
    const std::string package = writeRidePackage();
    {
        CProgram program(home, deadline);
        ASSERT_TRUE(program.waitReady()) << home.logUtf8();
        ASSERT_TRUE(importRide(program, home, package, deadline, 1)) << home.logUtf8();
        ASSERT_EQ(program.stop(), 0) << home.logUtf8();
    }
    const std::vector<testenv::Stored_S> before = home.sessions();
    ASSERT_EQ(before.size(), 1u);
    const std::string pointFile = home.sessionsDir() + "/sess_" + std::to_string(before[0].id) + ".db";
    const std::string points = testenv::readAll(pointFile);
    std::string damaged = testenv::readAll(listFile(home));
    ASSERT_GT(damaged.size(), 8192u);
    damage.apply(damaged);
    testenv::writeFile(listFile(home), damaged);

    CProgram program(home, deadline);
    ASSERT_TRUE(answerStartQuestion(program, home, deadline, damage.answer)) << home.logUtf8();
    if (std::string(damage.answer) == "n")
    {
        // The program ends by itself; the file is as it was, and nothing is kept beside it.
        EXPECT_NE(program.waitEnd(), -1) << "the program did not quit";
        EXPECT_EQ(testenv::readAll(listFile(home)), damaged);
        EXPECT_EQ(keptLists(home), std::vector<std::string>{});
        EXPECT_NE(home.log().find(L"the session list cannot be read: quit"), std::wstring::npos)
            << home.logUtf8();
        return;
    }
    // A new, empty list; the damaged one kept beside it byte for byte.
    ASSERT_TRUE(program.waitReady()) << home.logUtf8();
    const std::vector<std::string> kept = keptLists(home);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testenv::readAll(kept[0]), damaged);
    EXPECT_NE(home.log().find(L"kept as " + plat::utf8ToWide(kept[0])), std::wstring::npos) << home.logUtf8();
    EXPECT_EQ(home.sessions().size(), 0u);

    // The ride read in again is stored in the new list, under an id of its own.
    ASSERT_TRUE(importRide(program, home, package, deadline, 1)) << home.logUtf8();
    EXPECT_GT(home.sessions().at(0).id, before[0].id) << "a new session writes into a kept one's files";
    EXPECT_EQ(testenv::readAll(pointFile), points);
    EXPECT_EQ(testenv::readAll(kept[0]), damaged);
    EXPECT_EQ(program.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSessionList, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The workspace mounted read-only between two runs of the program (its own end, then its start
// again): the start says so and still lists the sessions; a drive import says why its logs could
// not be copied. Nothing is written into the workspace.
TEST(DamagedWorkspace, AReadOnlyWorkspaceIsSaidAtStartAndARefusedImportSaysWhy)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    CDeadline deadline;
    CUserHome home;
    testenv::LoopTrackDrive drive;
    const testenv::ProgramDrive_S mounted{drive.root()};
    const auto twoWhole = [&] {
        const std::vector<testenv::Stored_S> s = home.sessions();
        return s.size() == 2 && isWhole(s[0]) && isWhole(s[1]) && !home.readLogCopyLeft();
    };
    {
        CProgram program(home, deadline, mounted);
        ASSERT_TRUE(program.waitReady()) << home.logUtf8();
        ASSERT_TRUE(program.readDeviceByKeys("VX-5200RR")) << home.logUtf8();
        ASSERT_TRUE(program.answerMessagesUntil({}, twoWhole, "both runs stored whole"))
            << testing::PrintToString(home.sessions());
        ASSERT_EQ(program.stop(), 0) << home.logUtf8();
    }

    // The workspace folder bound over itself, read-only, for every program started from here.
    const std::string workspace = home.workspace();
    ASSERT_EQ(::mount(workspace.c_str(), workspace.c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    const testenv::ScopedUnmount unmount(workspace);
    ASSERT_EQ(::mount(nullptr, workspace.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const std::string list = testenv::readAll(listFile(home));

    CProgram program(home, deadline, mounted);
    // The start's message, then the main window with the sessions as they were.
    ASSERT_TRUE(program.answerMessage("Sessions cannot be imported, changed or removed until it can."))
        << home.logUtf8();
    ASSERT_TRUE(program.waitReady()) << home.logUtf8();
    EXPECT_TRUE(twoWhole()) << testing::PrintToString(home.sessions());

    // A drive import: the chooser says that the logs could not be copied, and why.
    ASSERT_TRUE(program.readDeviceByKeys("VX-5200RR")) << home.logUtf8();
    ASSERT_TRUE(program.waitWindow(CProgram::kMessageTitle)) << home.logUtf8();
    EXPECT_FALSE(program.window("^Lapmira - VX-5200RR$").empty()) << "the message is not the chooser's";
    ASSERT_TRUE(program.answerMessagesUntil(
        {"These log files could not be copied into the workspace"},
        [&] { return program.window("^Lapmira - VX-5200RR$").empty(); },
        "the chooser to close after its message"));
    EXPECT_TRUE(twoWhole()) << testing::PrintToString(home.sessions());
    EXPECT_EQ(testenv::readAll(listFile(home)), list) << "something was written into the workspace";
    EXPECT_EQ(program.stop(), 0);
}
