#include "FileUrl.h"

#include "Platform/Utf.h"

#include <cwctype>
#include <string>

namespace
{
int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool isKeptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}
} // namespace

CString fileUrlOf(const CString& path)
{
    const char digits[] = "0123456789ABCDEF";
    std::wstring url = L"file://";
    for (const unsigned char c : plat::wideToUtf8(path.str()))
    {
        if (isKeptAsIs(c))
            url += static_cast<wchar_t>(c);
        else
        {
            url += L'%';
            url += static_cast<wchar_t>(digits[c >> 4]);
            url += static_cast<wchar_t>(digits[c & 0xF]);
        }
    }
    return CString(std::move(url));
}

CString filePathOfUrl(const CString& url)
{
    std::wstring s = url.str();
    const std::wstring scheme = L"file://";
    if (s.size() < scheme.size())
        return CString();
    for (size_t i = 0; i < scheme.size(); ++i)
    {
        if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(s[i]))) != scheme[i])
            return CString();
    }
    s.erase(0, scheme.size());
    const size_t cut = s.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        s.erase(cut);
    const size_t slash = s.find(L'/');
    if (slash == std::wstring::npos)
        return CString();
    const std::wstring host = s.substr(0, slash);
    if (!host.empty() && host != L"localhost")
        return CString();
    s.erase(0, slash);

    // Percent escapes are UTF-8 bytes; the rest of the URL is text already.
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0)
        {
            const char byte = static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            if (byte == 0)
                return CString();
            bytes.push_back(byte);
            i += 2;
        }
        else
            bytes += plat::wideToUtf8(std::wstring(1, s[i]));
    }
    // A malformed sequence decodes to U+FFFD: such a name is not taken for a file of ours.
    std::wstring path = plat::utf8ToWide(bytes);
    if (path.find(L'\xFFFD') != std::wstring::npos)
        return CString();
    return CString(std::move(path));
}
