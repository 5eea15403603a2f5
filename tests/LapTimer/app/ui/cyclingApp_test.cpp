#include "MainFrame.h"
#include "support/Poll.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// The title goes on with the workspace in brackets.
const char* const kTitlePattern = "Kelvra - Lapmira Version 3.99.830 \\(.*\\)";

// The ids of the windows whose title is exactly `title` (xdotool prints one a line).
std::string findWindow(const std::string& title)
{
    auto r = testenv::runProcess({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return r.exitCode == 0 ? r.output : std::string();
}
} // namespace

TEST(Program, OpensItsMainWindowAndEndsCleanlyWhenAskedTo)
{
    int pid = testenv::startProcess({kProgram});
    ASSERT_GT(pid, 0);
    const bool shown =
        testenv::pollUntil([] { return !findWindow(kTitlePattern).empty(); }, std::chrono::seconds(60));
    EXPECT_TRUE(shown) << "no window with the program's title appeared";
    kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 15000), 0);
}

TEST(Program, SaysSoAndFailsWithoutADisplay)
{
    auto r = testenv::runProcess({kProgram}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("needs a graphical display"), std::string::npos) << r.output;
}
