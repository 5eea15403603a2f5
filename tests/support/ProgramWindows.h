#pragma once
// The windows of a program a test started, found and focused through xdotool on the test's
// display, as a user would reach them.

#include <chrono>
#include <string>

namespace testenv
{
// The visible window of the program `pid` whose title matches `title` (an xdotool regex), or
// empty. Only the program's own: the display can hold windows of other programs, a closed
// window of the test's own among them.
std::string findProgramWindow(int pid, const std::string& title);

// Gives `window` the keyboard focus, as a click on it would (`activate`: raised first as well);
// false when it has not taken the focus within `bound`.
bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate = false);
} // namespace testenv
