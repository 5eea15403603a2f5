#include "support/ProgramWindows.h"

#include "support/Poll.h"
#include "support/Process.h"

namespace testenv
{
namespace
{
// xdotool prints one window id a line.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}
} // namespace

std::string findProgramWindow(int pid, const std::string& title)
{
    const auto r = runProcess(
        {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title});
    return r.exitCode == 0 ? firstLine(r.output) : std::string();
}

bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate)
{
    return pollUntil(
        [&] {
            if (activate)
                runProcess({"xdotool", "windowactivate", "--sync", window});
            runProcess({"xdotool", "windowfocus", "--sync", window});
            const auto r = runProcess({"xdotool", "getwindowfocus"});
            return r.exitCode == 0 && firstLine(r.output) == window;
        },
        bound);
}
} // namespace testenv
