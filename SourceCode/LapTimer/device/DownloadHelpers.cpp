/*
 * Turns downloaded log points into lines, way points and place marks of a project. The list import
 * at the end drives the other functions: it filters the points, converts their times to split file
 * times, opens tracks as needed and hangs way points and marks on the current one. A colour
 * counter moves on with each line created. New tracks are collected in the caller's list, which
 * the roll-back works from when a track cannot be created.
 */
#include "DownloadHelpers.h"

#include "LogPointList.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlTimeProps.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

namespace
{
struct Rgba_S
{
    int r, g, b, a;
};
const Rgba_S kTrackPalette[10] = {
    {85, 0, 255, 255},   {255, 0, 127, 255}, {85, 85, 0, 255},   {170, 85, 255, 255}, {0, 170, 127, 255},
    {170, 170, 0, 255},  {85, 255, 255, 255}, {255, 255, 127, 255}, {85, 0, 0, 255},   {0, 85, 127, 255},
};

// The time as the object's integer properties "t1" (high) and "t2" (low).
bool setObjectTime(hxlObject_C* object, const LogTimePair_S& time)
{
    return hxlStoreTimeProps(object, time.high, time.low);
}

// Seconds since 1970 (UTC) as a file time: 100 ns units since 1601.
LogTimePair_S fileTimeOf(int64_t seconds)
{
    constexpr uint64_t kEpochDelta = 11644473600ull;
    // The epoch is shifted in seconds before scaling to ticks. Second 0 becomes 116444736000000000
    // ticks, too wide for 32 bits, and is split into high 0x019DB1DE and low 0xD53E8000.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + kEpochDelta) * 10000000ull;
    return {static_cast<uint32_t>(ticks >> 32), static_cast<uint32_t>(ticks & 0xFFFFFFFFu)};
}

CString defaultTrackName(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    CString name;
    // tm counts years from 1900 and months from 0; second 0 gives "Track1970/01/01_00:00".
    name.Format(L"Track%d/%02d/%02d_%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min);
    return name;
}

CString markName(const LogPoint_S& p)
{
    CString name;
    name.Format(L"Lat:%f, Lon:%f, Ele:%f", p.lat, p.lon, static_cast<double>(p.height));
    return name;
}
} // namespace

CString makeUniqueTempFolder()
{
    return makeTempWorkFolder("TMP");
}

void logTrackColor(int n, int& red, int& green, int& blue, int& alpha)
{
    // The second modulo brings a negative n into the table as well: -1 % 10 is -1, plus 10 is 9;
    // 13 gives 3, then 13, then 3 again.
    const Rgba_S& c = kTrackPalette[((n % 10) + 10) % 10];
    red = c.r;
    green = c.g;
    blue = c.b;
    alpha = c.a;
}

void styleLogTrack(hxlStyle_C* style, int n)
{
    int r, g, b, a;
    logTrackColor(n, r, g, b, a);
    style->setFillColor(r, g, b, a);
    // A track line has a width only: its second size attribute is cleared, not inherited.
    style->setSize(5, 0, true);
}

hxlLine_C* addLogTrackToProject(hxlDoc_C* doc, hxlType_C* lineType, const wchar_t* name, const LogTimePair_S& time,
                                int* colorCounter)
{
    if (!doc || !lineType || !name || !colorCounter)
        return nullptr;
    hxlLine_C* line = hxlCreateLine(doc, name, lineType, nullptr, nullptr);
    if (!line)
        return nullptr;
    if (hxlStyle_C* style = hxlGetOwnStyle(doc, line))
        styleLogTrack(style, *colorCounter);
    line->setTimeRange(time.high, time.low);
    // Reached only when the line exists, so a failed creation does not use up a colour. A line
    // without a style of its own still does.
    ++*colorCounter;
    return line;
}

hxlWayPoint_C* addLogPointToProject(hxlDoc_C* doc, hxlLine_C* line, const zqGeoPoint_C& position,
                                    const LogTimePair_S& time, double speed, double v1, double v2, double v3,
                                    double v4, int order, int gx, int gy, int gz)
{
    if (!doc || !line)
        return nullptr;
    hxlWayPointValues_S values;
    values.temperature = v1;
    values.pressure = v2;
    values.heartRate = v3;
    values.rpm = v4;
    return hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(), position, nullptr, nullptr, false, order, 0, values,
                                    time.high, time.low, speed, gx / 256.0, gy / 256.0, gz / 256.0);
}

