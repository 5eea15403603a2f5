#pragma once
// Calendar parts of UTC seconds for the export files, computed by arithmetic so that any time a
// point may carry (before 1970, before 2000) is written instead of failing mid-file; and the
// clock the files' creation stamps read, which tests replace.

#include <cstdint>
#include <string>

struct ExportTimeParts_S
{
    int64_t year;
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..59
};

ExportTimeParts_S exportUtcParts(int64_t secondsSince1970);

// "now" for the files' creation stamps: the system clock, unless a test set another.
int64_t exportNowUtc();
// Null restores the system clock.
void setExportClock(int64_t (*now)());

// Two digits, zero-padded (a value above 99 keeps all its digits).
void appendTwo(std::string& out, int64_t value);
