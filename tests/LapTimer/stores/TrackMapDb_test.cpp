/*
 * Checks the track catalogue store against a small database in a temporary folder: reads by id and
 * name, names per language, point and box searches, the picture list, and the results without a
 * usable catalogue. The store is one shared instance, so a test first points it at a folder with
 * rootAt and then queries it. The encoding of the boundary numbers is shared state as well and is
 * put back after each test.
 */
#include "TrackMapDb.h"

#include "CatalogueFixture.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TrackMapDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("data");
        testcat::writeCatalogue(m_data, testcat::tenTracks());
        // Comes after the catalogue is written, because rooting at a folder without one leaves an
        // empty maps/maps.db there.
        db().rootAt(CString(plat::utf8ToWide(m_data)));
    }
    // The instance outlives the test: a scale of 1000000 left behind would shrink the plain
    // degrees of the next catalogue to almost nothing.
    void TearDown() override { db().setBoundaryEncoding(0, 1); }

    static CTrackMapDb& db() { return CTrackMapDb::getInstance(); }

    // mapId of the track found for the point, 0 for none.
    static int nearestAt(double lat, double lon, bool activeOnly = true)
    {
        TrackMap_S out;
        return db().findNearestTrackMap(lat, lon, &out, activeOnly) ? out.mapId : 0;
    }

    static std::vector<int> ids(const TrackMap_S* rows, int n)
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(rows[i].mapId);
        return v;
    }

    std::string m_data;
};

TEST_F(TrackMapDbTest, RowsReadByIdWithTheirDecodedBox)
{
    TrackMap_S row;
    // Track 8 is offline, so the active-only read misses it and the same id is found once the last
    // argument is false.
    EXPECT_FALSE(db().queryTrackMapById(8, &row, true));
    EXPECT_EQ(row.mapId, 0);
    ASSERT_TRUE(db().queryTrackMapById(8, &row, false));
    EXPECT_EQ(row.mapId, 8);
    EXPECT_EQ(row.uid, 0);
    EXPECT_EQ(row.trackType, 2);
    EXPECT_EQ(row.status, 0);
    EXPECT_EQ(row.shared, 1);
    EXPECT_EQ(row.type, L"CT");
    EXPECT_EQ(row.countryCode, L"TWN");
    EXPECT_EQ(row.timezone, 480);
    EXPECT_EQ(row.sName, L"Hotel");
    EXPECT_EQ(row.fName, L"{\"JA\":\"Only\"}");
    EXPECT_EQ(row.lat, 25.2);
    EXPECT_EQ(row.lon, 121.2);
    EXPECT_EQ(row.trackHeading, 12.5);
    EXPECT_EQ(row.boundary, L"{\"LBLat\":25.1,\"LBLon\":121.1,\"RTLat\":25.3,\"RTLon\":121.3}");
    EXPECT_EQ(row.description, L"desc");
    EXPECT_EQ(row.updateDate, 9000);
    EXPECT_EQ(row.offlineDate, 0);
    EXPECT_EQ(row.createDate, 100);
    // The four numbers come from the boundary JSON checked above, south-west corner first.
    EXPECT_EQ(std::vector<double>({row.minLat, row.minLon, row.maxLat, row.maxLon}),
              std::vector<double>({25.1, 121.1, 25.3, 121.3}));

    // Of two rows with one short name the higher mapId wins.
    ASSERT_TRUE(db().queryTrackMapByName(L"Sugo", &row, true));
    EXPECT_EQ(row.mapId, 40);
    EXPECT_FALSE(db().queryTrackMapByName(L"Hotel", &row, true));
    EXPECT_FALSE(db().queryTrackMapByName(L"' OR 1=1 --", &row, false));
}

