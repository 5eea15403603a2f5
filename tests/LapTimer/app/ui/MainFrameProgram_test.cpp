// The real program under the test's X server, driven from outside with xdotool.

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";

// The program's debug log in a HOME of its own, as text.
std::wstring debugLog(const std::string& home)
{
    const std::string bytes = testenv::readAll(home + "/Documents/Lapmira/racing_debug.log");
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

// Each capture command writes one picture into the workspace; a key reaching its command twice
// (menu hint plus accelerator) would leave three or four.
size_t capturesIn(const std::string& workspace)
{
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(workspace, ec))
        if (entry.path().extension() == ".bmp")
            ++n;
    return n;
}
} // namespace

TEST(MainFrameProgram, HotKeysReachTheScreenCaptureCommandsOnce)
{
    const std::string home = testenv::makeTempDir("program");
    std::filesystem::create_directories(home + "/Documents/Lapmira");
    // A workspace of an earlier run with its category names set: no legacy conversion (which
    // restarts the program) and no question for the names, so no window of the start-up's own
    // can take the keys.
    const std::string workspace = home + "/Documents/Lapmira_Workspace";
    std::filesystem::create_directories(workspace + "/sessions");
    testenv::writeFile(workspace + "/sessions/category_name.txt", "Analysis,A,B,C,D,");
    // The program opens each capture with the desktop's viewer: a silent one here.
    const std::string bin = home + "/bin";
    std::filesystem::create_directories(bin);
    testenv::writeFile(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const int pid = testenv::startProcess({"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                           "XDG_DATA_HOME=" + home + "/.local/share",
                                           "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), kProgram});
    ASSERT_GT(pid, 0);
    // Ends the program also when the test stops early.
    struct Stop
    {
        int pid;
        ~Stop()
        {
            if (pid > 0)
                kill(pid, SIGKILL), testenv::waitProcess(pid, 5000);
        }
    } stop{pid};
    std::string window;
    const bool shown = testenv::pollUntil(
        [&] {
            window = testenv::findProgramWindow(pid, "^Kelvra - Lapmira Version 3\\.99\\.830 \\(.*\\)$");
            return !window.empty();
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(shown) << "no main window with the workspace in its title";
    // The window shows before the start has ended, and the start still opens and closes windows
    // of its own that would take the keys.
    ASSERT_TRUE(
        testenv::pollUntil([&] { return debugLog(home).find(L"[InitInstance] -----") != std::wstring::npos; },
                           std::chrono::seconds(60)))
        << plat::wideToUtf8(debugLog(home));

    // The keys go out only once the main window holds the input focus, so they land there and
    // nowhere else.
    const bool focused = testenv::focusWindow(window, std::chrono::seconds(60));
    ASSERT_TRUE(focused) << "the main window never took the focus";
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", "ctrl+p"});
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", "ctrl+shift+p"});
    // Waits for the pictures, however slow a loaded machine makes them; the bound only ends a
    // test that would otherwise hang.
    EXPECT_TRUE(testenv::pollUntil([&] { return capturesIn(workspace) >= 2; }, std::chrono::seconds(120)))
        << plat::wideToUtf8(debugLog(home));
    // Room for a doubled command to show itself.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 15000), 0);
    stop.pid = 0;
    EXPECT_EQ(capturesIn(workspace), 2u) << plat::wideToUtf8(debugLog(home));
}
