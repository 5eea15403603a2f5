// The session writers over sessions stored through the real stores, compared with golden files
// and read back by independent tools (xmllint, gpsbabel).

#include "BabelReadBack.h"
#include "ExportFixture.h"

#include "ExportSessionCsv.h"
#include "ExportSessionVbo.h"
#include "ExportTextFile.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "NmeaWriter.h"
#include "RoadbookDb.h"
#include "RoadbookHtml.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionExport.h"
#include "WriteFailure.h"

#include "support/CommaDecimalLocale.h"
#include "support/FileSizeLimit.h"
#include "support/Process.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace exporttest;

namespace
{
// Session starts in epoch seconds; the fractions of a second are passed to point() separately, in
// milliseconds.
constexpr int32_t kDay0530 = 1709642096;  // 2024-03-05 12:34:56 UTC
// Half an hour before midnight UTC, so a session zone pushes the local date over: with 480 minutes
// 23:30 becomes 07:30 on 6 March.
constexpr int32_t kDay2330 = 1709681400;  // 2024-03-05 23:30:00 UTC
constexpr int32_t kMidnight = 1709596800; // 2024-03-05 00:00:00 UTC

// The zone is in minutes east of UTC, so 480 is UTC+8. The defaults give a UTC session, and tests
// override only the field their output depends on.
SessList_S row(int devModel = 0, int timezone = 0, int32_t start = kDay0530)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.devModel = devModel;
    s.timezone = timezone;
    s.startTime = start;
    s.sName = L"Ring";
    return s;
}

// Splits at line feeds only. A final line feed adds no empty last line, so the size is the number
// of written lines; a carriage return would stay at the end of its line and show up in the
// comparisons.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

class SessionWritersTest : public ExportTest
{
protected:
    // Two points per lap: session A (UTC+8) with laps 1 and 2, session B with lap 1.
    void addKmlSessions()
    {
        // Arguments of point() after the id are seconds, milliseconds, latitude, longitude,
        // height, course and speed in km/h; those left out take the fixture's defaults.
        m_a = addSession(row(0, 480), {point(1, kMidnight, 250, 24.1, 121.1, 10, 0, 36),
                                       point(2, kMidnight + 1, 0, 24.2, 121.2, 11),
                                       point(3, kMidnight + 2, 0, 24.3, 121.3, 12),
                                       point(4, kMidnight + 3, 0, 24.4, 121.4, 13)});
        // lapRow() takes the lap id and then its first and last point id, both inclusive: lap 1 is
        // points 1 and 2, lap 2 is points 3 and 4.
        addLaps(m_a, {lapRow(1, 1, 2), lapRow(2, 3, 4)});
        m_b = addSession(row(), {point(1, kMidnight, 0, -1.5, -2.5), point(2, kMidnight + 1, 0, -1.6, -2.6)});
        addLaps(m_b, {lapRow(1, 1, 2)});
    }
    // Ids the store gave the two sessions. They stay 0 until addKmlSessions() has run, so a test
    // calls it before it builds a list from them.
    int m_a = 0;
    int m_b = 0;
};

TEST_F(SessionWritersTest, VboMatchesGoldenAndWritesOnlyTheFirstSession)
{
    // The points cover 999 ms, both signs of latitude and longitude, a latitude of exactly 0, a
    // negative height and a course just under 360, where rounding or a lost sign would change the
    // text.
    const int id = addSession(row(2), {point(1, kDay0530, 999, 51.5, 7.125, 123.456, 270.5, 123.4567),
                                       point(2, kDay0530 + 1, 5, -33.5, 151.25, -12.34),
                                       point(3, kDay0530 + 2, 500, 0, -0.25, 5, 359.999, 36)});
    // Listed second with a point of its own: if the exporter went on past the first session, the
    // file would no longer equal the golden.
    const int other = addSession(row(), {point(1, kDay0530, 0, 1, 1)});
    const std::vector<CString> list = ids({id, other});
    const ExportResult_S r = exportSessionVbo(wide(outFile("s.vbo")), &list);
    EXPECT_EQ(r.status, EXPORT_WRITTEN) << r.error.str().size();
    EXPECT_EQ(testenv::readAll(outFile("s.vbo")), golden("session.vbo"));
    // The same bytes in a locale whose decimal point is a comma.
    std::string why;
    // Where no such locale is installed the call returns false and this half is left out without
    // failing the test.
    if (testenv::useCommaDecimalLocale(why))
    {
        // The result is kept and the C locale restored before anything is asserted. ASSERT_TRUE
        // returns from the test on failure, and the comma locale would then stay set for the tests
        // that follow in this process.
        const bool written = exportSessionVbo(wide(outFile("c.vbo")), &list).written();
        testenv::useCLocale();
        ASSERT_TRUE(written);
        EXPECT_EQ(testenv::readAll(outFile("c.vbo")), golden("session.vbo"));
    }
}

