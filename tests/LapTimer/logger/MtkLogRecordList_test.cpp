/*
 * Checks the texts a log record turns into and what the record list makes of a whole log: CSV,
 * motion marks and pipe-separated tracks. sample() gives a fully filled record for the text and
 * CSV tests, while at() gives a short one whose reason code shows whether markMotion rewrote it.
 * pipeText prints those marks, so markMotion has to run first. The CSV and pipe output is made
 * under a comma-decimal locale, and the C locale is set again before the results are compared with
 * files or long texts.
 */
#include "MtkLogRecordList.h"

#include "support/CommaDecimalLocale.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// 2024-03-15 13:05:09 UTC
constexpr int64_t kT0 = 1710507909;

MtkLogRecord_S sample()
{
    MtkLogRecord_S r;
    r.utc = kT0;
    r.valid = 0x2; // SPS
    r.lat = -33.5;
    r.lon = 151.25;
    r.height = 12.5f;
    r.speed = 36.0f;
    r.heading = 90.5f;
    r.dsta = 3;
    r.dage = 1.5f;
    r.pdop = 150;
    r.hdop = 95;
    r.vdop = 120;
    r.satsUsed = 7;
    r.satsInView = 11;
    r.rcr = 0x9; // T and B
    r.ms = 250;
    r.dist = 1234.567;
    r.addSatellite(5, true, 45, 180, 38);
    r.addSatellite(12, false, 7, 3, 0);
    return r;
}

TEST(MtkLogRecordTest, TextForms)
{
    MtkLogRecord_S r = sample();
    EXPECT_EQ(r.dateText(0), "2024/03/15");
    EXPECT_EQ(r.timeText(0), "13:05:09");
    EXPECT_EQ(r.dateText(11 * 60), "2024/03/16"); // local time past midnight
    EXPECT_EQ(r.timeText(11 * 60), "00:05:09");
    EXPECT_EQ(r.reasonText(false), "TB");
    r.rcr = 0x7F;
    EXPECT_EQ(r.reasonText(false), "TSDB");
    // The four low bits give TSDB; R, N and M for the next three appear when the argument is true.
    EXPECT_EQ(r.reasonText(true), "TSDBRNM");
    EXPECT_EQ(r.fixModeText(), "SPS");
    r.valid = 0x180;
    EXPECT_EQ(r.fixModeText(), "Manual Input Mode"); // first set bit wins
    r.valid = 0;
    EXPECT_EQ(r.fixModeText(), "");
    // The sign moves into the hemisphere letter: -33.5 reads as 33.50000000 with S.
    EXPECT_EQ(r.latText(), "33.50000000");
    EXPECT_EQ(r.latHemisphere(), "S");
    EXPECT_EQ(r.lonText(), "151.25000000");
    EXPECT_EQ(r.lonHemisphere(), "E");
    EXPECT_EQ(r.satCountText(), " 7/11");
    // '#' marks a satellite used in the fix, and the switches add elevation, azimuth and signal.
    // Two digits is the least width: 3 becomes 03, while 180 stays whole.
    EXPECT_EQ(r.satListText(true, true, true), "#05-45-180-38;12-07-03-00");
    EXPECT_EQ(r.satListText(false, false, true), "#05-38;12-00");

    // Zero counts as no time and gives empty text, unlike a time too large for the calendar, which
    // gives dashes in the usual shape.
    r.utc = 0;
    EXPECT_EQ(r.dateText(0), "");
    EXPECT_EQ(r.timeText(0), "");
    r.utc = INT64_MAX / 2; // beyond any calendar year
    EXPECT_EQ(r.dateText(0), "----/--/--");
    EXPECT_EQ(r.timeText(0), "--:--:--");
}

TEST(MtkLogRecordListTest, CsvOfTheFieldsPresent)
{
    std::string why;
    testenv::useCommaDecimalLocale(why); // numbers must still use '.'
    CMtkLogRecordList list;
    list.add(sample());
    // Identical but for skip, so the last argument of csvText alone decides whether a second row
    // appears.
    MtkLogRecord_S skipped = sample();
    skipped.skip = true;
    list.add(skipped);

    // Column order does not follow the setters: setSid comes first here, yet MS stands well before
    // SAT INFO, whose heading names the parts switched on.
    LogContent_S content(LogContent_S::PRESET_BASIC);
    content.setSid(1);
    content.setSnr(1);
    content.setHdop(1);
    content.setDist(1);
    content.setMs(1);
    const std::string header =
        "INDEX, RCR, UTC DATE, UTC TIME, LOCAL DATE, LOCAL TIME, MS, VALID, LATITUDE, N/S, "
        "LONGITUDE, E/W, HEIGHT, SPEED, HDOP, SAT INFO (SID-SNR), DISTANCE\r\n";
    // The index is left out so the same text serves both rows. hdop 95 prints as 0.95, the
    // distance rounds to 1234.57, and the offset of 60 minutes moves local time to 14:05:09.
    const std::string row = ", TB, 2024/03/15, 13:05:09, 2024/03/15, 14:05:09, 250, SPS, 33.50000000, S, "
                            "151.25000000, E, 12.500 M, 36.000 km/h, 0.95, #05-38;12-00, 1234.57 M\r\n";
    EXPECT_EQ(list.csvText(content, 60, true), header + "1" + row);
    EXPECT_EQ(list.csvText(content, 60, false), header + "1" + row + "2" + row);

    const std::string path = testenv::makeTempDir("mtk") + "/log.csv";
    ASSERT_TRUE(list.writeCsv(std::wstring(path.begin(), path.end()), content, 60, true));
    testenv::useCLocale();
    // Binary mode keeps \r\n as written, so the file compares byte for byte with the text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), header + "1" + row);

    EXPECT_EQ(list.at(7).skip, false); // out of range: the first record
    EXPECT_EQ(list.getCapacity(), 8192u);
}

