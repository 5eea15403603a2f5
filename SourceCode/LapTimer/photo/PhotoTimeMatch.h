#pragma once
// Matching photos and media items to recorded track points by time: a table of the timed track
// points with strictly increasing times, and one merge pass of the items' times over it.

#include <cstdint>
#include <vector>

class hxlDoc_C;
class hxlLine_C;
class hxlWayPoint_C;

// Times below one day after 1601-01-01 count as no time.
constexpr uint64_t kNoPhotoTimeBelow = 864000000000ULL;
// One minute in file-time units.
constexpr uint64_t kFileTimeMinute = 600000000ULL;

struct PhotoPointEntry_S
{
    hxlWayPoint_C* point;
    uint64_t time;
};

// The way points with a GPS-log record of every line that has a time range, lines by start time
// (a line without a range counting as 0), each point appended only when later than the last.
std::vector<PhotoPointEntry_S> buildPhotoPointTable(hxlDoc_C* doc);
// The same over the given lines, which may lie in any project files.
std::vector<PhotoPointEntry_S> buildPhotoPointTable(const std::vector<hxlLine_C*>& lines);

// For each item time, the index of the table entry it matches, or -1. Of the two entries around
// the time (the last two when it is later than all), the nearer wins, the earlier on a tie, when
// it lies within the window. Items without a time match nothing. Items in time order take one
// forward pass; an item earlier than the one before it restarts the search.
std::vector<int> matchTimesToTable(const std::vector<uint64_t>& tableTimes,
                                   const std::vector<uint64_t>& itemTimes, uint64_t window);
