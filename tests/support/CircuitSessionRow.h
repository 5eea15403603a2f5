#pragma once
// A circuit session's list row with every field a package carries set to a value that shows
// when it is lost: decimals, a time zone, a two-line description.

#include "SessList.h"

namespace testenv
{
inline SessList_S circuitSessionRow(const wchar_t* track)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.devModel = 2;
    s.dragType = -1;
    s.sName = track;
    s.unit = 1;
    s.timezone = 480;
    s.centerLat = 24.15;
    s.centerLon = 121.15;
    s.startTime = 1700000000;
    s.carWeight = 1250.5;
    s.racerWeight = 72.25;
    s.minValidLapTime = 30;
    s.nHz = 25;
    s.driver = L"Ann";
    s.desc = L"Dry\r\nwarm";
    return s;
}
} // namespace testenv
