/*
 * Sorts page navigations into commands and others, and carries calls from the program into a page
 * and back. A call starts in buildJsCallScript, which checks the function name, quotes the
 * arguments with jsStringLiteral and wraps the call in a script that catches exceptions. What the
 * script evaluates to goes to parseJsCallOutput, and the two share a one-character prefix that
 * must stay the same on both sides. The functions keep no state between calls.
 */
#include "WebBridge.h"

#include "ShellHelpers.h"

#include <string>

namespace
{
const wchar_t kCommandPrefix[] = L"cmd";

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
    // True at the start and after each dot, where a name must begin. So "", ".a", "a..b" and "a."
    // are refused.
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
    const wchar_t digits[] = L"0123456789abcdef";
    out += L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}
} // namespace

bool isCommandText(const CString& text)
{
    const std::wstring& s = text.str();
    const size_t start = s.find_first_not_of(L':');
    if (start == std::wstring::npos)
        return false;
    // For "::cmd:x" the run goes from 2 to 5 and matches. The whole run is compared, so "cmdx"
    // does not.
    const size_t end = s.find(L':', start);
    return s.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, kCommandPrefix) ==
           0;
}

CString commandOfNavigation(const CString& url, const CString& appData)
{
    const CString& text = appData.IsEmpty() ? url : appData;
    return isCommandText(text) ? text : CString();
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
            // Reached where wchar_t is wider than 16 bits. U+1F600 less 0x10000 is 0xF600, which
            // gives the pair d83d and de00.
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
    // The name goes into the script unquoted, so it must pass this check first; on refusal
    // `script` is left alone.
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
    // String(r) stands inside the try, so a result that cannot be turned into text is also
    // reported with "0". A function returning 5 yields "15".
    script = L"(function(){try{var r=" + call +
             L";return \"1\"+(r===undefined?\"\":String(r));}catch(e){return \"0\"+String(e);}})()";
    return true;
}

bool parseJsCallOutput(const CString& output, CString& result, CString& error)
{
    // Only the first character is taken off: "15" gives "5", and "1" alone is a success with an
    // empty result.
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
