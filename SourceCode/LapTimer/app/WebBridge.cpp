#include "WebBridge.h"

#include "ShellHelpers.h"

#include "Platform/Utf.h"

#include <cwctype>
#include <string>

namespace
{
const wchar_t kCommandPrefix[] = L"cmd";

// Gives -1 for anything that is not a hex digit, so callers must test for >= 0 before using the
// value.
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

bool isIdentifierStart(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'$';
}

bool isIdentifierPart(wchar_t c)
{
    return isIdentifierStart(c) || (c >= L'0' && c <= L'9');
}

// "f", "a.b.c": names the script may call; anything else could carry script of its own.
bool isFunctionPath(const std::wstring& name)
{
    // True at the beginning and after every dot, where a name has to start. Ending in that state
    // is a refusal, so "", "a." and "a..b" all fail while "a.b" passes.
    bool atStart = true;
    for (wchar_t c : name)
    {
        if (atStart)
        {
            if (!isIdentifierStart(c))
                return false;
            atStart = false;
        }
        else if (c == L'.')
            atStart = true;
        else if (!isIdentifierPart(c))
            return false;
    }
    return !atStart;
}

void appendUnitEscape(std::wstring& out, unsigned unit)
{
    // Writes exactly four digits from the low 16 bits, so a larger code must be split by the
    // caller first.
    const wchar_t digits[] = L"0123456789abcdef";
    out += L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}
} // namespace

bool isCommandText(const CString& text)
{
    const std::wstring& s = text.str();
    // Leading colons are skipped and the first field must equal the prefix exactly: in "::cmd:x"
    // the field runs from 2 to 5 and matches, while "cmdx:1" does not.
    const size_t start = s.find_first_not_of(L':');
    if (start == std::wstring::npos)
        return false;
    const size_t end = s.find(L':', start);
    return s.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, kCommandPrefix) ==
           0;
}

CString commandOfNavigation(const CString& url, const CString& appData)
{
    // Non-empty appData wins even when it is no command; the url is not tried after it.
    const CString& text = appData.IsEmpty() ? url : appData;
    return isCommandText(text) ? text : CString();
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
    // Cut before the escapes are decoded, so an escaped %3F or %23 stays part of the file name.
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
            // The bytes are collected first and decoded together, since one character may span
            // several escapes: %C3%A9 gives 195 and 169, which are one letter. A % without two hex
            // digits is kept as it stands.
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

bool isProgramPageUrl(const CString& url)
{
    const CString path = filePathOfUrl(url);
    return !path.IsEmpty() && isInsideTempWorkFolder(path);
}

CString jsStringLiteral(const CString& text)
{
    std::wstring out = L"\"";
    for (wchar_t c : text.str())
    {
        const auto code = static_cast<unsigned>(c);
        if (c == L'"')
            out += L"\\\"";
        else if (c == L'\\')
            out += L"\\\\";
        else if (code >= 0x20 && code < 0x7F)
            out += c;
        else if (code > 0xFFFF && code <= 0x10FFFF)
        {
            // A code above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
            // D83D and DE00.
            appendUnitEscape(out, 0xD800 + ((code - 0x10000) >> 10));
            appendUnitEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else if (code > 0x10FFFF)
            appendUnitEscape(out, 0xFFFD);
        else
            appendUnitEscape(out, code);
    }
    out += L'"';
    return CString(out);
}

bool buildJsCallScript(const CString& name, const std::vector<CString>& args, CString& script, CString& error)
{
    // The name goes into the script unquoted, unlike the arguments, so it has to pass this test
    // first.
    if (!isFunctionPath(name.str()))
    {
        error = L"Not a function name: " + jsStringLiteral(name);
        return false;
    }
    std::wstring call = name.str() + L"(";
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i > 0)
            call += L",";
        call += jsStringLiteral(args[i]).str();
    }
    call += L")";
    // An undefined result gives just "1", and an exception gives "0" followed by its text.
    script = L"(function(){try{var r=" + call +
             L";return \"1\"+(r===undefined?\"\":String(r));}catch(e){return \"0\"+String(e);}})()";
    return true;
}

bool parseJsCallOutput(const CString& output, CString& result, CString& error)
{
    const std::wstring& s = output.str();
    if (!s.empty() && s[0] == L'1')
    {
        result = CString(s.substr(1));
        return true;
    }
    if (!s.empty() && s[0] == L'0')
        error = CString(s.substr(1));
    else
        error = L"The script gave no answer";
    return false;
}
