/*
 * Turns wide text and file times into the narrow pieces that the project's writers append to their
 * buffers. The text functions add to the end of the caller's string, so one row or element can be
 * built by a chain of calls. A file time goes through Unix seconds, to which the offset is added,
 * before it is split into calendar values. CProjSecond makes the same conversion but only compares
 * seconds, so a writer can keep its date text between points.
 */
#include "ProjText.h"

#include "ExportTime.h"
#include "hxlFileTime.h"

#include "Platform/Utf.h"

#include <cwchar>

void appendUtf8(std::string& out, const wchar_t* text)
{
    if (text && *text)
        out += plat::wideToUtf8(text);
}

void appendXmlEscaped(std::string& out, const wchar_t* text)
{
    if (!text)
        return;
    // Start of the text not yet written. Runs between special characters are converted whole, so
    // "a<b" goes out as "a", "&lt;" and "b".
    const wchar_t* run = text;
    auto flush = [&](const wchar_t* end) {
        if (end > run)
            out += plat::wideToUtf8(std::wstring_view(run, static_cast<size_t>(end - run)));
    };
    for (const wchar_t* c = text; *c; ++c)
    {
        const char* entity = nullptr;
        switch (*c)
        {
        case L'&':
            entity = "&amp;";
            break;
        case L'<':
            entity = "&lt;";
            break;
        case L'>':
            entity = "&gt;";
            break;
        case L'"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        flush(c);
        out += entity;
        run = c + 1;
    }
    // Writes what follows the last special character, or the whole text when it held none.
    flush(text + std::wcslen(text));
}

void appendCdata(std::string& out, const wchar_t* text)
{
    out += "<![CDATA[";
    if (text && *text)
    {
        const std::string utf8 = plat::wideToUtf8(text);
        size_t from = 0;
        for (size_t at = utf8.find("]]>"); at != std::string::npos; at = utf8.find("]]>", from))
        {
            // "]]" ends one section and ">" opens the next, so no section holds the closing mark.
            out.append(utf8, from, at + 2 - from);
            out += "]]><![CDATA[";
            // The ">" is still to be copied: "a]]>b" gives a section with "a]]" and one with ">b".
            from = at + 2;
        }
        out.append(utf8, from, std::string::npos);
    }
    out += "]]>";
}

bool projTimeParts(uint32_t high, uint32_t low, int32_t offsetSeconds, ProjTime_S& out)
{
    // Calendar arithmetic rather than the C library's: the same parts for any time, and a
    // fraction of the cost on a file of 100,000 points.
    int64_t seconds = 0;
    hxlFileTime_S{high, low}.toUnixTime(&seconds, &out.ms);
    // The offset moves whole seconds only, so the milliseconds are those of the unshifted time.
    const ExportTimeParts_S p = exportUtcParts(seconds + offsetSeconds);
    out.year = static_cast<int>(p.year);
    out.month = p.month;
    out.day = p.day;
    out.hour = p.hour;
    out.minute = p.minute;
    out.second = p.second;
    return true;
}

bool CProjSecond::changed(uint32_t high, uint32_t low, uint32_t* ms)
{
    int64_t seconds = 0;
    // The milliseconds are filled before the comparison, so the caller gets fresh ones even when
    // the answer is false.
    hxlFileTime_S{high, low}.toUnixTime(&seconds, ms);
    if (m_bValid && seconds == m_nSecond)
        return false;
    m_nSecond = seconds;
    m_bValid = true;
    return true;
}
