/*
 * Turns the receiver's downloaded log into stored sessions. The points are cut into runs at time
 * gaps, and each run is converted to way points with a running distance and a bounding box, then
 * handed with its row to one writer shared by the whole import. A run found to be a duplicate is
 * counted and passed over, while a failed store ends the import with the earlier sessions kept.
 */
#include "ReceiverLogImport.h"

#include "DebugLog.h"
#include "GeoCalc.h"
#include "LogPointList.h"
#include "RegistrySetting.h"
#include "SessListDb.h"

#include "Platform/registry/MachineKeys.h"

#include <new>

namespace
{
constexpr int64_t kUnixEpochIn1601 = 116444736000000000LL;

// The point's time as 100-ns units since 1601.
int64_t fileTimeOf(const LogPoint_S& p)
{
    // The milliseconds are taken as an unsigned 16-bit value, so they never count backwards. Time
    // 1 with ms 250 gives 12,500,000 units plus the epoch offset.
    return p.time * 10000000LL + static_cast<int64_t>(static_cast<uint16_t>(p.ms)) * 10000LL +
           kUnixEpochIn1601;
}
} // namespace

std::vector<std::pair<int, int>> CReceiverLogImport::cutRuns(CLogPointList& points, uint64_t gapUnits)
{
    std::vector<std::pair<int, int>> runs;
    const int n = points.getCount();
    if (n < 1)
        return runs;
    int first = 0;
    int64_t previous = fileTimeOf(points.at(0));
    for (int i = 1; i < n; ++i)
    {
        // Each point is compared with its neighbour, not with the start of its run, so a run may
        // last any time. With a gap of 600 s, points at 0, 1, 2 and 700 s give [0, 3) and [3, 4);
        // a difference of exactly 600 s does not cut.
        const int64_t now = fileTimeOf(points.at(i));
        // A step back wraps to a huge difference and cuts too.
        if (static_cast<uint64_t>(now - previous) > gapUnits)
        {
            runs.emplace_back(first, i);
            first = i;
        }
        previous = now;
    }
    // The last run has no cut after it and is closed here. No run is ever empty, which storeRun
    // relies on when it takes the first way point.
    runs.emplace_back(first, n);
    return runs;
}

bool CReceiverLogImport::readReceiverLog(std::vector<CString>* outIds, int raceType, int* duplicates)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !outIds || !duplicates || !m_context.downloader)
        return false;
    CLogPointList points(false);
    outIds->clear();
    *duplicates = 0;
    // Minutes to 100-ns units: 5 minutes give 3,000,000,000.
    const uint64_t gap = static_cast<uint64_t>(CRegistrySetting::g_GetSeparateTrackMinute()) * 600000000ULL;
    const int timezone = -plat::reg::currentStandardBias();
    const int unit = CRegistrySetting::g_GetDistanceUnit();

    const int result = m_context.downloader->downloadLog(&points, m_context.downloadProgress);
    if (result != 0)
        return false;
    CImportedSessionWriter writer(*sessions, kModelName);
    m_failure = ImportFailure_S();
    for (const auto& [first, last] : cutRuns(points, gap))
    {
        if (!storeRun(writer, points, first, last, raceType, timezone, unit, outIds, duplicates))
        {
            // The writer ends with this call, so its failure is copied out first.
            m_failure = writer.failure();
            return false;
        }
    }
    return true;
}

bool CReceiverLogImport::storeRun(CImportedSessionWriter& writer, CLogPointList& points, int first, int last,
                                  int raceType, int timezone, int unit, std::vector<CString>* outIds,
                                  int* duplicates)
{
    const int count = last - first;
    std::vector<WayPoint_S> way;
    try
    {
        way.assign(static_cast<size_t>(count), WayPoint_S{});
    }
    catch (const std::bad_alloc&)
    {
        return true;
    }
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;
    EcefPoint_S previous{};
    for (int j = 0; j < count; ++j)
    {
        const LogPoint_S& p = points.at(first + j);
        // Going through total milliseconds carries any excess into the seconds: time 100 with ms
        // 1250 becomes 101 s and 250 ms.
        const int64_t ms = (fileTimeOf(p) - kUnixEpochIn1601) / 10000;
        WayPoint_S& w = way[static_cast<size_t>(j)];
        w.id = j + 1;
        w.rcr[0] = 'T';
        w.time = static_cast<int32_t>(ms / 1000);
        w.ms = static_cast<int32_t>(ms % 1000);
        w.lat = p.lat;
        w.lon = p.lon;
        w.altitude = p.height;
        w.heading = p.heading;
        w.speed = p.speed;
        // The receiver's raw counts: their scale to g is not known, so they are kept as they came.
        w.Gx = p.gx;
        w.Gy = p.gy;
        w.Gz = p.gz;
        const EcefPoint_S here = ecefPoint(p.lat, p.lon);
        if (j == 0)
        {
            // The box starts at the first point; starting from the zeros above would stretch it to
            // latitude and longitude 0.
            maxLat = minLat = p.lat;
            maxLon = minLon = p.lon;
            // Asked at the first point, as the start time alone identifies the run here, before
            // the rest is converted. Returning true lets the import go on with the next run.
            if (writer.isDuplicate(w.time, 0, 0))
            {
                ++*duplicates;
                return true;
            }
        }
        else
        {
            // Distance adds up in kilometres from the straight chords between neighbouring points.
            w.distance = way[static_cast<size_t>(j - 1)].distance + ecefChordKm(previous, here);
            if (p.lat > maxLat)
                maxLat = p.lat;
            if (p.lat < minLat)
                minLat = p.lat;
            if (p.lon > maxLon)
                maxLon = p.lon;
            if (p.lon < minLon)
                minLon = p.lon;
        }
        previous = here;
    }

    SessList_S row;
    row.userName = L"--";
    row.driver = m_context.readDriver;
    row.desc = m_context.readDesc;
    row.raceType = raceType;
    row.dragType = -1;
    row.unit = unit;
    row.timezone = timezone;
    row.startTime = way.front().time;
    // The centre is the middle of the box, not the mean of the points: latitudes 50.0, 50.0 and
    // 50.2 give 50.1.
    row.centerLat = (minLat + maxLat) * 0.5;
    row.centerLon = (minLon + maxLon) * 0.5;
    row.nHz = 10;
    const int id = writer.store(row, way, maxLat, minLat, maxLon, minLon, 0);
    if (id <= 0)
    {
        CString line;
        line.Format(L"[readReceiverLog] store failed => stop at the session at %d\n", row.startTime);
        writeDebugLog(line);
        return false;
    }
    CString text;
    text.Format(L"%d", id);
    outIds->push_back(text);
    return true;
}
