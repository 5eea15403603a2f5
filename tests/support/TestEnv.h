#pragma once
// Every test program runs with a fresh temporary HOME and XDG folders, set before any
// singleton is touched, so no test reads or writes the real user's files.

#include <string>

namespace testenv
{
// Creates the temp HOME and points HOME, XDG_* and TMPDIR into it. The folder is removed
// again when the program exits through exit() or a return from main.
void setUpTempHome();
// Removes it at once (for exits that skip the exit handlers, such as _Exit); only the process
// that made it removes it, and only once.
void tearDownTempHome();
const std::string& tempHome();

// A fresh empty folder below the temp HOME.
std::string makeTempDir(const std::string& prefix = "t");
} // namespace testenv
