#pragma once
// The base of the sport document classes, the start and end time record of a track, and the
// program-wide registry that keeps track names unique.

#include "Platform/mfc/CString.h"

#include <cstdint>

class CSportTrack;

enum SportTypeId_E
{
    SPORT_STYLE = 0,
    SPORT_TRACK = 6,
    SPORT_USER = 7,
    SPORT_LAP_ANALYSIS = 14,
    SPORT_LAP_POINT = 15,
    SPORT_LAP_VALUE = 16,
    SPORT_SPLIT_VALUE = 17,
};

class CSportObj
{
public:
    virtual int getTypeId() const = 0;

protected:
    // Objects are always destroyed through their own class.
    ~CSportObj() = default;
};

// 100-ns counts since 1601-01-01 UTC.
struct TimeRange_S
{
    int64_t start = 0;
    int64_t end = 0;

    // The start shifted to local time by a bias in minutes (UTC = local + bias), one hour less
    // with daylight saving.
    void getStartParts(int bias, bool daylight, int* year, int* month, int* day, int* hour, int* minute,
                       int* second) const;
    int64_t getDuration() const { return end - start; }
    // Counted in whole seconds.
    double getDurationHours() const;
};

// Rounded to the nearest millisecond first.
void splitDuration(int64_t count, int* hours, int* minutes, int* seconds, int* milliseconds);

// The name, or "name(n)" with the first n from 1 that no track holds yet, registered for the
// track. A name once registered stays taken, also after its track was renamed.
CString makeUniqueTrackName(CSportTrack* track, const CString& name);
