/*
 * Writes sessions as CSV rows, either from points already in memory or streamed from the store in
 * blocks. Both ways feed a CCsvTable, which needs nextSession before that session's points and
 * finish at the end, since finish commits the file. The table carries track number, row index,
 * time zone and lap walk from block to block, so a session split over several blocks is numbered
 * without a break. The lap walk only moves forward, so points have to arrive in ascending id
 * order.
 */
#include "ExportSessionCsv.h"

#include "ExportTextFile.h"
#include "ExportTime.h"
#include "SessAnaDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessionPoints.h"

#include <algorithm>
#include <cmath>

const char* const kCsvHeaderLine =
    "INDEX,TRACK ID,LAP ID,VALID,UTC DATE,UTC TIME,LOCAL DATE,LOCAL TIME,MS,LATITUDE,"
    "N/S,LONGITUDE,E/W,ALTITUDE,SPEED,HEADING,G-X,G-Y,G-Z\n";

CCsvLapWalk::CCsvLapWalk(std::vector<LapRecord_S> laps) : m_laps(std::move(laps))
{
    // lapOf relies on ascending starts. Laps with equal starts go in id order, so the larger id
    // ends up as the current lap.
    std::stable_sort(m_laps.begin(), m_laps.end(), [](const LapRecord_S& a, const LapRecord_S& b) {
        return a.start_wp != b.start_wp ? a.start_wp < b.start_wp : a.id < b.id;
    });
}

int CCsvLapWalk::lapOf(int64_t pointId)
{
    // With laps 1 and 2 starting at points 10 and 50, point 9 gives 0, points 10 to 49 give 1 and
    // point 50 gives 2. The loop passes several laps at once when the point ids jump over their
    // starts.
    while (m_next < m_laps.size() && m_laps[m_next].start_wp <= pointId)
        m_current = m_laps[m_next++].id;
    return m_current;
}

namespace
{
void appendDateTime(std::string& out, int64_t t)
{
    const ExportTimeParts_S p = exportUtcParts(t);
    appendInt(out, p.year, 4);
    out += '/';
    appendTwo(out, p.month);
    out += '/';
    appendTwo(out, p.day);
    out += ',';
    appendTwo(out, p.hour);
    out += ':';
    appendTwo(out, p.minute);
    out += ':';
    appendTwo(out, p.second);
}
} // namespace

void appendCsvLine(std::string& out, const WayPoint_S& p, int index, int track, int lap, int timezoneMinutes)
{
    appendInt(out, index);
    out += ',';
    appendInt(out, track);
    out += ',';
    appendInt(out, lap);
    out += ",FIXED,";
    appendDateTime(out, p.time);
    out += ',';
    // Local time is the UTC time shifted and then split the same way: a zone of 120 adds 7200
    // seconds, which can carry into the next date. Widening comes before the multiplication.
    appendDateTime(out, static_cast<int64_t>(p.time) + static_cast<int64_t>(timezoneMinutes) * 60);
    out += ',';
    appendInt(out, p.ms);
    out += ',';
    // The sign moves into the letter: -33.5 is written as 33.5 with S, and zero counts as N.
    appendFixed(out, std::fabs(p.lat), 10);
    out += p.lat >= 0 ? ",N," : ",S,";
    appendFixed(out, std::fabs(p.lon), 10);
    out += p.lon >= 0 ? ",E," : ",W,";
    appendFixed(out, p.altitude, 6);
    out += ',';
    appendFixed(out, p.speed, 6);
    out += ',';
    appendFixed(out, p.heading, 6);
    out += ',';
    appendFixed(out, p.Gx, 6);
    out += ',';
    appendFixed(out, p.Gy, 6);
    out += ',';
    appendFixed(out, p.Gz, 6);
    out += '\n';
}

namespace
{
// The table as it is written: the header before the first point of any session, then a line per
// point, each put to the file as soon as it is made.
class CCsvTable
{
public:
    explicit CCsvTable(CExportTextFile& file) : m_file(file) {}

    // The next listed session: its place in the list is its track id, its lap walk starts at 0.
    void nextSession(int timezone, std::vector<LapRecord_S> laps)
    {
        ++m_track;
        m_index = 0;
        m_timezone = timezone;
        m_walk = CCsvLapWalk(std::move(laps));
    }
    // The session's next points, in store order.
    void put(const WayPoint_S* points, int count)
    {
        if (count <= 0)
            return;
        // Held back until some session has a point, so without points nothing is put in the file.
        if (!m_bAnyPoint)
            m_file.put(kCsvHeaderLine);
        m_bAnyPoint = true;
        for (int i = 0; i < count; ++i)
        {
            m_line.clear();
            appendCsvLine(m_line, points[i], ++m_index, m_track, m_walk.lapOf(points[i].id), m_timezone);
            m_file.put(m_line);
        }
    }
    ExportResult_S finish()
    {
        // The commit comes first, so its failure is reported even when there was no point.
        if (!m_file.commit())
            return ExportResult_S::failed(m_file.error());
        if (!m_bAnyPoint)
            return ExportResult_S::nothing(L"the sessions have no points");
        return ExportResult_S::ok();
    }

private:
    CExportTextFile& m_file;
    CCsvLapWalk m_walk{{}};
    std::string m_line;
    int m_track = 0;
    int m_index = 0;
    int m_timezone = 0;
    bool m_bAnyPoint = false;
};

std::vector<LapRecord_S> lapsOf(int sessionId)
{
    std::vector<LapRecord_S> laps;
    CSessAnaDb ana(sessionId, 0);
    const int n = ana.countLaps();
    if (n > 0)
    {
        laps.assign(static_cast<size_t>(n), LapRecord_S{});
        const int read = ana.queryAllLaps(laps.data(), n);
        // Records the query did not fill are cut off, and a negative result leaves no laps.
        laps.resize(static_cast<size_t>(read > 0 ? read : 0));
    }
    return laps;
}
} // namespace

ExportResult_S writeCsvFile(const CString& path, const std::vector<CsvSession_S>& sessions)
{
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    CCsvTable table(file);
    for (const CsvSession_S& session : sessions)
    {
        table.nextSession(session.timezone, session.laps);
        table.put(session.points, session.count);
    }
    return table.finish();
}

ExportResult_S exportSessionCsv(const CString& path, const std::vector<CString>* sessionIds)
{
    CSessListDb* store = CSessListDb::getInstance();
    if (!store || !sessionIds || sessionIds->empty())
        return ExportResult_S::nothing(L"no session");
    // The laps come from the analysis store.
    ExportResult_S refused;
    // Checked before create, so a refused export returns without opening the target.
    if (exportRefusesDamaged(*sessionIds, true, &refused))
        return refused;
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    CCsvTable table(file);
    // One session at a time, its points a block at a time: twenty long sessions take no more
    // memory than one block.
    for (const CString& text : *sessionIds)
    {
        const int id = exportSessionIdOf(text);
        SessList_S row;
        store->querySessionById(id, &row);
        bool started = false;
        forEachSessionPointBlock(id, [&](const WayPoint_S* points, int count) {
            // The laps are read only for a session with points.
            if (!started)
                table.nextSession(row.timezone, lapsOf(id));
            // Later blocks must not call nextSession again: it would raise the track number and
            // restart the index.
            started = true;
            table.put(points, count);
        });
        // A session without points still takes its number: if the second of three is empty, the
        // third remains track 3.
        if (!started)
            table.nextSession(row.timezone, {});
    }
    return table.finish();
}
