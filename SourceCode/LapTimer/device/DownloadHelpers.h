#pragma once
// Small services for the code that takes data off the loggers.

#include <string>


#include <cstdint>

class hxlDoc_C;
class hxlLine_C;
class hxlPOI_C;
class hxlType_C;
class hxlWayPoint_C;
class utList_C;
class zqGeoPoint_C;

// A point's time as the two halves of a Windows file time (100 ns since 1601-01-01 UTC).
struct LogTimePair_S
{
    uint32_t high = 0;
    uint32_t low = 0;
};

// Colour n (modulo 10) of the palette downloaded tracks take in turn.
void logTrackColor(int n, int& red, int& green, int& blue, int& alpha);

// A new line for a downloaded track with a style of its own in the next palette colour
// (*colorCounter, which is then incremented), width 5, and the track's start time. Null when
// an argument is missing or the line cannot be created.
hxlLine_C* addLogTrackToProject(hxlDoc_C* doc, hxlType_C* lineType, const wchar_t* name, const LogTimePair_S& time,
                                int* colorCounter);
// A way point at the end of the line with its GPS record: the time, the speed and the raw
// G-sensor counts scaled to g (256 counts = 1 g). v1..v4 are the first four sensor values.
hxlWayPoint_C* addLogPointToProject(hxlDoc_C* doc, hxlLine_C* line, const zqGeoPoint_C& position,
                                    const LogTimePair_S& time, double speed, double v1, double v2, double v3,
                                    double v4, int order, int gx, int gy, int gz);
// A place mark (POI of the open project's "Place Mark" type, icon "push_to_log.png"), linked
// to the way point's line when a way point is given, with the time when one is given.
hxlPOI_C* addLogMarkToProject(hxlDoc_C* doc, const wchar_t* name, hxlWayPoint_C* wayPoint,
                              const zqGeoPoint_C& position, const LogTimePair_S* time);

// Takes every line out of the list and deletes it with everything on it, the points of
// interest its via points refer to included (what a failed download had already made). The
// list is empty afterwards; entries already deleted are skipped.
void deleteLinesOfList(utList_C& lines);
// The same for a list of points of interest, each deleted with everything hanging on it.
void deletePoisOfList(utList_C& pois);
