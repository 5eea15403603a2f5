// The menus by keys alone: the real program, started again on a workspace whose earlier run
// imported a lap timer's session (so the start shows it), opens File with Alt+F and goes on to
// "Import sessions..." by keys, with no click into the window first. The drive is bind-mounted in
// the program's own mount namespace (tests/support/KilledProgram.h): it needs root with
// CAP_SYS_ADMIN, and without it the test is skipped with the reason (failed under CI).

#include "support/KilledProgram.h"
#include "support/Process.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;

// The display's mapped override-redirect windows: the menus and pop-ups shown now.
std::vector<std::string> shownPopups()
{
    std::vector<std::string> popups;
    const auto tree = testenv::runProcess({"xwininfo", "-root", "-children"}, {}, std::chrono::seconds(10));
    std::istringstream lines(tree.output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, 2, "0x") != 0)
            continue;
        const std::string id = line.substr(at, line.find(' ', at) - at);
        const auto info = testenv::runProcess({"xwininfo", "-id", id}, {}, std::chrono::seconds(10));
        if (info.output.find("Map State: IsViewable") != std::string::npos &&
            info.output.find("Override Redirect State: yes") != std::string::npos)
            popups.push_back(id);
    }
    return popups;
}
} // namespace

TEST(MenuKeys, AStartThatShowsAStoredSessionOpensFileByAltFWithNoClick)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    CDeadline deadline;
    CUserHome home;
    testenv::LapTimerDrive drive;
    drive.writeConfig();
    drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
    {
        // The earlier run: the drive's session read in, then the program closed.
        CProgram first(home, deadline, {drive.root()});
        ASSERT_TRUE(first.waitReady()) << home.logUtf8();
        ASSERT_TRUE(first.readDeviceByKeys("VX-5200RR")) << home.logUtf8();
        ASSERT_TRUE(first.answerMessagesUntil(
            {}, [&] { return home.sessions().size() == 1 && home.unfinished() == 0; }, "the session stored"))
            << home.logUtf8();
        ASSERT_EQ(first.stop(), 0);
    }

    CProgram again(home, deadline);
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    // The window has the keyboard, as a desktop gives it to a new window; the mouse is not used.
    ASSERT_TRUE(again.focus(again.mainWindow()));
    ASSERT_TRUE(deadline.until([] { return shownPopups().empty(); }, "no pop-up before the keys"));
    again.press({"alt+f"});
    EXPECT_TRUE(deadline.until([] { return !shownPopups().empty(); }, "the File menu after Alt+F",
                               std::chrono::seconds(10)))
        << again.windowTitles();
    // Its second item, "Import sessions...", by keys: its open dialog is the program's other window.
    again.press({"Down", "Return"});
    EXPECT_TRUE(deadline.until([&] { return again.windows().size() >= 2; }, "the open dialog",
                               std::chrono::seconds(10)))
        << again.windowTitles();
    again.press({"Escape"});
    EXPECT_EQ(again.stop(), 0);
}
