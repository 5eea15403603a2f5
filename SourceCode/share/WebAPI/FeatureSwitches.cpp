/*
 * Walks the text line by line through views, without copying, and overwrites a switch only when
 * its key turns up.
 */
#include "FeatureSwitches.h"

void parseFeatureSwitches(std::wstring_view text, FeatureSwitches_S& switches)
{
    while (!text.empty())
    {
        const size_t end = text.find(L'\n');
        std::wstring_view line = text.substr(0, end);
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        // Otherwise a CRLF file would yield ENABLE plus a carriage return, which fails the exact
        // comparison and turns the switch off.
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);

        const size_t sep = line.find(L": ");
        if (sep == std::wstring_view::npos || sep == 0)
            continue;
        const std::wstring_view key = line.substr(0, sep);
        const bool enabled = line.substr(sep + 2) == L"ENABLE";
        if (key == L"TRACK_PNG")
            switches.trackPng = enabled;
        else if (key == L"USER_LOGIN")
            switches.userLogin = enabled;
    }
}