TEST_F(TrackMapDbTest, DisplayNamesFollowTheLanguage)
{
    struct Case
    {
        int mapId;
        WORD language;
        const wchar_t* name;
    };
    // A language without its own entry falls back to the short name, as French does for track 12.
    // Track 8 has only a JA entry and gives an empty string for French, not "Hotel"; id 77 gives
    // the same "--" as an empty catalogue.
    const Case cases[] = {
        {12, 1028, L"\u83c5\u751f"},
        {12, 1031, L"Sportland"},
        {12, 1041, L"\u30b9"},
        {12, 1036, L"Sportsland"},
        {12, 1033, L"Sportsland"},
        {40, 1028, L"Sugo New"},
        {8, 1036, L""},
        {77, 1033, L"--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db().getTrackDisplayName(c.mapId, c.language), c.name) << c.mapId << " " << c.language;
}

TEST_F(TrackMapDbTest, NearestTrackMustHoldThePointAndLieClose)
{
    struct Case
    {
        const char* what;
        double lat;
        double lon;
        bool activeOnly;
        int mapId;
    };
    // Being inside the box is not enough, the centre must be close too. The first point is 0.018
    // degree, about 2 km, from the box middle at 25.01. At latitude 60, 0.12 degree of longitude
    // is about 6.7 km on the ground and still too far. On a tie the earlier row stays.
    const Case cases[] = {
        {"inside, centre 2 km away", 24.992, 121.0, true, 1},
        {"inside, centre 10.5 km away", 30.005, 130.1, true, 0},
        {"inside at latitude 60, centre 0.12 degree of longitude away", 60.0, 10.08, true, 0},
        {"on the north edge", 25.03, 121.0, true, 0},
        {"in two boxes: the nearer centre wins over the first listed", 40.0, -3.0, true, 4},
        {"in two equal boxes: the first listed wins", 50.0, 8.0, true, 7},
        {"inside an offline track", 25.2, 121.2, true, 0},
        {"inside an offline track, offline ones asked for", 25.2, 121.2, false, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestAt(c.lat, c.lon, c.activeOnly), c.mapId) << c.what;

    TrackMap_S near[CTrackMapDb::kNearestCandidates];
    // The rows are read inside ids, after both arguments are evaluated, so the query has filled
    // them whichever argument goes first. Candidates keep catalogue order: 5 precedes 4 here
    // although 4 is the nearer one.
    EXPECT_EQ(ids(near, db().queryNearestTrackMaps(24.992, 121.0, near, true)), std::vector<int>({1}));
    EXPECT_EQ(ids(near, db().queryNearestTrackMaps(40.0, -3.0, near, true)), std::vector<int>({5, 4}));
}

TEST_F(TrackMapDbTest, BoxSearchesNeedAStrictOverlap)
{
    // Corners are passed as south, west, north, east. Alpha spans 24.99 to 25.03, so a box ending
    // at 25.0 overlaps it by 0.01 degree, while one ending at 24.99 shares only the edge and finds
    // nothing.
    TrackMap_S out[CTrackMapDb::kBoxCandidates];
    // Alpha's centre column lies exactly one degree north of the box centre, and the boxes overlap.
    EXPECT_EQ(ids(out, db().queryTrackMapsNearBox(23.0, 120.5, 25.0, 121.5, out, true)),
              std::vector<int>({1}));
    // A box whose north edge only touches Alpha's south edge.
    EXPECT_EQ(db().queryTrackMapsNearBox(24.5, 120.5, 24.99, 121.5, out, true), 0);
    // Hotel is offline: only the offline search lists it.
    EXPECT_EQ(ids(out, db().queryTrackMapsNearBox(25.0, 121.0, 25.4, 121.4, out, true)),
              std::vector<int>({1}));
    EXPECT_EQ(ids(out, db().queryOfflineTrackMapsNearBox(25.0, 121.0, 25.4, 121.4, out)),
              std::vector<int>({8}));
    EXPECT_EQ(db().queryTrackMapsNearBox(25.0, 121.0, 25.4, 121.4, nullptr, true), 0);
}

TEST_F(TrackMapDbTest, UpdateDateAndPictureList)
{
    // Equals the update date of track 8, so an offline row counts here although the picture list
    // below leaves it out.
    EXPECT_EQ(db().getLatestUpdateDate(), 9000);

    std::vector<CString> urls, names;
    db().queryTrackImageUrls(&urls, &names);
    ASSERT_EQ(urls.size(), 9u);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(urls[0], L"https://cdn.example/maps/Alpha_1_pc.png");
    EXPECT_EQ(names[0], L"Alpha_1.png");
    // The local name is built from short name and mapId, not from the address: track_pc.png
    // becomes Bravo_2.png.
    EXPECT_EQ(urls[1], L"https://cdn.example/t/track_pc.png");
    EXPECT_EQ(names[1], L"Bravo_2.png");
    for (const CString& n : names)
        EXPECT_NE(n, L"Hotel_8.png");
}

TEST_F(TrackMapDbTest, BoundaryEncodingIsASettingOfTheStore)
{
    const std::string other = testenv::makeTempDir("micro");
    testcat::writeCatalogue(
        other, {{1, 0, 1, 1, "Micro", "{}", 25.0, 121.0, {24990000, 120990000, 25030000, 121010000}, "", 1}});
    db().rootAt(CString(plat::utf8ToWide(other)));
    db().setBoundaryEncoding(0, 1000000);
    // A refused call must leave the earlier scale in force; 24990000 / 1000000 then gives 24.99.
    db().setBoundaryEncoding(5, 0); // refused
    EXPECT_EQ(db().getBoundaryScale(), 1000000);
    TrackMap_S row;
    ASSERT_TRUE(db().queryTrackMapById(1, &row, true));
    EXPECT_DOUBLE_EQ(row.minLat, 24.99);
    EXPECT_DOUBLE_EQ(row.maxLon, 121.01);
    // The point is in plain degrees, so it falls inside the box only if the search decodes the
    // numbers too.
    EXPECT_EQ(nearestAt(24.992, 121.0), 1);
}

TEST_F(TrackMapDbTest, MissingCatalogueGivesEmptyResults)
{
    const std::string empty = testenv::makeTempDir("empty");
    db().rootAt(CString(plat::utf8ToWide(empty)));
    EXPECT_TRUE(std::filesystem::exists(empty + "/maps/maps.db"));
    TrackMap_S row;
    EXPECT_EQ(db().getLatestUpdateDate(), 0);
    EXPECT_FALSE(db().queryTrackMapById(1, &row, false));
    EXPECT_EQ(db().getTrackDisplayName(1, 1033), L"--");
    EXPECT_EQ(nearestAt(24.992, 121.0), 0);
}

TEST_F(TrackMapDbTest, FailedOpenIsLogged)
{
    // Capturing starts before rootAt, so an error is caught whether it is logged on rooting or on
    // the first query.
    testenv::DebugLogCapture log;
    const std::string broken = testenv::makeTempDir("broken");
    testenv::writeFile(broken + "/maps", "a file where the folder belongs");
    db().rootAt(CString(plat::utf8ToWide(broken)));
    EXPECT_EQ(db().getTrackDisplayName(1, 1033), L"--");
    EXPECT_NE(log.text().find(L"[CTrackMapDb::openDb] err: "), std::wstring::npos);
}
} // namespace
