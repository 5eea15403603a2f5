/*
 * Follows a typed coordinate from its text fields to a stored reference beacon: parsing, range
 * check, then one row in the CRefBeaconDb singleton. Two helpers build the input in decimal or in
 * degrees, minutes and seconds, and the last test reads the database to see what was kept. The
 * fixture takes its locale as a parameter and re-roots the shared database for each test, so rows
 * of one run are not counted in another.
 */
#include "RefCoordinate.h"

#include "RefBeaconDb.h"

#include "Platform/Utf.h"
#include "support/CommaDecimalLocale.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
RefCoordinateInput_S decimal(const wchar_t* lat, const wchar_t* lon)
{
    RefCoordinateInput_S in;
    in.lat = lat;
    in.lon = lon;
    return in;
}

// Callers give each side three texts in the order degrees, minutes, seconds. The decimal flag must
// be cleared here, while decimal() leaves it at its default.
RefCoordinateInput_S dms(std::initializer_list<const wchar_t*> lat, std::initializer_list<const wchar_t*> lon)
{
    RefCoordinateInput_S in;
    in.decimal = false;
    int i = 0;
    for (const wchar_t* t : lat)
        in.latDms[i++] = t;
    i = 0;
    for (const wchar_t* t : lon)
        in.lonDms[i++] = t;
    return in;
}

class RefCoordinateTest : public testenv::LocaleParamTest
{
protected:
    void SetUp() override
    {
        testenv::LocaleParamTest::SetUp();
        m_pDb = CRefBeaconDb::getInstance();
        m_pDb->reRoot(CString(plat::utf8ToWide(testenv::makeTempDir("refcoord"))));
    }
    int rowCount()
    {
        // The order is top latitude, left longitude, bottom latitude, right longitude. The box
        // reaches slightly past the valid ranges, so points on their limits lie inside it.
        const double box[4] = {90.0001, -180.0001, -90.0001, 180.0001};
        return m_pDb->countBeaconsInBox(box);
    }
    CRefBeaconDb* m_pDb = nullptr;
};

// The sign of the degrees applies to the whole value: -23 and 30 minutes give -(23 + 0.5) = -23.5.
// "-0" with 30 minutes must give -0.5, and that sign would be lost if the degrees were first
// turned into an integer.
TEST_P(RefCoordinateTest, ReadsFieldsAsTheNumberConversionsDo)
{
    struct Case
    {
        const char* what;
        RefCoordinateInput_S in;
        double lat, lon;
    } cases[] = {
        {"decimal", decimal(L"45.5", L"-122.25"), 45.5, -122.25},
        {"leading part, blanks", decimal(L"  12.5abc", L"1e1x"), 12.5, 10},
        {"no number", decimal(L"abc", L"10"), 0, 10},
        {"infinity and nan read as 0", decimal(L"inf", L"nan"), 0, 0},
        {"seconds as a real number", dms({L"25", L"2", L"30.5"}, {L"1", L"0", L"7.25"}),
         25 + 2 / 60.0 + 30.5 / 3600, 1 + 7.25 / 3600},
        {"minutes as an integer", dms({L"10", L"2.9", L"0"}, {L"1", L"0", L"0"}), 10 + 2 / 60.0, 1},
        {"the degrees' sign covers minutes", dms({L"-23", L"30", L"0"}, {L"-0", L"30", L"0"}), -23.5, -0.5},
        {"placeholders read as 0", dms({L"12", L"min", L"seconds"}, {L"3", L"min", L"seconds"}), 12, 3},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows up a parse that returns true without writing its results, which a
        // start value of 0 would hide in the cases that expect 0.
        double lat = -1, lon = -1;
        ASSERT_TRUE(parseRefCoordinate(c.in, lat, lon)) << c.what;
        EXPECT_DOUBLE_EQ(lat, c.lat) << c.what;
        EXPECT_DOUBLE_EQ(lon, c.lon) << c.what;
    }
    // One empty field makes the parse fail, unlike a field with letters, which reads as 0. The
    // latitude passed in keeps its value of 7.
    double lat = 7, lon = 8;
    EXPECT_FALSE(parseRefCoordinate(decimal(L"", L"3"), lat, lon));
    EXPECT_FALSE(parseRefCoordinate(dms({L"1", L"", L"0"}, {L"1", L"0", L"0"}), lat, lon));
    EXPECT_EQ(lat, 7);
}

// The limits themselves are valid. The exact origin is refused, but a point 0.0001 degrees away
// from it is accepted.
TEST_P(RefCoordinateTest, RangeEdgesAndTheOrigin)
{
    EXPECT_TRUE(isValidRefCoordinate(90, 180));
    EXPECT_TRUE(isValidRefCoordinate(-90, -180));
    EXPECT_TRUE(isValidRefCoordinate(0, 0.0001));
    EXPECT_FALSE(isValidRefCoordinate(0, 0));
    EXPECT_FALSE(isValidRefCoordinate(90.0001, 10));
    EXPECT_FALSE(isValidRefCoordinate(10, -180.0001));
}

TEST_P(RefCoordinateTest, AcceptedPointIsStoredOnceAsAReferenceBeacon)
{
    double lat = 0, lon = 0;
    EXPECT_EQ(acceptRefCoordinate(decimal(L"45.5", L"-122.25"), lat, lon), kRefCoordinateClose);
    EXPECT_EQ(acceptRefCoordinate(decimal(L"45.5", L"-122.25"), lat, lon), kRefCoordinateClose);
    const double box[4] = {46, -123, 45, -122};
    // There is room for two rows, so a duplicate made by the second accept would raise the count
    // to 2.
    RefBeaconEntry_S rows[2];
    ASSERT_EQ(m_pDb->queryBeaconsInBox(box, rows, 2), 1);
    EXPECT_EQ(rows[0].beacon.type, 6);
    EXPECT_EQ(rows[0].beacon.lat, 45.5);
    EXPECT_EQ(rows[0].beacon.lon, -122.25);
    EXPECT_EQ(rows[0].beacon.heading, 0);
    EXPECT_EQ(rows[0].beacon.width, 30);

    EXPECT_EQ(acceptRefCoordinate(decimal(L"0", L"0"), lat, lon), kRefCoordinateStay);
    EXPECT_EQ(acceptRefCoordinate(decimal(L"90.0001", L"1"), lat, lon), kRefCoordinateStay);
    // The parsed latitude is handed back even though the point was refused, so the return code
    // tells whether it was accepted, not the output values.
    EXPECT_EQ(lat, 90.0001);
    EXPECT_EQ(acceptRefCoordinate(decimal(L"", L"1"), lat, lon), kRefCoordinateStay);
    EXPECT_EQ(rowCount(), 1);
}

LAPMIRA_INSTANTIATE_LOCALES(RefCoordinateTest);
} // namespace
