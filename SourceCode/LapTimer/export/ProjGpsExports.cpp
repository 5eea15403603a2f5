/*
 * Exports a project's lines through one of four format writers, all following the same course:
 * refuse an empty list, open the writer, feed it points, save, and let keepWriteError turn the
 * outcome into the return value and *err. NMEA, CSV and track points share one walk that passes on
 * only points with a GPS record; PCX5 walks the lines itself because it needs a header per line.
 * CSV sorts the caller's list, while the others sort a copy of the line pointers.
 */
#include "ProjGpsExports.h"

#include "ProjLineWalk.h"
#include "hxlCsvWriter.h"
#include "hxlNmeaWriter.h"
#include "hxlPcx5Writer.h"
#include "hxlTrackPointWriter.h"

#include "zqGeoMath.h"

#include <algorithm>

namespace
{
std::vector<hxlLine_C*> sortedLines(utList_C& list)
{
    std::vector<hxlLine_C*> lines = linesOf(list);
    // A stable sort keeps lines that compare equal in their list order, so repeated exports of the
    // same list come out alike.
    if (lines.size() > 1)
        std::stable_sort(lines.begin(), lines.end(),
                         [](hxlLine_C* a, hxlLine_C* b) { return compareLinesByTime(a, b) < 0; });
    return lines;
}

struct GpsSample_S
{
    uint32_t high = 0;
    uint32_t low = 0;
    double speed = 0;
};

// Every way point of the lines that has a GPS record, with the line's number (from 1) and the
// way point before it on the chain (null for the first).
template <class Fn> void forEachGpsPoint(const std::vector<hxlLine_C*>& lines, Fn&& fn)
{
    int number = 0;
    for (hxlLine_C* line : lines)
    {
        // Counts lines without any GPS point too, so the numbers passed to fn can have gaps.
        ++number;
        hxlWayPoint_C* prev = nullptr;
        forEachLinePoint(line, [&](hxlWayPoint_C* p) {
            GpsSample_S s;
            if (p->getGpsLog(&s.high, &s.low, &s.speed))
                fn(number, line, p, prev, s);
            // Moves on even when the point has no GPS record. With A and C recorded and B not, C
            // arrives with B as its predecessor.
            prev = p;
        });
    }
}

bool csvExport(const wchar_t* path, utList_C& list, int zoneMinutes, int layout, int* err)
{
    if (list.count() == 0)
        return false;
    // Sorting comes before linesOf, which takes its order from the list.
    hxlSortLinesByTime(list);
    const std::vector<hxlLine_C*> lines = linesOf(list);
    hxlCsvWriter_C writer(zoneMinutes, layout);
    if (!writer.open(path))
        return keepWriteError(false, writer, err);
    writer.writeHeader();
    int currentLine = 0;
    double heading = 0;
    forEachGpsPoint(lines, [&](int number, hxlLine_C* line, hxlWayPoint_C* p, hxlWayPoint_C*, const GpsSample_S& s) {
        // The heading is carried from row to row, so it has to be reset here or a line of a single
        // point would show the last heading of the line before.
        if (number != currentLine)
        {
            currentLine = number;
            heading = 0;
        }
        // The heading looks forward to the next point, recorded or not. The last point has none
        // ahead and keeps the previous value: with A to B at 90 degrees and B to C at 180, the
        // rows read 90, 180, 180.
        hxlWayPoint_C* next = p == line->getLastWayPoint() ? nullptr : p->nextPoint();
        if (next)
            heading = bearingDeg(p->getLongitude(), p->getLatitude(), next->getLongitude(), next->getLatitude());
        double gx = 0;
        double gy = 0;
        double gz = 0;
        p->getGSensor(&gx, &gy, &gz);
        writer.writeRow(number, 0, p->getLatitude(), p->getLongitude(), p->getAltitude(), s.high, s.low, s.speed,
                        heading, p->getFixValue(), gx, gy, gz, p->getFirstViaPoint() != nullptr);
    });
    return keepWriteError(writer.save(), writer, err);
}
} // namespace

bool projExportNmea(const wchar_t* path, utList_C& list, int* err)
{
    if (list.count() == 0)
        return false;
    hxlNmeaWriter_C writer;
    if (!writer.open(path))
        return keepWriteError(false, writer, err);
    forEachGpsPoint(sortedLines(list),
                    [&](int, hxlLine_C*, hxlWayPoint_C* p, hxlWayPoint_C* prev, const GpsSample_S& s) {
                        // Looks back, unlike the CSV heading: the first point of each line gets 0
                        // and every later one the bearing from its predecessor.
                        const double heading = prev ? bearingDeg(prev->getLongitude(), prev->getLatitude(),
                                                                 p->getLongitude(), p->getLatitude())
                                                    : 0.0;
                        writer.writePoint(p->getLatitude(), p->getLongitude(), p->getAltitude(), s.speed, heading,
                                          s.high, s.low, nullptr);
                    });
    return keepWriteError(writer.save(), writer, err);
}

bool projExportTrackPoints(const wchar_t* path, utList_C& list, int* err)
{
    if (list.count() == 0)
        return false;
    hxlTrackPointWriter_C writer;
    if (!writer.open(path))
        return keepWriteError(false, writer, err);
    const std::vector<hxlLine_C*> lines = sortedLines(list);
    writer.writeHeader(0);
    forEachGpsPoint(lines, [&](int, hxlLine_C*, hxlWayPoint_C* p, hxlWayPoint_C*, const GpsSample_S& s) {
        writer.writePoint(p->getLatitude(), p->getLongitude(), p->getAltitude(), s.high, s.low);
    });
    return keepWriteError(writer.save(), writer, err);
}

bool projExportPcx5(const wchar_t* path, utList_C& list, int* err)
{
    if (list.count() == 0)
        return false;
    hxlPcx5Writer_C writer;
    if (!writer.open(path))
        return keepWriteError(false, writer, err);
    for (hxlLine_C* line : sortedLines(list))
    {
        if (!line)
            continue;
        // Written before the points are looked at, so a line without GPS records still leaves its
        // header in the file.
        writer.writeTrackHeader(line->getName());
        forEachLinePoint(line, [&](hxlWayPoint_C* p) {
            GpsSample_S s;
            if (p->getGpsLog(&s.high, &s.low, &s.speed))
                writer.writePoint(p->getLatitude(), p->getLongitude(), p->getAltitude(), s.high, s.low);
        });
    }
    return keepWriteError(writer.save(), writer, err);
}

bool projExportCsv(const wchar_t* path, utList_C& lines, int zoneMinutes, int* err)
{
    // The two CSV exports differ only in the layout number passed to the writer, 0 here and 1 for
    // the other.
    return csvExport(path, lines, zoneMinutes, 0, err);
}

bool projExportCsvRcr(const wchar_t* path, utList_C& lines, int zoneMinutes, int* err)
{
    return csvExport(path, lines, zoneMinutes, 1, err);
}
