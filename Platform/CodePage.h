#pragma once
// Narrow text in the code pages the program's files use. The ANSI code page here is
// Windows-1252 (what the devices and Windows files hold for Western text), converted by
// table, never through the C locale.

#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

namespace codepage
{
constexpr UINT ansi = 1252;
constexpr UINT latin1 = 28591;
constexpr UINT ascii = 20127;
constexpr UINT utf8 = 65001;

// -1 (and the system-default 0) name the ANSI code page.
UINT resolve(UINT codePage);
bool isSupported(UINT codePage);

// Narrow to wide; false for a code page this system does not know.
bool toWide(std::string_view text, UINT codePage, std::wstring& out);
// Wide to narrow; a character the code page cannot show becomes `missing` (UTF-8 shows all).
bool fromWide(std::wstring_view text, UINT codePage, char missing, std::string& out);
} // namespace codepage
