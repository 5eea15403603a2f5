#pragma once
// What the About box shows and where the user manual lies: both come from the installation's
// branding key, which a plain installation does not have.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstdint>

extern const wchar_t* const kBundleKey;

struct AboutBoxText_S
{
    CString caption;   // "About"
    CString version;   // the program title with its version
    CString buildDate; // "Build Date: " and the compiler's date
    CString trackMap;  // "Trackmap: " and the catalogue's newest update, UTC
    CString okButton;
    // From the branding key; empty when it has none (the box then leaves them out).
    CString logoFile;
    CString companyName;
    CString companyUrl;
};

// The compiler's date ("Jan  2 2024") as the display language writes a date, with its month
// name ("2. Januar 2024", "2024年1月2日"); English, and a text that is no such date, as given.
CString buildDateInLanguage(const char* compilerDate, WORD language);

// `buildDate` as the compiler writes it ("Jan  2 2024"), shown in the display language;
// `trackMapUpdate` in seconds since 1970.
AboutBoxText_S makeAboutBoxText(const char* buildDate, int64_t trackMapUpdate);

// The manual of the display language from the current user's branding key; empty (and a log
// line) when the key cannot be opened.
CString getUsersManualPath();
// The manual in the program the desktop opens it with (through the GUI services), after its log
// line. An empty path opens nothing and says that no manual is installed: the key is missing or
// names no manual for the language.
// True when a program was started.
bool openUsersManual();
