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
    std::stable_sort(m_laps.begin(), m_laps.end(), [](const LapRecord_S& a, const LapRecord_S& b) {
        return a.start_wp != b.start_wp ? a.start_wp < b.start_wp : a.id < b.id;
    });
}

int CCsvLapWalk::lapOf(int64_t pointId)
{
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
    appendDateTime(out, static_cast<int64_t>(p.time) + static_cast<int64_t>(timezoneMinutes) * 60);
    out += ',';
    appendInt(out, p.ms);
    out += ',';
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

ExportResult_S writeCsvFile(const CString& path, const std::vector<CsvSession_S>& sessions)
{
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    bool anyPoint = false;
    std::string line;
    int track = 0;
    for (const CsvSession_S& session : sessions)
    {
        ++track;
        if (session.count <= 0)
            continue;
        if (!anyPoint)
            file.put(kCsvHeaderLine);
        anyPoint = true;
        CCsvLapWalk walk(session.laps);
        for (int i = 0; i < session.count; ++i)
        {
            const WayPoint_S& p = session.points[i];
            line.clear();
            appendCsvLine(line, p, i + 1, track, walk.lapOf(p.id), session.timezone);
            file.put(line);
        }
    }
    if (!file.commit())
        return ExportResult_S::failed(file.error());
    if (!anyPoint)
        return ExportResult_S::nothing(L"the sessions have no points");
    return ExportResult_S::ok();
}

ExportResult_S exportSessionCsv(const CString& path, const std::vector<CString>* sessionIds)
{
    CSessListDb* store = CSessListDb::getInstance();
    if (!store || !sessionIds || sessionIds->empty())
        return ExportResult_S::nothing(L"no session");
    std::vector<std::vector<WayPoint_S>> points;
    std::vector<CsvSession_S> sessions;
    for (const CString& text : *sessionIds)
    {
        const int id = exportSessionIdOf(text);
        SessList_S row;
        store->querySessionById(id, &row);
        points.push_back(loadSessionPoints(id));
        CsvSession_S s;
        s.timezone = row.timezone;
        if (!points.back().empty())
        {
            CSessAnaDb ana(id, 0);
            const int n = ana.countLaps();
            if (n > 0)
            {
                s.laps.assign(static_cast<size_t>(n), LapRecord_S{});
                const int read = ana.queryAllLaps(s.laps.data(), n);
                s.laps.resize(static_cast<size_t>(read > 0 ? read : 0));
            }
        }
        sessions.push_back(std::move(s));
    }
    for (size_t i = 0; i < sessions.size(); ++i)
    {
        sessions[i].points = points[i].data();
        sessions[i].count = static_cast<int>(points[i].size());
    }
    return writeCsvFile(path, sessions);
}