TEST_F(SessionWritersTest, VboOfASessionWithoutPointsIsAnEmptyFile)
{
    const int id = addSession(row(), {});
    // Old content shows that the target really is emptied: a listed session without points
    // truncates the file although the status is EXPORT_NOTHING.
    testenv::writeFile(outFile("s.vbo"), "old");
    const std::vector<CString> list = ids({id});
    EXPECT_EQ(exportSessionVbo(wide(outFile("s.vbo")), &list).status, EXPORT_NOTHING);
    EXPECT_EQ(testenv::readAll(outFile("s.vbo")), "");
    // A null list is told apart from an empty session: it does not touch the target, so n.vbo must
    // be missing from the folder listing below.
    EXPECT_EQ(exportSessionVbo(wide(outFile("n.vbo")), nullptr).status, EXPORT_NOTHING);
    EXPECT_EQ(outFiles(), std::vector<std::string>{"s.vbo"});
}

TEST_F(SessionWritersTest, VboHeightsAndMinutes)
{
    // Heights are cut towards zero at two decimals, not rounded: 123.456 gives 123.45. The text is
    // padded with zeros to eight characters, the sign included, and -0.5 keeps its minus although
    // its whole part is 0.
    struct Case
    {
        double alt;
        const char* text;
    } cases[] = {
        {5, "00005.00"}, {123.456, "00123.45"}, {-12.34, "-0012.34"}, {-0.5, "-0000.50"}, {0, "00000.00"}};
    for (const Case& c : cases)
    {
        std::string line;
        appendVboDataLine(line, point(1, 0, 0, 0, 0, c.alt));
        // The height is the last cell of the data line, so the text after the last space, with its
        // line feed, is all that has to match.
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::string(c.text) + "\n") << c.alt;
    }
    // Degrees become minutes without their sign: 33.5 * 60 = 2010 for the southern latitude,
    // 151.25 * 60 = 9075 for the eastern longitude.
    EXPECT_DOUBLE_EQ(vboMinutes(-33.5), 2010.0);
    EXPECT_DOUBLE_EQ(vboMinutes(151.25), 9075.0);
}

TEST_F(SessionWritersTest, CsvMatchesGoldenAcrossSessions)
{
    std::vector<WayPoint_S> a = {point(1, kDay2330, 0, -33.5, -0.25, 10, 90, 50),
                                 point(2, kDay2330 + 1, 250, -33.5, -0.25, 10, 90, 50),
                                 point(3, kDay2330 + 2, 500, -33.5, -0.25, 10, 90, 50)};
    // Three different values, one of them negative, so that swapped axes or a lost sign would show
    // in the golden.
    for (WayPoint_S& p : a)
    {
        p.Gx = 0.5;
        p.Gy = -0.25;
        p.Gz = 1;
    }
    const int first = addSession(row(0, 480), a);
    // The lap begins at the second point, which leaves the first one outside any lap; such points
    // get lap id 0.
    addLaps(first, {lapRow(1, 2, 3)});
    const int empty = addSession(row(), {});
    const int second =
        addSession(row(), {point(1, kDay2330, 0, 24.5, 121.25), point(2, kDay2330 + 1, 999, 24.5, 121.25)});
    // A session without points adds nothing, not even its place: the second session keeps the
    // number of its place in the list.
    const std::vector<CString> list = ids({first, second, empty});
    ASSERT_TRUE(exportSessionCsv(wide(outFile("s.csv")), &list).written());
    EXPECT_EQ(testenv::readAll(outFile("s.csv")), golden("sessions.csv"));
}

