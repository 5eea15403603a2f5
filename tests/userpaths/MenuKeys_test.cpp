// The menus by keys alone: the real program, started again on a workspace whose earlier run
// imported a lap timer's session (so the start shows it), opens File with Alt+F and goes on to
// "Import sessions..." by keys, with no click into the window first. The earlier run's import
// leaves the keyboard in the window. The drive is bind-mounted in
// the program's own mount namespace (tests/support/KilledProgram.h): it needs root with
// CAP_SYS_ADMIN, and without it the test is skipped with the reason (failed under CI).

#include "support/KilledProgram.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;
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
        // The window was held for the import: the keyboard is back in it.
        EXPECT_TRUE(first.keyboardIn(first.mainWindow())) << home.logUtf8();
        // And it goes on from there as it did before the import.
        EXPECT_TRUE(first.tabMovesOn(first.mainWindow())) << home.logUtf8();
        ASSERT_EQ(first.stop(), 0);
    }

    CProgram again(home, deadline);
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();
    // The window has the keyboard, as a desktop gives it to a new window; the mouse is not used.
    ASSERT_TRUE(again.focus(again.mainWindow()));
    // The program's own menus only: the display is shared with other tests' programs.
    ASSERT_TRUE(deadline.until([&] { return again.menu().empty(); }, "no menu before the keys"));
    again.press({"alt+f"});
    EXPECT_TRUE(deadline.until([&] { return !again.menu().empty(); }, "the File menu after Alt+F",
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
