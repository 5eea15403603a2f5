// Splitting a track's line in two and merging tracks into one, with the line cut and line
// deletion they need on the object store.

#include "SportTrack.h"

#include "SportFieldCache.h"

#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <algorithm>

namespace
{
// Packs the two halves of the GPS time into one 64-bit number, high half on top, so a plain
// less-than compares the high half first and the low half only on a tie.
uint64_t gpsTime(const hxlWayPoint_C* wp)
{
    uint32_t high = 0, low = 0;
    double speed = 0;
    wp->getGpsLog(&high, &low, &speed);
    return (static_cast<uint64_t>(high) << 32) | low;
}

// A copy of the point behind the line's last point, with its GPS record and sensor values.
bool appendCopy(hxlDoc_C* doc, hxlLine_C* line, const hxlWayPoint_C* wp)
{
    uint32_t high = 0, low = 0;
    double speed = 0;
    double gx = 0, gy = 0, gz = 0;
    wp->getGpsLog(&high, &low, &speed);
    // A point without a GPS record is copied with all three G values at 0.
    if (const hxlGpsLog_C* gps = wp->getGpsLogRecord())
    {
        gx = gps->m_dGSensorX;
        gy = gps->m_dGSensorY;
        gz = gps->m_dGSensorZ;
    }
    hxlWayPointValues_S values;
    values.temperature = wp->m_dTemperature;
    values.pressure = wp->m_dMBar;
    values.heartRate = wp->m_dBPM;
    values.rpm = wp->m_dRPM;
    values.baroAltitude = wp->m_dMBarAlti;
    values.rpmSpeed = wp->m_dRPMSpeed;
    return hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(wp->m_nPosX, wp->m_nPosY),
                                    zqGeoPoint_C(wp->getLongitude(), wp->getLatitude(), wp->getAltitude()),
                                    nullptr, nullptr, false, wp->m_nOrder, 0, values, high, low, speed, gx,
                                    gy, gz) != nullptr;
}

// The way points after `at` move to a new line of the same document and type.
hxlLine_C* splitLine(hxlDoc_C* doc, hxlLine_C* line, hxlWayPoint_C* at, const CString& name)
{
    // The point `at` stays as the last point of the old line, so it may not be the last one
    // already: nothing would be left to move.
    if (!doc || !at || at->getLine() != line || at == line->getLastWayPoint())
        return nullptr;
    hxlLine_C* part = hxlCreateLine(doc, name, line->getType(), nullptr, nullptr);
    if (!part)
        return nullptr;
    // All copies are made before the first removal, because the originals are their source. The
    // walk ends at the line's own last point, not only where nextPoint runs out.
    for (hxlWayPoint_C* wp = at->nextPoint(); wp; wp = wp->nextPoint())
    {
        if (!appendCopy(doc, part, wp))
            return nullptr;
        if (wp == line->getLastWayPoint())
            break;
    }
    // Removal goes from the end backwards until `at` is last. A refused removal ends the loop,
    // which would otherwise try the same point forever.
    while (line->getLastWayPoint() && line->getLastWayPoint() != at)
        if (!hxlRemoveWayPoint(line->getLastWayPoint()))
            break;
    // The new line starts at the time of its first copied point; if that point has no GPS time,
    // the range stays unset.
    if (uint32_t high = 0, low = 0; part->getFirstWayPoint())
    {
        double speed = 0;
        if (part->getFirstWayPoint()->getGpsLog(&high, &low, &speed))
            part->setTimeRange(high, low);
    }
    return part;
}

// The line with everything on it: way points with their GPS records, via points and their
// points of interest, its style, start time and other properties, its field values. The store
// gives a freed id to the next line, which must find nothing of this one.
void deleteLine(hxlLine_C* line)
{
    if (!line || line->isDeleted())
        return;
    // Has to come before remove, while the line can still be looked up as itself.
    CSportTrack::forgetLine(line);
    line->remove(1);
}
} // namespace

// Cuts this track behind wayPoint: with ten points and a cut at the fourth, four stay here and six
// go to the returned track, which shares owner, track file and sport type. The caller's `make`
// builds the track object. Null comes back when there is no line, no maker or no valid cut point.
CSportTrack* CSportTrack::splitAt(hxlWayPoint_C* wayPoint, const SportTrackMaker& make)
{
    hxlLine_C* line = getLineObject();
    if (!line || !make)
        return nullptr;
    hxlLine_C* part = splitLine(getTrackDb(false), line, wayPoint, makeNewTrackName());
    if (!part)
        return nullptr;
    part->computeDetailLevels(0);
    CSportTrack* track = make(part, m_pOwner, getTrackFile(), m_nSportType, 0);
    if (!track)
        return nullptr;
    track->setLineObject(part);
    CString name;
    name.Format(L"%s_split", getName().GetString());
    track->setName(name);
    track->computeStatistics();
    track->reloadPoints();
    // This track has lost points too, so its own figures are worked out again as well.
    computeStatistics();
    // The samples of the shortened line would still count the points that moved away.
    if (m_bSamplesBuilt)
        reloadPoints();
    m_splitTracks.push_back(track);
    return track;
}

