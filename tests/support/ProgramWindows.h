#pragma once
// The windows of a program a test started, found on the test's display (read through Xlib, as
// the window manager sees them), focused, clicked and typed into through the server's test
// extension (XTest), as a user's hands reach them: the keys come from the server's keyboard.

#include <chrono>
#include <string>
#include <vector>

namespace testenv
{
// The visible window of the program `pid` whose title matches `title` (an xdotool regex), or
// empty. Only the program's own: the display can hold windows of other programs, a closed
// window of the test's own among them.
std::string findProgramWindow(int pid, const std::string& title);

// The program's visible windows whose title matches `title`, every one (with no title, all of
// them: a file dialog has no title to find it by), in stacking order, the topmost last.
std::vector<std::string> findProgramWindows(int pid, const std::string& title = {});
// The title `window` shows, empty once it has gone.
std::string windowTitle(const std::string& window);

// The open menu of the program `pid` (a popup window of its own), or empty: a menu holds the
// keyboard while it is open, so keys that choose an item go to it once it is there.
std::string findProgramMenu(int pid);

// Gives `window` the keyboard focus, as a click on it would (`activate`: raised first as well);
// false when it has not taken the focus within `bound`.
bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate = false);

// Keys as xdotool names them ("Return", "alt+f", "shift+Tab") pressed into whatever holds the
// keyboard (an open menu), one at a time, each once the program has taken the one before (told
// on `programWindow`, any window of it, by the window-readout module); false for a name the
// keyboard cannot press, or when the program did not take a key within `bound`.
bool pressKeys(const std::vector<std::string>& keys, const std::string& programWindow,
               std::chrono::milliseconds bound);
// A click of the first button at (x, y) inside `window`.
void clickInto(const std::string& window, int x, int y);

// Keys (named as above) pressed into `window`, one at a time as above, each only while the window
// holds the keyboard focus (given back to it within `bound` where it lost it): a key sent to a
// window that has just opened and not yet taken the keyboard would go elsewhere or nowhere. False
// when the window would not take the focus.
bool pressKeysInto(const std::string& window, const std::vector<std::string>& keys, std::chrono::milliseconds bound);
// Text typed into the focused field of `window`, a character at a time on the same terms.
bool typeTextInto(const std::string& window, const std::string& text, std::chrono::milliseconds bound);

// A property the window-readout module (tests/tools/window_readout.cpp), loaded into the program,
// put on its top-level `window`, in *value: what a message box says (LAPMIRA_TEST_TEXT), which
// control holds the keyboard (LAPMIRA_TEST_FOCUS). False while it is not there.
bool readWindowProperty(const std::string& window, const std::string& name, std::string* value);

// What the display's primary selection holds (the text last selected in a text field, as a
// middle click would paste it): empty when no one holds it. False when its holder did not hand
// it over within `bound`.
bool readPrimarySelection(std::string* text, std::chrono::milliseconds bound);
} // namespace testenv
