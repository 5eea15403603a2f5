// Compiled, never run: with FORMAT_CHECK_CASE set to one of the cases below the file must not
// compile (each case passes an argument that does not fit its conversion); without it, the
// same calls with fitting arguments must compile, so the failures come from the checks alone.
#include "Platform/FormatW.h"
#include "Platform/mfc/CString.h"

#include <string>

#ifndef FORMAT_CHECK_CASE
#define FORMAT_CHECK_CASE 0
#endif

void formatCheck(CString& out, const CString& name, const std::wstring& text, long long big, int n)
{
#if FORMAT_CHECK_CASE == 1
    out.Format(L"%s %d", name, 1.5); // a double for "%d"
#else
    out.Format(L"%s %f", name, 1.5);
#endif
#if FORMAT_CHECK_CASE == 2
    out.Format(L"%d", big); // 64 bits for a 32-bit conversion
#else
    out.Format(L"%I64d", big);
#endif
#if FORMAT_CHECK_CASE == 3
    out = plat::formatWide(L"<%s>", text).c_str(); // a string object instead of its characters
#else
    out = plat::formatWide(L"<%s>", text.c_str()).c_str();
#endif
#if FORMAT_CHECK_CASE == 4
    out.AppendFormat(L"%S", name.GetString()); // wide text for the narrow "%S"
#else
    out.AppendFormat(L"%s", name.GetString());
#endif
#if FORMAT_CHECK_CASE == 5
    out.Format(L"%d of %d", n); // one argument short
#else
    out.Format(L"%d of %d", n, n);
#endif
}
