// The real program under the test's X server, driven from outside with xdotool.

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The program's debug log in a HOME of its own, as text.
std::wstring debugLog(const std::string& home)
{
    const std::string bytes = testenv::readAll(home + "/Documents/Lapmira/racing_debug.log");
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

size_t countOf(const std::wstring& text, const std::wstring& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
} // namespace

TEST(MainFrameProgram, HotKeysReachTheScreenCaptureCommandsOnce)
{
    const std::string home = testenv::makeTempDir("program");
    std::filesystem::create_directories(home + "/Documents/Lapmira");
    const int pid = testenv::startProcess({"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                           "XDG_DATA_HOME=" + home + "/.local/share", kProgram});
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
            auto r = testenv::runProcess({"xdotool", "search", "--onlyvisible", "--name",
                                          "^Kelvra - Lapmira Version 3\\.99\\.830 \\(.*\\)$"});
            window = r.exitCode == 0 ? firstLine(r.output) : std::string();
            return !window.empty();
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(shown) << "no main window with the workspace in its title";

    testenv::runProcess({"xdotool", "windowfocus", "--sync", window});
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", "ctrl+p"});
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", "ctrl+shift+p"});
    const std::wstring inverse = L"[CMainFrame::OnScreenCaptureInverse]";
    EXPECT_TRUE(testenv::pollUntil([&] { return debugLog(home).find(inverse) != std::wstring::npos; },
                                   std::chrono::seconds(10)));

    kill(pid, SIGTERM);
    EXPECT_EQ(testenv::waitProcess(pid, 15000), 0);
    stop.pid = 0;
    const std::wstring log = debugLog(home);
    EXPECT_EQ(countOf(log, L"[CMainFrame::OnScreenCapture]"), 1u) << plat::wideToUtf8(log);
    EXPECT_EQ(countOf(log, inverse), 1u);
}
