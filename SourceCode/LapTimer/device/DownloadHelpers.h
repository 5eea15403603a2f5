#pragma once
// Small services for the code that takes data off the loggers.

#include "Platform/mfc/CString.h"

#include <cstdint>

class CLogPointList;
class hxlDoc_C;
class hxlLine_C;
class hxlPOI_C;
class hxlStyle_C;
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

// A fresh scratch folder for one operation: a new folder of this user's alone (mode 0700) in the
// program's temporary folder, made in one step under a name nobody could have guessed and taken
// first. Empty when no such folder can be made.
CString makeUniqueTempFolder();

// Colour n (modulo 10) of the palette downloaded tracks take in turn.
void logTrackColor(int n, int& red, int& green, int& blue, int& alpha);
// A downloaded track's look on its style, saved: palette colour n, width 5 and no second size,
// whatever the style held before.
void styleLogTrack(hxlStyle_C* style, int n);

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

enum LogListResult_E
{
    LOGLIST_OK = 0,
    LOGLIST_TRACK_FAILED = 10, // a track could not be created; the tracks made before are deleted
    LOGLIST_NO_POINT = 13,     // no point of the list had a time and a speed of 0 to 1000 km/h
};
// A whole downloaded point list into the project: a track at the first point and at every point
// whose flag is set (named by the point, else "Track<y>/<mm>/<dd>_<hh>:<mm>" of its UTC time),
// taking the palette colours on from the number of lines the document holds; a way point for
// every point but a mark-only one, and a place mark "Lat:.., Lon:.., Ele:.." for every marked
// point (linked to its way point) and every mark-only one. Points without a time or with a speed
// outside 0 to 1000 km/h are left out. The tracks made are appended to `created`.
int addLogListToProject(hxlDoc_C* doc, hxlType_C* lineType, CLogPointList& points, utList_C& created);
