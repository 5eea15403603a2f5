/*
 * Converts narrow text to wide and back by one of three routes, picked from the resolved code
 * page. UTF-8 goes to the Utf helpers, 932 and 950 go through iconv, and Windows-1252, Latin-1 and
 * ASCII are mapped one byte to one character in a loop. toWide and fromWide test the routes in
 * that order, so their loops meet just the three single-byte pages. When either returns false, out
 * is left as it was. No conversion state is kept between calls.
 */
#include "Platform/CodePage.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <iconv.h>

namespace
{
// Windows-1252 at 0x80-0x9F; its five unassigned bytes map to the C1 controls of the same
// value, as Windows converts them.
const wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Inverse of the table: the position found gives the byte, so U+2122 at index 25 becomes 0x99. -1
// means that the page has no such character, as for U+0080.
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
// Null also tells the callers that the page is not one of the double-byte ones.
const char* iconvName(UINT codePage)
{
    switch (codePage)
    {
    case codepage::japanese:
        return "CP932";
    case codepage::traditionalChinese:
        return "CP950";
    default:
        return nullptr;
    }
}

// One conversion descriptor per call: iconv keeps shift state in it, so none is shared between
// threads.
class CIconv
{
public:
    CIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CIconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts [in, in + inBytes) onto out until the input ends or a unit cannot be converted;
    // false with errno set at such a unit (in then points at it).
    bool run(char*& in, size_t& inBytes, std::string& out)
    {
        char buf[4096];
        while (inBytes > 0)
        {
            char* to = buf;
            size_t room = sizeof buf;
            const size_t r = iconv(m_cd, &in, &inBytes, &to, &room);
            out.append(buf, static_cast<size_t>(to - buf));
            // E2BIG just means that buf is full: in and inBytes have moved past what was
            // converted, so the loop goes on with an emptied buffer.
            if (r == static_cast<size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

bool doubleByteToWide(std::string_view text, const char* name, std::wstring& out)
{
    CIconv cd("WCHAR_T", name);
    if (!cd.ok())
        return false;
    std::string bytes(text);
    char* in = bytes.data();
    size_t left = bytes.size();
    std::string wide;
    while (!cd.run(in, left, wide))
    {
        // A byte no character of the code page starts with, or a cut last character.
        const wchar_t replacement = 0xFFFD;
        wide.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
        // Skips one byte, not two, so the byte after a bad lead byte is read again as the start of
        // a character.
        ++in;
        --left;
    }
    out.assign(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / sizeof(wchar_t));
    return true;
}

bool wideToDoubleByte(std::wstring_view text, const char* name, char missing, std::string& out)
{
    CIconv cd(name, "WCHAR_T");
    if (!cd.ok())
        return false;
    std::wstring wide(text);
    char* in = reinterpret_cast<char*>(wide.data());
    size_t left = wide.size() * sizeof(wchar_t);
    out.clear();
    while (!cd.run(in, left, out))
    {
        // One missing stands for one wide character; the step below covers a whole wchar_t to stay
        // on a character boundary.
        out += missing;
        in += sizeof(wchar_t);
        left -= sizeof(wchar_t);
    }
    return true;
}
} // namespace

namespace codepage
{
UINT resolve(UINT codePage)
{
    return (codePage == static_cast<UINT>(-1) || codePage == 0) ? ansi : codePage;
}

UINT ansiOfLanguage(WORD language)
{
    // Traditional Chinese as Taiwan (1028), Hong Kong (3076) and Macao (5124) write it.
    switch (language)
    {
    case 1041:
        return japanese;
    case 1028:
    case 3076:
    case 5124:
        return traditionalChinese;
    default:
        return ansi;
    }
}

bool isSupported(UINT codePage)
{
    const UINT cp = resolve(codePage);
    // For 932 and 950 this checks the name alone; toWide and fromWide still return false if iconv
    // cannot open the converter.
    return cp == ansi || cp == latin1 || cp == ascii || cp == utf8 || iconvName(cp);
}

bool toWide(std::string_view text, UINT codePage, std::wstring& out)
{
    const UINT cp = resolve(codePage);
    if (cp == utf8)
    {
        out = plat::utf8ToWide(text);
        return true;
    }
    if (const char* name = iconvName(cp))
        return doubleByteToWide(text, name, out);
    if (!isSupported(cp))
        return false;
    out.clear();
    out.reserve(text.size());
    // unsigned char keeps bytes from 0x80 up positive; as a signed char, 0x80 would give a
    // negative table index.
    for (unsigned char b : text)
    {
        // 0xC1 becomes U+00C1 in Latin-1 and 1252 but U+0041 in ASCII, which drops the top bit;
        // 0x80 becomes U+20AC in 1252 alone.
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
    if (const char* name = iconvName(cp))
        return wideToDoubleByte(text, name, missing, out);
    if (!isSupported(cp))
        return false;
    out.clear();
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        int b;
        // The lower bound matters where wchar_t is signed, as on x86 Linux.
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
