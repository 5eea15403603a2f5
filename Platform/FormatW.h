#pragma once
// printf-style formatting of wide text as the program was written for: in a wide format
// "%s" and "%c" take wide arguments and "%S"/"%hs" narrow ones, and "%I64d" is a 64-bit
// integer. The C library reads "%s" in a wide format as narrow, so formats are translated
// to its spelling before printing.

#include <cstdarg>
#include <string>

namespace plat
{
// The format rewritten for the C library's wide printf family.
std::wstring translateWideFormat(const wchar_t* format);

std::wstring formatWideV(const wchar_t* format, va_list args);
std::wstring formatWide(const wchar_t* format, ...);
}
