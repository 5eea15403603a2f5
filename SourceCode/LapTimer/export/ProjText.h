#pragma once
// Text pieces of the project's GPS-file writers, built narrow: names in UTF-8, XML text escaped
// outside CDATA, CDATA sections that stay closed whatever the text holds, numbers and times in
// the C locale whatever the user's locale.

#include "ExportTextFile.h"

#include <cstdint>
#include <string>

void appendUtf8(std::string& out, const wchar_t* text);
// & < > and " as entities, the rest in UTF-8.
void appendXmlEscaped(std::string& out, const wchar_t* text);
// "<![CDATA[" text "]]>"; a "]]>" inside the text is split over two sections.
void appendCdata(std::string& out, const wchar_t* text);
// printf's "%f" without a locale.
inline void appendF6(std::string& out, double value)
{
    appendFixed(out, value, 6);
}

// The calendar values of a file time (two words, high first) plus an offset in seconds, UTC.
struct ProjTime_S
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    uint32_t ms = 0;
};
bool projTimeParts(uint32_t high, uint32_t low, int32_t offsetSeconds, ProjTime_S& out);


// The whole second of the last file time seen: writers whose points come many a second rebuild
// the text of their date and time columns only when it changes.
class CProjSecond
{
public:
    // True for the first time and for one in another second than the last; ms gets the time's
    // milliseconds when given.
    bool changed(uint32_t high, uint32_t low, uint32_t* ms = nullptr);

private:
    int64_t m_nSecond = 0;
    bool m_bValid = false;
};
