/*
 * Turns gate lines from text into geometry and back, and matches them against a driven path.
 * crossGates and orderBeaconLines parse the lines and test them through the same segment
 * intersection; the first writes new lines with a computed heading, the second only moves the
 * existing text. The file half builds the bytes in memory before replacing a gate file, reads text
 * files back into lines and lists folders. Nothing is kept between calls, so the functions need no
 * set order.
 */
#include "BeaconLines.h"

#include "GeoCalc.h"
#include "LocaleScopeC.h"
#include "ReplaceTextFile.h"
#include "StdioFileEx.h"
#include "zqGeoMath.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <system_error>

CString formatGateLine(int type, double lat1, double lon1, double lat2, double lon2, double heading)
{
    // Commas separate the values, so the decimal sign must be a point: under a decimal-comma
    // locale the line could not be split again.
    LocaleScopeC cLocale;
    CString line;
    line.Format(L"%d, %.10f, %.10f, %.10f, %.10f, %.10f", type, lat1, lon1, lat2, lon2, heading);
    return line;
}

CString formatGateLine5(int type, double lat1, double lon1, double lat2, double lon2)
{
    LocaleScopeC cLocale;
    CString line;
    line.Format(L"%d, %.10f, %.10f, %.10f, %.10f", type, lat1, lon1, lat2, lon2);
    return line;
}

void GateBounds_S::take(double lat, double lon)
{
    // The unset test lets the first point set all four bounds: with latitude -5 both maxLat and
    // minLat become -5, where a plain comparison would leave maxLat at 0.
    if (maxLat == 0 || lat > maxLat)
        maxLat = lat;
    if (minLat == 0 || lat < minLat)
        minLat = lat;
    if (maxLon == 0 || lon > maxLon)
        maxLon = lon;
    if (minLon == 0 || lon < minLon)
        minLon = lon;
}

namespace
{
bool segmentCrosses(const GateLine_S& gate, const WayPoint_S& from, const WayPoint_S& to)
{
    double at[2];
    return segmentIntersection(from.lat, from.lon, to.lat, to.lon, gate.lat1, gate.lon1, gate.lat2, gate.lon2,
                               at);
}

double wrap360(double h)
{
    // Exactly 360 stays 360, and a negative value comes back unchanged.
    while (h > 360.0)
        h -= 360.0;
    return h;
}
} // namespace

int firstCrossingSegment(const GateLine_S& gate, const WayPoint_S* points, int pointCount)
{
    if (!points)
        return -1;
    // The path is taken as open here: the way from the last point back to the first is not tested,
    // unlike in orderBeaconLines.
    for (int i = 0; i + 1 < pointCount; ++i)
    {
        if (segmentCrosses(gate, points[i], points[i + 1]))
            return i;
    }
    return -1;
}

double gateHeadingForSegment(const GateLine_S& gate, const WayPoint_S* points, int segment)
{
    // Reads points[segment + 1], so the segment must come from firstCrossingSegment and not be -1.
    const WayPoint_S& a = points[segment];
    const WayPoint_S& b = points[segment + 1];
    const double travel = bearingDeg(a.lon, a.lat, b.lon, b.lat);
    double h = wrap360(bearingDeg(gate.lon1, gate.lat1, gate.lon2, gate.lat2) + 90.0);
    // The cosine compares directions without caring about the 360 wrap. A gate bearing of 300
    // gives 390, wrapped to 30; with travel at 200 the difference is -170, its cosine is negative,
    // and the heading becomes 210.
    if (std::cos((h - travel) * kGeoPi / 180.0) <= 0.0)
        h = wrap360(h + 180.0);
    return h;
}

CrossedGates_S crossGates(const std::vector<CString>& lines, const WayPoint_S* points, int pointCount)
{
    CrossedGates_S out;
    for (const CString& line : lines)
    {
        GateLine_S gate;
        if (parseGateLine(line, &gate) < 5)
            continue;
        // Gates the path misses are dropped before they can touch the closed flag, the centre or
        // the bounds.
        const int seg = firstCrossingSegment(gate, points, pointCount);
        if (seg < 0)
            continue;
        const double heading = gateHeadingForSegment(gate, points, seg);
        out.lines.push_back(formatGateLine(gate.type, gate.lat1, gate.lon1, gate.lat2, gate.lon2, heading));
        if (gate.type == 0)
            out.closed = true;
        if (!out.hasCentre && (gate.type == 0 || gate.type == 1))
        {
            out.hasCentre = true;
            out.centreLat = (gate.lat1 + gate.lat2) / 2;
            out.centreLon = (gate.lon1 + gate.lon2) / 2;
        }
        out.bounds.take(gate.lat1, gate.lon1);
        out.bounds.take(gate.lat2, gate.lon2);
    }
    return out;
}

