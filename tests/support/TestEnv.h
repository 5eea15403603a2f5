#pragma once
// Every test program runs with a fresh temporary HOME and XDG folders, set before any
// singleton is touched, so no test reads or writes the real user's files.

#include <string>

namespace testenv
{
// Creates the temp HOME and points HOME, XDG_* and TMPDIR into it.
void setUpTempHome();
// Removes it again (at the end of the program).
void tearDownTempHome();
const std::string& tempHome();

// A fresh empty folder below the temp HOME.
std::string makeTempDir(const std::string& prefix = "t");
}