TEST_F(SessionWritersTest, CsvLapIdsFollowTheLapStartsWhateverThePointIds)
{
    // Point ids starting at 101 (an earlier cut removed the first hundred).
    std::vector<WayPoint_S> points;
    for (int i = 0; i < 15; ++i)
        points.push_back(point(101 + i, kDay2330 + i, 0, 1, 1));
    const int id = addSession(row(), points);
    addLaps(id, {lapRow(7, 105, 111), lapRow(8, 112, 115)});
    // The same session listed twice: the lap search has to start afresh for each entry, or the
    // second round would begin where the first ended.
    const std::vector<CString> list = ids({id, id});
    ASSERT_TRUE(exportSessionCsv(wide(outFile("s.csv")), &list).written());
    const std::vector<std::string> lines = linesOf(testenv::readAll(outFile("s.csv")));
    // The header line and two rounds of 15 points.
    ASSERT_EQ(lines.size(), 31u);
    std::string laps;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        // Finds the second comma; the lap id is the third cell, between it and the next comma.
        const size_t a = lines[i].find(',', lines[i].find(',') + 1);
        laps += lines[i].substr(a + 1, lines[i].find(',', a + 1) - a - 1) + " ";
    }
    // Ids 101 to 104 lie before the first lap and give four zeros, 105 to 111 give seven times 7,
    // and 112 to 115 four times 8. Matching laps by row position instead of point id would give
    // other runs.
    const std::string one = "0 0 0 0 7 7 7 7 7 7 7 8 8 8 8 ";
    EXPECT_EQ(laps, one + one); // and again from 0 for the second listed session
}

TEST_F(SessionWritersTest, CsvReadInBlocksIsTheTableOfThePointsInMemory)
{
    // Sessions read a block at a time from the store: ids across several blocks (from 101), ids
    // far apart, and one point; the file must equal the table of the same points in memory.
    std::vector<std::vector<WayPoint_S>> sets(3);
    // Ten points a second: i = 123 is 12 seconds after the start and 300 ms. The ids run without a
    // gap from 101 to 9100.
    for (int i = 0; i < 9000; ++i)
        sets[0].push_back(
            point(101 + i, kDay2330 + i / 10, (i % 10) * 100, 24.5 + i * 1e-5, 121.25, 1, 2, 3));
    // Three points whose ids span nine million: a reader that steps through id ranges must cross
    // the empty stretches without stopping early or losing a point.
    sets[1] = {point(1, kDay2330, 0, 1, 2), point(5000000, kDay2330 + 1, 0, 1, 2),
               point(9000000, kDay2330 + 2, 0, 1, 2)};
    sets[2] = {point(7, kDay2330, 0, 1, 2)};
    // Laps by set: two that begin in the middle of the long run, one that starts only at the
    // second of the sparse points, and none for the single point.
    const std::vector<std::vector<LapRecord_S>> laps = {
        {lapRow(1, 4196, 8000), lapRow(2, 8197, 9100)}, {lapRow(3, 5000000, 9000000)}, {}};
    std::vector<CString> list;
    // Sized once up front and filled by index, so that memory[i] and sets[i] describe the same
    // session.
    std::vector<CsvSession_S> memory(sets.size());
    for (size_t i = 0; i < sets.size(); ++i)
    {
        const int id = addSession(row(0, 60), sets[i]);
        addLaps(id, laps[i]);
        list.push_back(CString(std::to_wstring(id)));
        // Only a pointer is kept here, not the points. The vectors in sets must stay alive and
        // unchanged until writeCsvFile() has returned.
        memory[i].points = sets[i].data();
        memory[i].count = static_cast<int>(sets[i].size());
        // The same 60 minutes the stored session was given in row(); with another zone the two
        // files would differ for a reason that has nothing to do with the blocks.
        memory[i].timezone = 60;
        memory[i].laps = laps[i];
    }
    ASSERT_TRUE(exportSessionCsv(wide(outFile("store.csv")), &list).written());
    ASSERT_TRUE(writeCsvFile(wide(outFile("memory.csv")), memory).written());
    const std::string text = testenv::readAll(outFile("store.csv"));
    // The header and the points of the three sets. Without this count two files that were cut
    // short in the same way would still compare equal.
    EXPECT_EQ(linesOf(text).size(), 1u + 9000 + 3 + 1);
    // Compared as a plain bool, so a mismatch does not print both files of more than nine thousand
    // lines.
    EXPECT_TRUE(text == testenv::readAll(outFile("memory.csv")));
}

