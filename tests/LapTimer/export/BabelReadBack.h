#pragma once
// Our GPX and KML files read back by independent tools (gpsbabel to its universal CSV with UTC
// times, xmllint) and checked against the stored points.

#include "WayPoint.h"

#include "support/Files.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace exporttest
{
// One point as gpsbabel read it: its columns by header name.
using BabelRow = std::map<std::string, std::string>;

inline std::vector<BabelRow> babelRead(const std::string& format, const std::string& file)
{
    const std::string csv = file + ".babel.csv";
    const testenv::ProcessResult r =
        testenv::runProcess({"gpsbabel", "-t", "-i", format, "-f", file, "-o", "unicsv,utc=0", "-F", csv});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<BabelRow> rows;
    std::istringstream in(testenv::readAll(csv));
    std::string line;
    std::vector<std::string> header;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        std::string cell;
        while (std::getline(cellsIn, cell, ','))
            cells.push_back(cell);
        if (header.empty())
        {
            header = cells;
            continue;
        }
        BabelRow row;
        for (size_t i = 0; i < cells.size() && i < header.size(); ++i)
            row[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

inline double babelNumber(const BabelRow& row, const std::string& column)
{
    auto it = row.find(column);
    return it == row.end() ? -1e9 : std::atof(it->second.c_str());
}

// "2024/03/05 23:30:00.005" ("23:30:01" on a whole second): how gpsbabel writes a UTC time.
inline std::string babelTimeOf(const WayPoint_S& p)
{
    const time_t t = p.time;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string text = buf;
    if (p.ms != 0)
    {
        std::snprintf(buf, sizeof buf, ".%03d", p.ms);
        text += buf;
    }
    return text;
}

// Every point read back at the stored position and height; with `timed`, also at its time to the
// millisecond.
inline void expectBabelPoints(const std::vector<BabelRow>& rows, const std::vector<WayPoint_S>& points,
                              bool timed)
{
    ASSERT_EQ(rows.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(babelNumber(rows[i], "Latitude"), points[i].lat, 1e-6);
        EXPECT_NEAR(babelNumber(rows[i], "Longitude"), points[i].lon, 1e-6);
        EXPECT_NEAR(babelNumber(rows[i], "Altitude"), points[i].altitude, 1e-3);
        if (!timed)
            continue;
        const auto date = rows[i].find("Date");
        const auto time = rows[i].find("Time");
        ASSERT_TRUE(date != rows[i].end() && time != rows[i].end());
        EXPECT_EQ(date->second + " " + time->second, babelTimeOf(points[i]));
    }
}

// A GPX file as strict readers take it: valid against the schema subset (expectGpxValid), read
// back by gpsbabel to
// the same positions and times, and each point's speed (m/s) found in its track-point extension
// by the extension's namespace, whatever prefix the file gives it. gpsbabel itself reads no
// speed from that extension, so the speeds are read with an XPath query.
inline void expectGpxValid(const std::string& file)
{
    const testenv::ProcessResult valid =
        testenv::runProcess({"xmllint", "--noout", "--nonet", "--schema",
                             std::string(LAPMIRA_FIXTURES_DIR) + "/gpx11-session.xsd", file});
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
}

inline void expectGpxReadsBack(const std::string& file, const std::vector<WayPoint_S>& points)
{
    expectGpxValid(file);
    expectBabelPoints(babelRead("gpx", file), points, true);
    const testenv::ProcessResult speeds = testenv::runProcess(
        {"xmllint", "--xpath",
         "//*[namespace-uri()='http://www.topografix.com/GPX/1/1' and local-name()='trkpt']"
         "/*[local-name()='extensions']/*[namespace-uri()="
         "'http://www.garmin.com/xmlschemas/TrackPointExtension/v2' and local-name()='TrackPointExtension']"
         "/*[local-name()='speed']/text()",
         file});
    ASSERT_EQ(speeds.exitCode, 0) << speeds.output;
    std::istringstream in(speeds.output);
    std::vector<double> read;
    for (double v; in >> v;)
        read.push_back(v);
    ASSERT_EQ(read.size(), points.size()) << speeds.output;
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(read[i], points[i].speed / 3.6, 1e-5) << "point " << i;
}
} // namespace exporttest
