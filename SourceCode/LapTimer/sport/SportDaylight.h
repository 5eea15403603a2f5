#pragma once
// Whether daylight saving is in force at a moment, by the rules of a zone in the system's zone
// files. Safe on any thread: the process's environment is never touched. The zone the sport
// tracks are judged in comes from a provider that tests replace.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <string>

class CSportTrack;

struct SportDaylight_S
{
    bool daylight = false;
    CString zoneName; // the zone's name at that moment, daylight or standard
};

// utcTime: 100-ns units since 1601 UTC. zone: a zone id of the system's zone database; empty
// for the computer's own zone. An unknown zone counts as one without daylight saving.
SportDaylight_S sportDaylightAt(int64_t utcTime, const std::string& zone);

// The zone a track's start is judged in; by default the computer's own zone (empty id).
using SportZoneProvider = std::function<std::string(const CSportTrack&)>;
void setSportZoneProvider(SportZoneProvider provider);
std::string sportZoneOf(const CSportTrack& track);