hxlPOI_C* addLogMarkToProject(hxlDoc_C* doc, const wchar_t* name, hxlWayPoint_C* wayPoint,
                              const zqGeoPoint_C& position, const LogTimePair_S* time)
{
    if (!doc || !name)
        return nullptr;
    hxlType_C* type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, L"Place Mark");
    if (!type)
        return nullptr;
    hxlPOI_C* poi = hxlCreatePOI(doc, name, type, zqIntPoint_C(), position, nullptr, false);
    if (!poi)
        return nullptr;
    // The link is a via point on the way point's line. Without a way point, or with one that has
    // no line, the mark is still created and stands alone.
    if (wayPoint)
        if (hxlLine_C* line = wayPoint->getLine())
            hxlInsertViaPoint(doc, line, nullptr, poi, wayPoint, nullptr, 0);
    if (hxlStyle_C* style = hxlGetOwnStyle(doc, poi))
        style->setIconName(L"push_to_log.png");
    if (time)
        setObjectTime(poi, *time);
    return poi;
}

void deleteLinesOfList(utList_C& lines)
{
    // Each entry leaves the list before it is tested, so null and deleted entries cannot stall the
    // loop. The deleted test reads the object, which must therefore still be in memory.
    while (lines.headPosition())
        if (auto* line = static_cast<hxlLine_C*>(lines.popFront()); line && !line->isDeleted())
            line->remove(1);
}

void deletePoisOfList(utList_C& pois)
{
    while (pois.headPosition())
        if (auto* poi = static_cast<hxlPOI_C*>(pois.popFront()); poi && !poi->isDeleted())
            hxlDeleteObject(poi);
}

int addLogListToProject(hxlDoc_C* doc, hxlType_C* lineType, CLogPointList& points, utList_C& created)
{
    int colour = 0;
    if (doc)
    {
        utList_C existing;
        // With 12 lines in the document the first new track takes palette colour 2.
        colour = doc->listLines(existing, nullptr, true);
    }
    hxlLine_C* track = nullptr;
    bool accepted = false;
    int result = LOGLIST_OK;
    for (int i = 0; i < points.getCount(); ++i)
    {
        const LogPoint_S& p = points.at(i);
        // The range is tested as a negation so that a NaN speed, which fails both comparisons, is
        // dropped too; speed < 0 || speed > 1000 would let it through.
        if (p.time == 0 || !(p.speed >= 0 && p.speed <= 1000))
            continue;
        accepted = true;
        const LogTimePair_S time = fileTimeOf(p.time);
        const zqGeoPoint_C position(p.lon, p.lat, p.height);
        if (p.type == LogPoint_S::TYPE_SECOND_MARK)
        {
            addLogMarkToProject(doc, markName(p).GetString(), nullptr, position, &time);
            // Leaves before the track logic: a mark-only point never starts a track, even with its
            // flag set, and the current track goes on after it.
            continue;
        }
        // A point before any track (only marks came first) opens one too: it would be lost.
        if (!track || p.flag)
        {
            // The previous track gets no more points from here on, so its detail levels can be
            // computed now; the last track has its turn after the loop.
            if (track)
                track->computeDetailLevels(0);
            const CString name = p.name && *p.name ? CString(p.name) : defaultTrackName(p.time);
            track = addLogTrackToProject(doc, lineType, name.GetString(), time, &colour);
            if (!track)
            {
                result = LOGLIST_TRACK_FAILED;
                break;
            }
            created.pushBack(track);
        }
        hxlWayPoint_C* wayPoint =
            addLogPointToProject(doc, track, position, time, p.speed, 0, 0, 0, 0, 0, 0, 0, 0);
        if (p.type == LogPoint_S::TYPE_MARKED)
            addLogMarkToProject(doc, markName(p).GetString(), wayPoint, position, &time);
    }
    // Set before a track is tried, so a failed track is not reported as an empty list. A list of
    // marks alone counts as accepted and returns LOGLIST_OK without a track.
    if (!accepted)
        return LOGLIST_NO_POINT;
    // The roll-back empties the whole list, so lines the caller had put in it beforehand are
    // deleted too.
    if (result == LOGLIST_OK)
    {
        if (track)
            track->computeDetailLevels(0);
    }
    else
        deleteLinesOfList(created);
    return result;
}
