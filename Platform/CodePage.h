#pragma once
// Narrow text in the code pages the program's files use. The ANSI code page here is
// Windows-1252 (what the devices and the program's own files hold for Western text), converted by
// table, never through the C locale. The files made for other programs (exports) are written in
// the code page a system of the display language uses (ansiOfLanguage): Japanese (932) and
// Traditional Chinese (950) go through iconv.

#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

namespace codepage
{
constexpr UINT ansi = 1252;
constexpr UINT latin1 = 28591;
constexpr UINT ascii = 20127;
constexpr UINT utf8 = 65001;
constexpr UINT japanese = 932;
constexpr UINT traditionalChinese = 950;

// The ANSI code page of a system whose display language is `language` (a Windows language id):
// 932 for Japanese, 950 for Traditional Chinese, 1252 for the others this program speaks.
UINT ansiOfLanguage(WORD language);

// -1 (and the system-default 0) name the ANSI code page.
UINT resolve(UINT codePage);
bool isSupported(UINT codePage);

// Narrow to wide; false for a code page this system does not know.
bool toWide(std::string_view text, UINT codePage, std::wstring& out);
// Wide to narrow; a character the code page cannot show becomes `missing` (UTF-8 shows all).
// A byte sequence a double-byte code page does not hold reads as U+FFFD.
bool fromWide(std::wstring_view text, UINT codePage, char missing, std::string& out);
} // namespace codepage