TEST_F(SessionWritersTest, GpxMatchesGoldenWithOneSegmentPerSessionWithPoints)
{
    const int a = addSession(row(), {point(1, kDay2330, 5, 24.5, 121.25, 12.5, 0, 36),
                                     point(2, kDay2330 + 1, 0, -33.5, -0.25, -3)});
    const int none = addSession(row(), {});
    // Second -1 with 999 ms is one millisecond before the epoch, 1969-12-31 23:59:59.999. The
    // milliseconds are added to the second even when it is negative.
    const int b = addSession(row(), {point(1, -1, 999, 1, 2, 0, 0, 72)});
    // The session without points stands both first and between the two others, the places where an
    // empty segment or a wrongly closed one would appear.
    const std::vector<CString> list = ids({none, a, none, b});
    ASSERT_TRUE(exportSessionGpx(wide(outFile("s.gpx")), &list).written());
    EXPECT_EQ(testenv::readAll(outFile("s.gpx")), golden("sessions.gpx"));

    expectGpxValid(outFile("s.gpx"));

    // No points at all: no file, an existing one untouched.
    testenv::writeFile(outFile("old.gpx"), "keep");
    const std::vector<CString> empty = ids({none});
    EXPECT_EQ(exportSessionGpx(wide(outFile("old.gpx")), &empty).status, EXPORT_NOTHING);
    EXPECT_EQ(testenv::readAll(outFile("old.gpx")), "keep");
}

TEST_F(SessionWritersTest, GpxValidatesAndReadsBackWithTimesAndSpeedsFromTheExtension)
{
    // Every point back at its place, time and speed, the speed found in the track-point
    // extension.
    std::vector<WayPoint_S> a;
    // Times, heights and speeds change at different rates, so a value read back from a
    // neighbouring point does not pass for the right one. The milliseconds run from 5 to 905,
    // which checks that the leading zeros of the fraction are kept.
    for (int i = 0; i < 30; ++i)
        a.push_back(point(i + 1, kDay2330 + i / 10, (i % 10) * 100 + 5, 24.5 + i * 1e-5, 121.25 - i * 2e-5,
                          12.5 + (i % 7), 0, 36 + (i % 50) * 0.9));
    const std::vector<WayPoint_S> b = {point(1, kMidnight, 999, -33.5, -0.25, -3, 0, 0)};
    const std::vector<CString> list = ids({addSession(row(), a), addSession(row(), b)});
    ASSERT_TRUE(exportSessionGpx(wide(outFile("s.gpx")), &list).written());
    // The expected points in list order, the 30 of the first session followed by the one of the
    // second, although that one is earlier in time.
    std::vector<WayPoint_S> all = a;
    all.insert(all.end(), b.begin(), b.end());
    expectGpxReadsBack(outFile("s.gpx"), all);
}

