#pragma once
// The points of one or more sessions as one comma-separated table: a header line, then a line
// per point with its position in its session, the session's position in the export, its lap,
// UTC and local date and time, position, height, speed, heading and G values.

#include "ExportResult.h"
#include "LapRecords.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

// Reads and writes one listed session at a time, its points a block at a time, so the memory it
// takes does not grow with the sessions or their length.
ExportResult_S exportSessionCsv(const CString& path, const std::vector<CString>* sessionIds);

extern const char* const kCsvHeaderLine;

// The lap of each point of a session, walked forward point by point: the current lap becomes a
// lap once the walk reaches its first point's id, so it holds however the session's point ids
// run (they need not be 1..N) and costs one step per lap over the whole session.
class CCsvLapWalk
{
public:
    explicit CCsvLapWalk(std::vector<LapRecord_S> laps);
    // The lap id for the point with this stored id; 0 before the first lap. Ids must come in
    // ascending order.
    int lapOf(int64_t pointId);

private:
    std::vector<LapRecord_S> m_laps; // by first point, then by id
    size_t m_next = 0;
    int m_current = 0;
};

// One listed session as the table takes it: its points (not owned), its time zone and its laps.
struct CsvSession_S
{
    const WayPoint_S* points = nullptr;
    int count = 0;
    int timezone = 0;
    std::vector<LapRecord_S> laps;
};
// The table of the sessions in list order (their place in the list is their track id); a file of
// 0 bytes when none has points.
ExportResult_S writeCsvFile(const CString& path, const std::vector<CsvSession_S>& sessions);

// One data line, with its line feed.
void appendCsvLine(std::string& out, const WayPoint_S& p, int index, int track, int lap, int timezoneMinutes);
