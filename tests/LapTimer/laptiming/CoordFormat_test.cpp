/*
 * Checks coordinate parsing, formatting and state changes against fixed expectations. Tables drive
 * the first two tests: every row builds its own CCoordFormat, so no state passes between rows,
 * while the last test walks objects through a sequence of calls where order matters. Because the
 * same expectations hold under a comma-decimal locale, numbers must be read and written with a
 * point whatever the locale.
 */
#include "CoordFormat.h"

#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Every case runs in the C locale and again in a comma-decimal locale.
class CoordFormatTest : public testenv::LocaleParamTest
{
};

struct ParseCase
{
    const char* text;
    const char* templ;
    // Axis before parsing: a hemisphere letter replaces it, and text without one leaves it as it
    // was.
    int axisIn;
    double value;
    int axis;
};

TEST_P(CoordFormatTest, ParsesFreelyAndByTemplate)
{
    // A leading minus or an S or W negates the whole sum, so "-12 30" is -(12 + 30/60) = -12.5.
    // Fixed templates split digits by position: "E00730.500" gives 007 degrees and 30.500 minutes.
    const ParseCase cases[] = {
        {"N 45 30 15", "", 0, 45.0 + 30.0 / 60 + 15.0 / 3600, CCoordFormat::AXIS_LATITUDE},
        {"W 7.5", "", 0, -7.5, CCoordFormat::AXIS_LONGITUDE},
        {"-12 30", "", 0, -12.5, CCoordFormat::AXIS_NONE}, // no letter: axis kept
        {"  -12 30", "", 2, -12.5, CCoordFormat::AXIS_LATITUDE},
        {"12.25", "", 1, 12.25, CCoordFormat::AXIS_LONGITUDE},
        {"180 60 60", "", 0, 181.016666666666666, CCoordFormat::AXIS_NONE}, // bounds included
        {"45 61", "", 2, 0.0, CCoordFormat::AXIS_INVALID},
        {"181", "", 1, 0.0, CCoordFormat::AXIS_INVALID},
        {"", "", 2, 0.0, CCoordFormat::AXIS_INVALID},
        {"S12 34", "HDD MM", 0, -(12.0 + 34.0 / 60), CCoordFormat::AXIS_LATITUDE},
        {"E00730.500", "HDDDMM.mmm", 0, 7.0 + 30.5 / 60, CCoordFormat::AXIS_LONGITUDE},
        {"1x5", "DDD", 0, 15.0, CCoordFormat::AXIS_NONE},         // non-digits skipped
        {"N12", "HDDDDDD", 0, 12.0, CCoordFormat::AXIS_LATITUDE}, // walks the shorter length
        {"N99 99", "HDD MM", 0, 0.0, CCoordFormat::AXIS_INVALID},
    };
    for (const auto& c : cases)
    {
        CCoordFormat coord(c.axisIn);
        coord.parse(c.text, c.templ, c.axisIn);
        // The tolerance is tighter than the 1e-8 degree added when formatting, so that offset
        // showing up in a parsed value would fail here.
        EXPECT_NEAR(coord.getValue(), c.value, 1e-9) << c.text << " / " << c.templ;
        EXPECT_EQ(coord.getAxis(), c.axis) << c.text << " / " << c.templ;
        // Accepted text is kept exactly as typed, not reformatted; rejected text is dropped.
        EXPECT_EQ(coord.getText(), coord.isInvalid() ? std::string() : std::string(c.text));
    }

    const CCoordFormat joined("N", "45", "30", "15");
    EXPECT_EQ(joined.getText(), "N45 30 15");
    EXPECT_NEAR(joined.getValue(), 45.0 + 30.0 / 60 + 15.0 / 3600, 1e-9);
}

struct FormatCase
{
    double value;
    int axis;
    const char* templ;
    const char* text;
};

TEST_P(CoordFormatTest, FormatsByTemplate)
{
    // Added 1e-8 degree is 6e-7 minute, which six decimals round up to 0.000001.
    const FormatCase cases[] = {
        {45.5, 2, "", "N45 30.000001"}, // the minutes carry the added 1e-8 degree
        {-45.5, 2, "%H%D %m", "S45 30.000001"},
        {-7.25, 1, "%h%03D %02M %02S", "W007 15 00"},
        {7.25, 0, "%H", "E"},
        {10.0 + 59.6 / 3600, 2, "%D %M %S", "10 0 60"}, // rounded seconds can reach 60
        {-12.5, 1, "%.2c|%C|%.1d", "-12.50|-12|12.5"},
        {12.5125, 2, "%D %.3m = %M %.1s", "12 30.750 = 30 45.0"},
        {1.0, 2, "100%% %D deg", "100% 1 deg"},
        {1.0, 2, "tail %5", "tail %5"},      // no conversion letter: copied unchanged
        {1.0, 2, "%lD %*M %D", "%lD %*M 1"}, // pieces printf would misread stay text
        {180.0, 1, "%D", "180"},
        {200.0, 2, "%D", ""},
        {-180.01, 1, "%D", ""},
    };
    for (const auto& c : cases)
    {
        CCoordFormat coord(c.value, c.axis, c.templ);
        EXPECT_EQ(coord.getText(), c.text) << c.value << " / " << c.templ;
        // Empty text has to coincide with an invalid coordinate, as for 200 degrees.
        EXPECT_EQ(coord.isInvalid(), std::string(c.text).empty()) << c.value;
    }
}

TEST_P(CoordFormatTest, PartsValueAndReset)
{
    // The sign shows once: %H carries it as S, so %d prints the magnitude.
    CCoordFormat fromParts('S', 12.0, 30.0, 0.0, "%H%.1d");
    EXPECT_EQ(fromParts.getText(), "S12.5");
    EXPECT_TRUE(fromParts.isLatitude());
    EXPECT_DOUBLE_EQ(fromParts.getValue(), -12.5);
    EXPECT_EQ(fromParts.format("%C"), "-12");

    CCoordFormat coord(CCoordFormat::AXIS_LONGITUDE);
    // Whole degrees are 0 here, so only the W can show the sign.
    coord.setValue(-0.5);
    EXPECT_EQ(coord.getText(), "W0 30.000001");
    coord.setText("E 1 30");
    EXPECT_DOUBLE_EQ(coord.getValue(), 1.5);
    EXPECT_TRUE(coord.isLongitude());
    EXPECT_EQ(coord.hemisphereLetter(), 'E');

    // Copied before the reset to show that the copy keeps its own value.
    CCoordFormat copy = coord;
    coord.reset();
    EXPECT_EQ(coord.getAxis(), CCoordFormat::AXIS_NONE);
    EXPECT_TRUE(coord.getText().empty());
    EXPECT_DOUBLE_EQ(copy.getValue(), 1.5);
    EXPECT_DOUBLE_EQ(CCoordFormat::powInt(10.0, -3), 0.001);
}

LAPMIRA_INSTANTIATE_LOCALES(CoordFormatTest);
} // namespace