TEST_F(SessionWritersTest, KmlLapsMatchGoldenAndEndProgressAt100)
{
    addKmlSessions();
    // The two lists are read in parallel, one lap for each session entry: A lap 1, A lap 2, B lap
    // 1, A lap 1 once more, and A lap 9. A session may therefore come back later in the list, and
    // a lap may be repeated.
    const std::vector<CString> sess = ids({m_a, m_a, m_b, m_a, m_a});
    const std::vector<CString> laps = ids({1, 2, 1, 1, 9}); // lap 9 does not exist: skipped
    std::atomic<int> progress{0};
    ASSERT_TRUE(exportSessionKml(wide(outFile("l.kml")), false, &sess, &laps, &progress).written());
    EXPECT_EQ(testenv::readAll(outFile("l.kml")), golden("laps.kml"));
    EXPECT_EQ(progress.load(), 100);
    const testenv::ProcessResult check = testenv::runProcess({"xmllint", "--noout", outFile("l.kml")});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(SessionWritersTest, KmlWithWayPointsMatchesGolden)
{
    addKmlSessions();
    const std::vector<CString> sess = ids({m_a});
    const std::vector<CString> laps = ids({1});
    std::atomic<int> progress{0};
    ASSERT_TRUE(exportSessionKml(wide(outFile("w.kml")), true, &sess, &laps, &progress).written());
    const std::string text = testenv::readAll(outFile("w.kml"));
    EXPECT_EQ(text, golden("waypoints.kml"));
    EXPECT_EQ(progress.load(), 100);
    // Every style reference is local ("#id") and names a style of the document, so a reader
    // that resolves it as a URL finds it.
    int references = 0;
    for (size_t at = text.find("<styleUrl>"); at != std::string::npos; at = text.find("<styleUrl>", at + 1))
    {
        const size_t begin = at + std::string("<styleUrl>").size();
        const std::string url = text.substr(begin, text.find("</styleUrl>", begin) - begin);
        ASSERT_EQ(url.substr(0, 1), "#") << url;
        EXPECT_NE(text.find("<Style id='" + url.substr(1) + "'>"), std::string::npos) << url;
        ++references;
    }
    // Guards the loop above: with no styleUrl in the text it would run zero times and check
    // nothing.
    EXPECT_GT(references, 1);
}

TEST_F(SessionWritersTest, KmlThatWritesNothingEndsProgressAtMinusOne)
{
    addKmlSessions();
    const int none = addSession(row(), {});
    struct Case
    {
        const char* what;
        std::vector<CString> sess;
        std::vector<CString> laps;
        std::string target;
    } cases[] = {
        {"no points", ids({none}), {}, outFile("n.kml")},
        {"only bad laps", ids({m_a, m_b}), ids({3, 0}), outFile("n.kml")},
        {"fewer laps than sessions", ids({m_a, m_b}), ids({1}), outFile("n.kml")},
        {"unwritable", ids({m_a}), {}, outFile("missing/n.kml")},
    };
    for (const Case& c : cases)
    {
        // Starts at 0 for each case, so the -1 must have been set by this very call. Someone
        // polling the value needs it to tell a failed export from one still running.
        std::atomic<int> progress{0};
        EXPECT_FALSE(exportSessionKml(wide(c.target), false, &c.sess, &c.laps, &progress).written())
            << c.what;
        EXPECT_EQ(progress.load(), -1) << c.what;
    }
    // Checked once for all cases: neither the three that had nothing to write nor the unwritable
    // one left a file behind.
    EXPECT_TRUE(outFiles().empty());
    // Whole sessions, without a lap list, and without anyone polling.
    const std::vector<CString> whole = ids({m_a, m_b});
    EXPECT_TRUE(exportSessionKml(wide(outFile("s.kml")), false, &whole, nullptr, nullptr).written());
    EXPECT_NE(testenv::readAll(outFile("s.kml")).find("<name>Lap 2</name>"), std::string::npos);
}

// The checksum as the NMEA standard defines it, written apart from the writer's.
std::string independentChecksum(const std::string& line)
{
    unsigned char x = 0;
    // The exclusive or covers the characters between the leading dollar sign, skipped by starting
    // at 1, and the asterisk, which is not included.
    for (size_t i = 1; i < line.size() && line[i] != '*'; ++i)
        x = static_cast<unsigned char>(x ^ static_cast<unsigned char>(line[i]));
    // Two hexadecimal digits and the terminating zero; %02X keeps the leading zero of a value
    // below 16.
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", x);
    return buf;
}

TEST_F(SessionWritersTest, NmeaMatchesGoldenWithValidChecksums)
{
    // 18.52 km/h is exactly 10 knots, the unit NMEA speeds are written in.
    const int a = addSession(row(), {point(1, 1704151815, 250, 25.5, 121.25, 12.5, 90, 18.52)});
    // The last second of 1999, with minutes that round up at four decimals: 9.99996 gains a digit
    // as 10.0000, and 59.99999 would read 60.0000 unless it is carried into the degrees, 121 to
    // 122.
    const int b = addSession(row(), {point(1, 946684799, 0, -9.99996 / 60, 121 + 59.99999 / 60, -5, 0, -1)});
    const std::vector<CString> list = ids({a, b});
    ASSERT_TRUE(exportSessionNmea(wide(outFile("p.nmea")), &list).written());
    const std::string text = testenv::readAll(outFile("p.nmea"));
    EXPECT_EQ(text, golden("points.nmea"));
    for (const std::string& line : linesOf(text))
    {
        // Makes sure substr() below gets a valid start; on a shorter line size() - 2 could wrap
        // round and throw.
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(line.substr(line.size() - 2), independentChecksum(line)) << line;
    }
}

TEST_F(SessionWritersTest, NmeaCoordinates)
{
    EXPECT_EQ(formatNmeaLatitude(25.5), "2530.0000,N");
    EXPECT_EQ(formatNmeaLongitude(121.25), "12115.0000,E");
    EXPECT_EQ(formatNmeaLatitude(-0.1), "0006.0000,S");
    // Whole degrees and minutes are both padded: 0.0875 * 60 = 5.25 minutes, written 05.2500
    // behind the degrees 05.
    EXPECT_EQ(formatNmeaLatitude(5.0875), "0505.2500,N");
    // 59.99999 minutes round to 60.0000 and are carried, so 179 degrees become 180 with 00.0000
    // minutes. The sign only decides the letter.
    EXPECT_EQ(formatNmeaLongitude(-(179 + 59.99999 / 60)), "18000.0000,W");
    std::string sum = "xx";
    // An empty sentence has no checksum, and the caller's string is left as it was.
    nmeaChecksum("", sum);
    EXPECT_EQ(sum, "xx");
    nmeaChecksum("GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0", sum);
    EXPECT_EQ(sum, "32");
}

TEST_F(SessionWritersTest, NmeaReadBackByGpsbabelGivesTheSamePoints)
{
    std::vector<WayPoint_S> points;
    // Five points keep the second a single digit, as the time comparison below builds it as
    // "23:30:0" and the index. Every point is at half a second, so a dropped fraction shows.
    for (int i = 0; i < 5; ++i)
        points.push_back(
            point(i + 1, kDay2330 + i, 500, -33.5 + i * 0.001, 151.25 - i * 0.002, 20 + i, 45, 50 + i));
    const int id = addSession(row(), points);
    const std::vector<CString> list = ids({id});
    ASSERT_TRUE(exportSessionNmea(wide(outFile("p.nmea")), &list).written());
    // -t makes gpsbabel handle tracks, and utc=0 has it write the times in UTC, so the result does
    // not depend on the zone of the machine.
    const testenv::ProcessResult r =
        testenv::runProcess({"gpsbabel", "-t", "-i", "nmea", "-f", outFile("p.nmea"), "-o", "unicsv,utc=0",
                             "-F", outFile("back.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> lines = linesOf(testenv::readAll(outFile("back.csv")));
    // One line for each point below the header line of the CSV.
    ASSERT_EQ(lines.size(), points.size() + 1) << testenv::readAll(outFile("back.csv"));
    for (size_t i = 0; i < points.size(); ++i)
    {
        std::vector<std::string> cells;
        std::istringstream in(lines[i + 1]);
        std::string cell;
        while (std::getline(in, cell, ','))
            cells.push_back(cell);
        // Cells up to index 8, the time, are read below; a shorter line has to stop the test here.
        ASSERT_GE(cells.size(), 9u) << lines[i + 1];
        // Four decimals of a minute are steps of 0.0001 / 60, about 1.7e-6 degrees, so a
        // coordinate cannot come back exactly and the tolerance has to be a little wider than
        // that.
        EXPECT_NEAR(std::atof(cells[1].c_str()), points[i].lat, 3e-6) << lines[i + 1];
        EXPECT_NEAR(std::atof(cells[2].c_str()), points[i].lon, 3e-6) << lines[i + 1];
        EXPECT_NEAR(std::atof(cells[3].c_str()), points[i].altitude, 3e-6) << lines[i + 1];
        // Time and speed of the same point: with the recommended-minimum sentence first, gpsbabel
        // pairs each position with the next point's time and speed.
        EXPECT_NEAR(std::atof(cells[4].c_str()), points[i].speed / 3.6, 0.006) << lines[i + 1];
        EXPECT_EQ(cells[8].substr(0, 12), "23:30:0" + std::to_string(i) + ".500") << lines[i + 1];
    }
}

TEST_F(SessionWritersTest, AnUnwritableTargetFailsAndLeavesNoFile)
{
    const int id = addSession(row(), {point(1, kDay2330, 0, 1, 1)});
    const std::vector<CString> list = ids({id});
    // The folder "missing" does not exist, and the exporters must not create it.
    const std::string target = outFile("missing/x");
    const ExportResult_S results[] = {
        exportSessionVbo(wide(target), &list), exportSessionCsv(wide(target), &list),
        exportSessionGpx(wide(target), &list), exportSessionNmea(wide(target), &list),
        exportSessionKml(wide(target), false, &list, nullptr, nullptr)};
    for (const ExportResult_S& r : results)
    {
        EXPECT_EQ(r.status, EXPORT_FAILED);
        EXPECT_NE(r.error.Find(L"missing/x"), -1);
    }
    EXPECT_TRUE(outFiles().empty());
}

// A write cut short (a file-size limit, as a full disk cuts it) says the file and the cause the
// system gave, in the display language, and leaves no file.
TEST_F(SessionWritersTest, AWriteCutShortSaysTheFileAndTheSystemsCause)
{
    std::vector<WayPoint_S> points;
    // 400 points make each session file far longer than the 64 bytes allowed below, so no format
    // can finish within the limit.
    for (int i = 0; i < 400; ++i)
        points.push_back(point(i + 1, kDay2330 + i, 0, 24.0 + i * 1e-4, 121.0));
    const int id = addSession(row(), points);
    const std::vector<CString> list = ids({id});
    // One checkpoint gives the roadbook page something to list.
    Roadbook_S checkpoint;
    checkpoint.sessId = id;
    checkpoint.name = L"CP1";
    checkpoint.note = L"left 3 over crest";
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(&checkpoint, 1));
    SessList_S session;
    CSessListDb::getInstance()->querySessionById(id, &session);
    const struct
    {
        const char* what;
        // Brings the writers to one form: most return a result whose error text is taken, while
        // the page returns a bool and an error number that is first turned into the same kind of
        // text.
        std::function<CString(const CString& path)> write; // empty when written
    } writers[] = {
        {"VBO", [&](const CString& p) { return exportSessionVbo(p, &list).error; }},
        {"CSV", [&](const CString& p) { return exportSessionCsv(p, &list).error; }},
        {"GPX", [&](const CString& p) { return exportSessionGpx(p, &list).error; }},
        {"NMEA", [&](const CString& p) { return exportSessionNmea(p, &list).error; }},
        {"KML", [&](const CString& p) { return exportSessionKml(p, false, &list, nullptr, nullptr).error; }},
        {"package", [&](const CString& p) { return exportSessionLqzx(p, false, false, &list).error; }},
        {"roadbook page", [&](const CString& p) {
             int err = 0;
             return writeRoadbookHtml(p, session, &err) ? CString() : fileWriteFailureText(p, err);
         }},
    };
    for (const auto& w : writers)
    {
        SCOPED_TRACE(w.what);
        const CString path = wide(outFile("cut"));
        CString said;
        {
            testenv::FileSizeLimit limit(64);
            said = w.write(path);
        }
        EXPECT_NE(said.Find(path), -1) << plat::wideToUtf8(said.str());
        EXPECT_NE(said.Find(writeFailureReason(EFBIG)), -1) << plat::wideToUtf8(said.str());
        // All writers share the path "cut", so a file left by one would also spoil the checks of
        // the next.
        EXPECT_TRUE(outFiles().empty()) << "nothing is left of it";
    }
}

// A package whose point store cannot be copied whole into the work folder (a file-size limit
// just under the store's size, so the small archive itself could be written) is no package: it
// is not written, and the failure says why.
TEST_F(SessionWritersTest, APackageWhosePointStoreCannotBeCopiedIsNotWritten)
{
    std::vector<WayPoint_S> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(point(i + 1, kDay2330 + i, 0, 24.0 + i * 1e-5, 121.0 + (i % 7) * 1e-5));
    const int id = addSession(row(), points);
    const std::vector<CString> list = ids({id});
    const auto storeSize =
        std::filesystem::file_size(plat::wideToUtf8(CSessDb(id).getPath().str()));
    // Ensures that more than 12288 bytes remain once 4096 are taken off for the limit, so that the
    // limit stops the copy of the store and not the small files beside it.
    ASSERT_GT(storeSize, 16384u);
    ExportResult_S result;
    {
        testenv::FileSizeLimit limit(storeSize - 4096);
        result = exportSessionLqzx(wide(outFile("p.lqzx")), false, false, &list);
    }
    EXPECT_EQ(result.status, EXPORT_FAILED);
    EXPECT_NE(result.error.Find(writeFailureReason(EFBIG)), -1) << plat::wideToUtf8(result.error.str());
    EXPECT_TRUE(outFiles().empty());
}

TEST_F(SessionWritersTest, AReplacedFileKeepsNoTemporaryAndGetsAPlainMode)
{
    const int id = addSession(row(), {point(1, kDay2330, 0, 1, 1)});
    const std::vector<CString> list = ids({id});
    testenv::writeFile(outFile("s.nmea"), "old");
    ASSERT_TRUE(exportSessionNmea(wide(outFile("s.nmea")), &list).written());
    EXPECT_EQ(outFiles(), std::vector<std::string>{"s.nmea"});
    struct stat st
    {
    };
    ASSERT_EQ(stat(outFile("s.nmea").c_str(), &st), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // A new file's usual mode: with a mask of 022 it is 0644. A file first written under a private
    // temporary name and then renamed would keep that name's narrower mode, such as 0600, if
    // nobody widened it.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}
} // namespace

namespace
{
// The number texts of every file against printf in the C locale, over values that hit the
// rounding boundaries (halves at every decimal) and ordinary ones.
TEST(ExportNumbers, FixedNotationMatchesPrintf)
{
    // Ties that a double holds exactly go to the even digit in printf, so 2.5 gives 2 and 0.125
    // gives 0.12. 2.675 is stored slightly below its decimal value and gives 2.67. Negative zero
    // and -1e-7 keep their minus sign.
    std::vector<double> values = {0.0,    -0.0,  0.5,      1.5,     2.5,      -2.5,  0.125, 0.0625,
                                  1e-7,   -1e-7, 123.4567, 9.99996, 59.99999, 1e15,  1e16,  -1e300,
                                  3090.0, 0.1,   0.7,      2.675,   1.005,    151.25};
    // A fixed seed for the xorshift steps below, so a failing value comes back on the next run. It
    // must not be 0, which those steps would never leave.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The upper 53 bits divided by 2^53 fill a double's precision and give a value from 0 up
        // to but not including 1.
        const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
        // Spread by turns over -200 to 200, -500000 to 500000 and -1 to 1, so whole parts of
        // different lengths are covered.
        values.push_back((unit - 0.5) * (i % 3 == 0 ? 400.0 : i % 3 == 1 ? 1e6 : 2.0));
        values.push_back(std::round(unit * 1e6) / 1e6 + 0.0000005); // near a tie at six decimals
    }
    for (double v : values)
    {
        for (int d : {0, 2, 3, 4, 6, 10})
        {
            // The longest text is that of -1e300 with 10 decimals: the sign, 301 digits, the point
            // and 10 decimals, 313 characters in all.
            char expected[512];
            // printf takes its decimal point from the locale, so the comparison holds only while
            // the process is in the C locale.
            std::snprintf(expected, sizeof expected, "%.*f", d, v);
            std::string got;
            appendFixed(got, v, d);
            ASSERT_EQ(got, expected) << v << " with " << d;
        }
    }
}
} // namespace
