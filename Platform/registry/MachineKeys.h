#pragma once
// The machine-wide registry values the program reads but Linux does not have, generated:
// the Windows time-zone database from ICU's Windows zone mapping, and the operating-system
// name from os-release.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::reg
{
// One subkey of "...\Time Zones": its name, the "Std" text and the 44-byte "TZI" record
// (Bias, StandardBias, DaylightBias, StandardDate, DaylightDate; little-endian).
struct TimeZoneKey_S
{
    std::wstring keyName;
    std::wstring standardName;
    std::array<uint8_t, 44> tzi{};
};

extern const wchar_t* const kTimeZonesPath;
extern const wchar_t* const kCurrentVersionPath;

// Every Windows zone ICU knows, sorted by key name, with the rules in force at `when`
// (milliseconds since 1970; the current time by default).
std::vector<TimeZoneKey_S> windowsTimeZones(double when = -1.0);
// The version of ICU's zone data, so stored keys can be regenerated when it changes.
std::string timeZoneDataVersion();
// The Windows zone name of the process's current time zone; empty when ICU has none.
std::wstring currentWindowsZoneName();
// The current zone's standard-time bias in minutes (UTC = local time + bias).
int currentStandardBias();

struct OsRelease_S
{
    std::wstring productName;
    std::wstring currentVersion;
};
// PRETTY_NAME (else NAME) and VERSION_ID of an os-release file; "Linux" and an empty text
// when the file is missing.
OsRelease_S readOsRelease(const std::string& path = "/etc/os-release");
} // namespace plat::reg
