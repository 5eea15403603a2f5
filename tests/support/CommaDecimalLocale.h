#pragma once
// A locale whose decimal point is a comma, for tests that must give the same results
// whatever the user's locale. Generated once with localedef into the build folder when the
// system has none installed.

#include <string>

namespace testenv
{
// Switches the process (LC_ALL) to a comma-decimal locale; false, with the reason in
// `why`, when none can be had.
bool useCommaDecimalLocale(std::string& why);
// Back to the "C" locale.
void useCLocale();
} // namespace testenv
