/*
 * Writes small listings of "name : value" lines to a temporary folder and checks what
 * CExifTextReader makes of them, then checks the two free functions that turn an exposure time and
 * a date text into stored values. Each reader case starts from a fresh reader, hands readFile the
 * path of a copy and reads the results through the getters. The cases also fix what counts as
 * failure: a listing that cannot be found makes readFile return false, while an empty one is read
 * and leaves the defaults. The number and date functions have no error result, so bad input shows
 * as 0.
 */
#include "ExifTextReader.h"

#include "Platform/Utf.h"
#include "hxlFileTime.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace
{
// Writes the listing the tag tool leaves beside a temporary copy and returns the copy's path.
CString writeListing(const std::string& text)
{
    const std::string dir = testenv::makeTempDir("exif");
    std::ofstream(dir + "/JPE1A2B.exif", std::ios::binary) << text;
    // The .tmp file itself is not created here: the reader has to swap the extension for .exif to
    // find the listing. The stream above is a temporary, so the listing is flushed and closed
    // before the path is returned.
    return CString(plat::utf8ToWide(dir + "/JPE1A2B.tmp"));
}

uint64_t fileTime(int64_t unixSeconds)
{
    hxlFileTime_S t{};
    t.setUnixTime(unixSeconds, 0);
    return t.value();
}
} // namespace

TEST(ExifTextReader, ReadsTheFieldsOfTheToolsListing)
{
    CExifTextReader r;
    // The first line ends in CR LF and the others in LF alone, and the last has no colon; none of
    // this may make the read fail.
    ASSERT_TRUE(r.readFile(writeListing("Date/Time Original              : 2023:07:14 09:30:12\r\n"
                                        "GPS Latitude Ref                : South\n"
                                        "GPS Latitude                    : -33.8568\n"
                                        "Exposure Time                   : 0.004\n"
                                        "Make                            : Maker Co\n"
                                        "Camera Model Name               : Model: X\n"
                                        "Flash                           : 9\n"
                                        "Focal Length                    : 4.5\n"
                                        "F Number                        : 2.8\n"
                                        "ISO                             : 200\n"
                                        "Exposure Compensation           : -0.7\n"
                                        "Orientation                     : 6\n"
                                        "Unknown Tag\n")));
    EXPECT_EQ(r.getTime(), fileTime(1689327012)); // 2023-07-14 09:30:12, no zone applied
    EXPECT_DOUBLE_EQ(r.getLatitude(), -33.8568);
    EXPECT_TRUE(r.hasPosition());
    EXPECT_DOUBLE_EQ(r.getLongitude(), 0); // a latitude alone still counts as a position
    // The exposure is kept as the reciprocal of the seconds: 1 / 0.004 = 250.
    EXPECT_EQ(r.getCamera().exposure, 250);
    EXPECT_EQ(r.getCamera().make, CString(L"Maker Co"));
    EXPECT_EQ(r.getCamera().model, CString(L"Model: X")); // only the first colon splits
    EXPECT_TRUE(r.getCamera().flashFired);
    EXPECT_DOUBLE_EQ(r.getCamera().focalLength, 4.5);
    EXPECT_DOUBLE_EQ(r.getCamera().fNumber, 2.8);
    EXPECT_EQ(r.getCamera().iso, 200);
    EXPECT_DOUBLE_EQ(r.getCamera().exposureBias, -0.7);
    EXPECT_EQ(r.getOrientation(), 6);
}

TEST(ExifTextReader, KeysMustMatchWholeAndTheLastRepeatWins)
{
    CExifTextReader r;
    // The reference carries the number 1 so that a match on the start of the key would set a
    // latitude and show up as a position.
    ASSERT_TRUE(r.readFile(writeListing("GPS Latitude Ref : 1\n"
                                        "GPS Longitude : \n"
                                        "Flash : 16\n"
                                        "ISO : 100\n"
                                        "ISO : 400\n")));
    EXPECT_FALSE(r.hasPosition());          // "GPS Latitude Ref" is not "GPS Latitude"; empty values skip
    EXPECT_FALSE(r.getCamera().flashFired); // 16: flash off
    EXPECT_EQ(r.getCamera().iso, 400);
}

TEST(ExifTextReader, FilesThatGiveNothing)
{
    CExifTextReader empty;
    EXPECT_TRUE(empty.readFile(writeListing("")));
    EXPECT_EQ(empty.getTime(), 0u);
    EXPECT_EQ(empty.getOrientation(), 1);
    EXPECT_EQ(empty.getCamera().exposure, 1);

    const std::string dir = testenv::makeTempDir("exif");
    for (const std::string& path : {dir + "/noext", dir + "/.exif", dir + "/missing.jpg", std::string("x")})
    {
        CExifTextReader r;
        EXPECT_FALSE(r.readFile(CString(plat::utf8ToWide(path)))) << path;
    }
    // A dot in a folder's name is no extension.
    std::ofstream(dir + "/a.exif") << "ISO : 5\n";
    // Cutting at the last dot of the whole path would turn "a.b/photo" into "a.exif", which exists
    // here, so that mistake would read a listing and return true.
    CExifTextReader folderDot;
    EXPECT_FALSE(folderDot.readFile(CString(plat::utf8ToWide(dir + "/a.b/photo"))));
}

TEST(ExifTextReader, ExposureRoundsToThePrintedTens)
{
    // Below one second the reciprocal is rounded by its last digit: 47 becomes 50, 43 becomes 40,
    // 8 becomes 10 and 4 becomes 0, while 5 and 125 stay because they end in 5. From one second on
    // the result is the negated whole seconds, so 2.9 gives -2.
    const struct
    {
        double seconds;
        int exposure;
    } cases[] = {{0.5, 0},    {0.2, 5},  {2, -2},        {2.9, -2},      {1, -1},       {0.008, 125},
                 {0.125, 10}, {0.25, 0}, {1.0 / 60, 60}, {1.0 / 47, 50}, {1.0 / 43, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(exposureFromSeconds(c.seconds), c.exposure) << c.seconds;
    // Out of the int range either way, or no number: refused.
    for (double seconds : {1e12, 1e-12, -3.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(exposureFromSeconds(seconds), 0) << seconds;
}

TEST(ExifTextReader, DateTextsThatAreNoCalendarTimeGiveZero)
{
    EXPECT_EQ(parseExifDateTime(L"2024:02:29 23:59:59"), fileTime(1709251199));
    // In order: a 29 February outside a leap year, month 13, hour 24, all zeros, a date without a
    // time, and the blank form with only its colons.
    for (const wchar_t* text : {L"2023:02:29 10:00:00", L"2023:13:01 10:00:00", L"2023:07:14 24:00:00",
                                L"0000:00:00 00:00:00", L"2023:07:14", L"    :  :     :  :  "})
        EXPECT_EQ(parseExifDateTime(text), 0u) << text;
}
