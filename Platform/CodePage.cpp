#include "Platform/CodePage.h"

#include "Platform/Utf.h"

namespace
{
// Windows-1252 at 0x80-0x9F; its five unassigned bytes map to the C1 controls of the same
// value, as Windows converts them.
const wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int cp1252Byte(wchar_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
    {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}
} // namespace

namespace codepage
{
UINT resolve(UINT codePage)
{
    return (codePage == static_cast<UINT>(-1) || codePage == 0) ? ansi : codePage;
}

bool isSupported(UINT codePage)
{
    const UINT cp = resolve(codePage);
    return cp == ansi || cp == latin1 || cp == ascii || cp == utf8;
}

bool toWide(std::string_view text, UINT codePage, std::wstring& out)
{
    const UINT cp = resolve(codePage);
    if (cp == utf8)
    {
        out = plat::utf8ToWide(text);
        return true;
    }
    if (!isSupported(cp))
        return false;
    out.clear();
    out.reserve(text.size());
    for (unsigned char b : text)
    {
        if (b < 0x80 || cp == latin1)
            out += static_cast<wchar_t>(b);
        else if (cp == ascii)
            out += static_cast<wchar_t>(b & 0x7F);
        else
            out += b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<wchar_t>(b);
    }
    return true;
}

bool fromWide(std::wstring_view text, UINT codePage, char missing, std::string& out)
{
    const UINT cp = resolve(codePage);
    if (cp == utf8)
    {
        out = plat::wideToUtf8(text);
        return true;
    }
    if (!isSupported(cp))
        return false;
    out.clear();
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        int b;
        if (cp == latin1)
            b = (c >= 0 && c <= 0xFF) ? static_cast<int>(c) : -1;
        else if (cp == ascii)
            b = (c >= 0 && c < 0x80) ? static_cast<int>(c) : -1;
        else
            b = cp1252Byte(c);
        out += b < 0 ? missing : static_cast<char>(b);
    }
    return true;
}
} // namespace codepage