void orderBeaconLines(std::vector<CString>* lines, const WayPoint_S* points, int pointCount)
{
    if (!lines || lines->empty() || !points || pointCount < 1)
        return;
    struct Split
    {
        CString line;
        GateLine_S gate;
    };
    bool hasStart = false;
    bool hasFinish = false;
    CString startLine;
    CString finishLine;
    GateLine_S startGate;
    std::vector<Split> splits;
    for (const CString& line : *lines)
    {
        GateLine_S gate;
        parseGateLine(line, &gate);
        if (gate.type == 0 || gate.type == 1)
        {
            hasStart = true;
            startLine = line;
            startGate = gate;
        }
        else if (gate.type == 2)
        {
            hasFinish = true;
            finishLine = line;
        }
        else
        {
            splits.push_back({line, gate});
        }
    }

    std::vector<CString> ordered;
    int startSeg = 0;
    if (hasStart)
    {
        ordered.push_back(startLine);
        // A start gate that is never crossed gives -1, raised to 0 so the search below begins near
        // the head of the path.
        startSeg = std::max(0, firstCrossingSegment(startGate, points, pointCount));
    }
    // Segment k runs from point k to point k + 1; the last one closes the loop to point 0.
    const int segments = pointCount;
    auto take = [&](int k) {
        const WayPoint_S& from = points[k];
        const WayPoint_S& to = points[k + 1 < pointCount ? k + 1 : 0];
        // Takes at most one split per call; returning right after the erase also keeps the shifted
        // indexes from being used.
        for (size_t s = 0; s < splits.size(); ++s)
        {
            if (segmentCrosses(splits[s].gate, from, to))
            {
                ordered.push_back(splits[s].line);
                splits.erase(splits.begin() + static_cast<std::ptrdiff_t>(s));
                return;
            }
        }
    };
    // With 5 points and the start crossed in segment 2, this pass tests segments 3 and 4, and the
    // next one runs from 0, so splits lying before the start on the path come after the others.
    for (int k = startSeg + 1; k < segments && !splits.empty(); ++k)
        take(k);
    for (int k = 0; k < segments && !splits.empty(); ++k)
        take(k);
    for (const Split& s : splits)
        ordered.push_back(s.line);
    if (hasFinish)
        ordered.push_back(finishLine);
    *lines = std::move(ordered);
}

std::string gateFileBytes(const std::vector<CString>& lines, const wchar_t* lineEnd)
{
    CString text;
    for (const CString& line : lines)
    {
        text += line;
        text += lineEnd;
    }
    return unicodeTextBytes(text);
}

bool writeGateFile(const CString& path, const std::vector<CString>& lines, const wchar_t* lineEnd, int* err)
{
    // A track's gates are all in this one file: a kill or a failed write must keep the old one.
    return plat::replaceFile(plat::wideToUtf8(path.str()), gateFileBytes(lines, lineEnd), err);
}

bool readTextLines(const CString& path, std::vector<CString>* lines)
{
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return false;
    CString line;
    // Lines are appended: what the caller's vector already holds stays in front.
    while (file.ReadString(line))
        lines->push_back(line);
    file.Close();
    return true;
}

std::vector<CString> listFolderFiles(const CString& folder, const wchar_t* ext)
{
    namespace fs = std::filesystem;
    std::vector<CString> out;
    std::error_code ec;
    const fs::path dir(plat::wideToUtf8(folder.str()));
    // The error code overloads keep a missing or unreadable folder from throwing; the loop then
    // ends with what was found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file(ec))
            continue;
        const CString name(plat::utf8ToWide(it->path().filename().string()));
        const CString dot(ext);
        // The name must be longer than the extension, so a file called just ".bcn" is left out.
        if (name.GetLength() > dot.GetLength() && name.Right(dot.GetLength()).CompareNoCase(dot) == 0)
            out.push_back(folder + L"/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool parseBcnHeader(const CString& line, int* type, int* count)
{
    int t = 0;
    int n = 0;
    if (std::swscanf(line.GetString(), L"%d , %d", &t, &n) != 2)
        return false;
    // "1.5, 103.8" is a boundary point, not a header.
    const int dot = line.Find(L'.');
    // "1, 103.8" scans as 1 and 103, so the two numbers alone don't prove a header; the outputs
    // are written only after this test.
    if (dot >= 0)
        return false;
    *type = t;
    *count = n;
    return true;
}