// Pools the points of all the tracks, ordered by time, in a new line in the first track's
// database, and then deletes the source lines. The first track also supplies the owner, file,
// sport type, colour and, when `name` is null, the name. Progress runs 1, 5, then up to 94 while
// copying, and 100 at the end.
CSportTrack* CSportTrack::mergeTracks(const std::vector<CSportTrack*>& tracks, const SportTrackMaker& make,
                                      const CString* name, void (*progress)(int percent, void* data),
                                      void* data)
{
    if (tracks.empty() || !make)
        return nullptr;
    auto report = [&](int percent) {
        if (progress)
            progress(percent, data);
    };
    report(1);

    CString notes;
    std::vector<hxlWayPoint_C*> points;
    for (CSportTrack* track : tracks)
    {
        notes += track->getNote();
        hxlLine_C* line = track->getLineObject();
        for (hxlWayPoint_C* wp = line ? line->getFirstWayPoint() : nullptr; wp; wp = wp->nextPoint())
        {
            points.push_back(wp);
            if (wp == line->getLastWayPoint())
                break;
        }
    }
    // The sort is stable, so points with equal times keep the order of the tracks and, within a
    // track, of its line.
    std::stable_sort(points.begin(), points.end(),
                     [](const hxlWayPoint_C* a, const hxlWayPoint_C* b) { return gpsTime(a) < gpsTime(b); });
    report(5);

    CSportTrack* first = tracks.front();
    const CString newName = name ? *name : first->getName();
    hxlLine_C* firstLine = first->getLineObject();
    hxlDoc_C* doc = first->getTrackDb(true);
    if (!firstLine || !doc)
        return nullptr;
    hxlLine_C* line = hxlCreateLine(doc, makeNewTrackName(), firstLine->getType(), nullptr, nullptr);
    // The colour is copied into a style of the new line's own, so nothing here hangs on the first
    // line's style, which is about to go.
    hxlStyle_C* style = line ? hxlGetOwnStyle(doc, line) : nullptr;
    if (!style)
        return nullptr;
    if (hxlStyle_C* firstStyle = hxlFindStyle(firstLine))
    {
        int r = 0, g = 0, b = 0, a = 0;
        firstStyle->getFillColor(&r, &g, &b, &a);
        style->setFillColor(r, g, b, a);
    }
    if (!points.empty())
    {
        // After the sort the front point is the earliest. The shift and the narrowing cast undo
        // the packing in gpsTime.
        const uint64_t t = gpsTime(points.front());
        line->setTimeRange(static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t));
    }
    int shown = 5;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i)
    {
        appendCopy(doc, line, points[i]);
        // With 200 points, index 100 gives 5 + 45 = 50. Only a higher value than the last one is
        // reported, so a long line does not call back for every point.
        const int percent = 5 + static_cast<int>(90 * i / count);
        if (percent > shown)
        {
            shown = percent;
            report(percent);
        }
    }
    line->computeDetailLevels(0);

    CSportTrack* merged = make(line, first->m_pOwner, first->getTrackFile(), first->m_nSportType, 0);
    if (!merged)
        return nullptr;
    merged->setLineObject(line);
    // The sources give up their lines only now, when the copies and the merged track exist; the
    // earlier returns leave them whole. The pointers in `points` must not be used after this.
    for (CSportTrack* track : tracks)
        track->detachLines();
    merged->setName(newName);
    merged->computeStatistics();
    if (!notes.IsEmpty())
        merged->setNote(notes);
    report(100);
    return merged;
}

// Deletes both lines the track may hold and drops the samples taken from them, since
// m_sampleWayPoints must not outlive its points. Clearing the flag marks the samples as not built.
void CSportTrack::detachLines()
{
    if (m_pStoredLine)
    {
        deleteLine(m_pStoredLine);
        m_pStoredLine = nullptr;
    }
    if (m_pLineObject)
    {
        deleteLine(m_pLineObject);
        m_pLineObject = nullptr;
    }
    m_samples.clear();
    m_sampleWayPoints.clear();
    m_bSamplesBuilt = false;
}
