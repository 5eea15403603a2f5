#pragma once
// The script objects of the map pages: a line's encoded points and levels, its path array and
// replay points, and the object literals of lines and points of interest that the pages read as
// data. Texts are script source: every string is written so that it cannot end its quotes or the
// script block it sits in ("<" is written as \x3c), and numbers use '.' whatever the locale.

#include <string>

class hxlLine_C;
class hxlPOI_C;
class utList_C;
class zqGeoPoint_C;

// The point moved by the China map offset of its grid cell. No offset table is held: positions
// come back unchanged.
zqGeoPoint_C toChinaMapPosition(const zqGeoPoint_C& point);

// A position a map page can show: not (0,0), latitude -90..89, longitude -180..180.
bool isMapPagePosition(double latitude, double longitude);

// The text escaped for a script string in single or double quotes (without the quotes).
void appendJsStringBody(std::wstring& out, const wchar_t* text);
// printf's "%.*f" in the C locale.
void appendJsFixed(std::wstring& out, double value, int decimals);
void appendJsInt(std::wstring& out, long long value);

// "#rrggbb" of the line style's fill colour; "null" without a style.
std::wstring hxlLineColorText(const hxlLine_C* line);

// The polyline encoding of the first, the last and every way point with a detail level of 0 or
// more: differences of floor(degrees x 100000), latitude first, as signed numbers, and 17 minus
// the point's level (clamped into 0..17) as a number per point. Appended to the two texts, raw
// (the caller escapes them for a script string). False without a first or last way point.
bool hxlEncodePolyline(const hxlLine_C* line, std::wstring& points, std::wstring& levels, bool chinaMap);

struct hxlPathArray_S
{
    int count = 0;
    double maxLat = -1000;
    double maxLon = -1000;
    double minLat = 1000;
    double minLon = 1000;
};
// "[" + "[lat,lon]" pairs joined by "," + "]" of the same points as the encoding, positions a
// map page cannot show left out. False without a first or last way point.
bool hxlBuildPathArray(const hxlLine_C* line, std::wstring& out, hxlPathArray_S& info, bool chinaMap);

// "[lat,lon]" pairs joined by ",": the first point, 98 points at equal steps of the line's GPS
// time span (of its point count without GPS times) interpolated between way points, and the last
// point; positions a map page cannot show left out. False for fewer than two way points.
bool hxlWriteReplayPoints(const hxlLine_C* line, std::wstring& out, bool chinaMap);

// The line's object literal in the encoded form: id, name, num, lev, color, width, distance,
// minLat..maxLon (the line's bounds), startLat/startLon and endLat/endLon (its first and last
// points), with replay the 'playPoints' array, then 'marker' and 'startMarker' as null. False,
// and nothing written, without a first or last way point.
bool hxlLineToJsObject(hxlLine_C* line, std::wstring& out, bool chinaMap, bool withReplay);

// The point's object literal: id, lat, lon, name, UTC (seconds since 1970, null without a time),
// memo (the pop-up HTML, photo references under the folder when one is given), isdest (false),
// icon (the style's icon file or null), lineid (the line of its first via point, 0 for none),
// marker (null), photos (its photo files the filter holds, all without a filter: id, caption,
// "<folder>/p<id>.jpg" and "<folder>/t<id>.jpg"; none without a folder) and videos (its media
// files' names). mode: 2 the project HTML export, 1 or 0 the map pages; it is not written.
// False, and nothing written, for a position a map page cannot show.
bool hxlPoiToJsObject(const hxlPOI_C* poi, std::wstring& out, const wchar_t* folder, bool chinaMap, int mode,
                      const utList_C* photoFilter);