MtkLogRecord_S at(int64_t utc, float speed, uint32_t valid = 0x2)
{
    MtkLogRecord_S r;
    r.utc = utc;
    r.speed = speed;
    r.valid = valid;
    r.lat = 1.5;
    r.lon = -2.25;
    r.height = 10.0f;
    r.rcr = 0x4; // as logged, replaced by the pass
    return r;
}

TEST(MtkLogRecordListTest, MotionMarking)
{
    CMtkLogRecordList list;
    list.add(at(0, 5.0f));  // stopped
    list.add(at(1, 30.0f)); // moving run of 20 s over 25 km/h: kept
    list.add(at(21, 40.0f));
    list.add(at(22, 0.0f, 0x1)); // no fix: left alone
    list.add(at(23, 250.0f));    // too fast: left alone
    // This run must not join the one from 1 to 21 across the two untouched records, or the peak of
    // 40 would carry it too.
    list.add(at(30, 20.0f));     // moving run but never over 25 km/h
    list.add(at(60, 24.0f));
    list.add(at(61, 4.0f));
    list.add(at(62, 50.0f)); // moving run of 10 s: too short
    list.add(at(72, 60.0f));
    list.markMotion();
    // 1 is stopped, 2 is moving and 4 is the logged value left in place. A run needs both time and
    // speed: 30 to 60 lasts 30 s but peaks at 24, and 62 to 72 reaches 60 but lasts 10 s.
    const uint32_t want[] = {1, 2, 2, 4, 4, 1, 1, 1, 1, 1};
    for (int i = 0; i < list.getCount(); ++i)
        EXPECT_EQ(list.at(i).rcr, want[i]) << i;
}

TEST(MtkLogRecordListTest, PipeTracksBreakAfterLongGaps)
{
    CMtkLogRecordList list;
    list.add(at(kT0 - 30, 2.0f)); // stop before the first track, within a minute
    list.add(at(kT0, 40.0f));
    list.add(at(kT0 + 20, 45.0f));
    list.add(at(kT0 + 50, 3.0f)); // first stop after it, within a minute: closes track 1
    // Dropped although it is 35 s after the last moving point, because the stop before it has
    // already closed the track.
    list.add(at(kT0 + 55, 3.0f));
    list.add(at(kT0 + 2000, 3.0f)); // far from both tracks
    list.add(at(kT0 + 2100, 3.0f)); // last stop before track 2, within a minute
    list.add(at(kT0 + 2130, 50.0f));
    list.add(at(kT0 + 2150, 55.0f));
    list.add(at(kT0 + 2160, 0.0f, 0)); // no fix: never written
    // Both moving runs last 20 s and peak above 25 km/h, so they are marked 2 and become the
    // tracks. With no valid stop after it, track 2 ends on its last moving record.
    list.markMotion();
    std::string why;
    testenv::useCommaDecimalLocale(why);
    const std::string text = list.pipeText();
    testenv::useCLocale();
    const std::string tail = "|1.500000|-2.250000|10.000000|";
    // Marks print as four digits, 1 as 0001 and 2 as 0010. A record ends in '#', and a new track
    // starts a line with '$' and its number. kT0 - 30 is 13:04:39, shown as 01:04:39 PM.
    EXPECT_EQ(text, "$1|03/15/2024|01:04:39 PM" + tail +
                        "2.000000|0001#"
                        "03/15/2024|01:05:09 PM" +
                        tail +
                        "40.000000|0010#"
                        "03/15/2024|01:05:29 PM" +
                        tail +
                        "45.000000|0010#"
                        "03/15/2024|01:05:59 PM" +
                        tail +
                        "3.000000|0001#"
                        "\r\n$2|03/15/2024|01:40:09 PM" +
                        tail +
                        "3.000000|0001#"
                        "03/15/2024|01:40:39 PM" +
                        tail +
                        "50.000000|0010#"
                        "03/15/2024|01:40:59 PM" +
                        tail + "55.000000|0010#");
}
} // namespace
