#pragma once
// What a track asks of its lap analysis: the lap search itself lives with the lap model, the
// track keeps the totals, ignored laps and fastest lap that follow from the laps found.

#include "SportObj.h"

#include <functional>
#include <memory>

class CSportTrack;
class hxlWayPoint_C;

// One lap as the track reads and marks it.
struct SportLapValue_S
{
    int lapNo = 0;
    bool ignored = false;
    int ignoredBefore = 0; // ignored laps in front of this one
    bool fastest = false;
    TimeRange_S time;
    hxlWayPoint_C* firstWayPoint = nullptr;
    hxlWayPoint_C* lastWayPoint = nullptr;
    double distance = 0; // km between the first and the last way point
};

class sportLapModel_V
{
public:
    virtual ~sportLapModel_V() = default;
    // Finds the laps again; ends by calling the track's applyIgnoredLaps and updateLapStats.
    virtual void recalcLaps() = 0;
    virtual bool isComputed() const = 0;
    // Highest lap number among the laps found.
    virtual int getMaxValidLapNo() const = 0;
    // The start point the last search chose; null when there is none.
    virtual hxlWayPoint_C* getStartWayPoint() const = 0;
    virtual int getLapCount() const = 0;
    virtual SportLapValue_S* getLap(int index) = 0;
};

// Makes a track's lap analysis; installed by the lap model at start-up and by tests. Without a
// factory a track has no lap analysis and nothing is recalculated.
using SportLapModelFactory = std::function<std::unique_ptr<sportLapModel_V>(CSportTrack*)>;
void setSportLapModelFactory(SportLapModelFactory factory);
