/*
 * Escapes the pieces of a page's text for the place they go to and saves the finished text as
 * UTF-8 or UTF-16LE through CExportTextFile.
 */
#include "MapPageText.h"

#include "ExportTextFile.h"

#include "Platform/Utf.h"

bool saveMapPageText(const CString& path, const std::wstring& text, bool utf16, int* err)
{
    CExportTextFile file;
    if (!file.create(path))
        return keepWriteError(false, file, err);
    // The mark has to be the first bytes: U+FEFF is FF FE in UTF-16LE and EF BB BF in UTF-8, the
    // two marks appendFileText looks for.
    if (utf16)
    {
        file.put("\xFF\xFE");
        file.put(plat::wideToUtf16le(text));
    }
    else
    {
        file.put("\xEF\xBB\xBF");
        file.put(plat::wideToUtf8(text));
    }
    return keepWriteError(file.commit(), file, err);
}

void appendHtmlEscaped(std::wstring& out, const wchar_t* text)
{
    for (const wchar_t* p = text; p && *p; ++p)
    {
        switch (*p)
        {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            out += *p;
        }
    }
}

CString withTrailingSlash(const CString& folder)
{
    std::wstring text = folder.str();
    while (!text.empty() && text.back() == L'/')
        text.pop_back();
    return CString(text + L"/");
}

std::wstring jsonForScript(const std::wstring& json)
{
    // Outside strings JSON has no '<', so every one found is inside a string.
    std::wstring out;
    out.reserve(json.size());
    for (wchar_t c : json)
    {
        if (c == L'<')
            out += L"\\u003c";
        else
            out += c;
    }
    return out;
}
