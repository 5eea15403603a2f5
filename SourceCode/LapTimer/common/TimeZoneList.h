#pragma once
// The Windows time zones of the registry's "Time Zones" key, in the order the registry lists
// them, found by standard name: the schedule page's zone list and the display zone's bias.

#include "Platform/mfc/CString.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TimeZoneEntry_S
{
    std::wstring display;
    std::wstring keyName;
    std::wstring std;
    // Bias, StandardBias, DaylightBias (minutes, UTC = local + bias), StandardDate, DaylightDate.
    std::array<uint8_t, 44> tzi{};

    int32_t bias() const;
    int32_t daylightBias() const;
};

class TimeZoneList
{
public:
    // Reads the registry; a zone key without a readable "Std" or a whole "TZI" is left out.
    TimeZoneList();
    // An empty list, for callers that fill it themselves.
    explicit TimeZoneList(bool readRegistry);

    void append(const TimeZoneEntry_S& entry);
    // The first entry whose standard name equals the name exactly (case-sensitive), or null.
    const TimeZoneEntry_S* find(const CString& standardName) const;

    const std::vector<TimeZoneEntry_S>& entries() const { return m_vecEntries; }

private:
    std::vector<TimeZoneEntry_S> m_vecEntries;
};
