/*
 * Runs the built program as a separate process and judges it from outside, by window title, exit
 * code and output.
 */
#include "MainFrame.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// The whole title, which goes on with the workspace in brackets.
const char* const kTitlePattern = "^Kelvra - Lapmira Version 3.99.830 \\(.*\\)$";
} // namespace

TEST(Program, OpensItsMainWindowAndEndsCleanlyWhenAskedTo)
{
    int pid = testenv::startProcess({kProgram});
    // Stops here because kill() with 0 or a negative pid would signal whole process groups, the
    // test's own included.
    ASSERT_GT(pid, 0);
    const bool shown = testenv::pollUntil(
        [pid] { return !testenv::findProgramWindow(pid, kTitlePattern).empty(); }, std::chrono::seconds(60));
    // Not an assertion that returns: the process must still be signalled and waited for when no
    // window came.
    EXPECT_TRUE(shown) << "no window with the program's title appeared";
    kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 15000), 0);
}

TEST(Program, SaysSoAndFailsWithoutADisplay)
{
    // Both variables are named, as either X11 or Wayland could supply a display.
    auto r = testenv::runProcess({kProgram}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("needs a graphical display"), std::string::npos) << r.output;
}
