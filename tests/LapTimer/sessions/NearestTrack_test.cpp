/*
 * Checks how a session gets its track from its position: an official catalogue track first, then a
 * user track, else none. Each test stores a session around a centre, runs the assignment and reads
 * the list row back. The track id and name in that row show what was changed.
 */
#include "NearestTrack.h"

#include "SessionsFixture.h"

using namespace sessionstest;

namespace
{
class NearestTrackTest : public SessionsTest
{
protected:
    int sessionAt(double lat, double lon, int mapId = 0)
    {
        SessList_S s;
        s.centerLat = lat;
        s.centerLon = lon;
        s.mapId = mapId;
        // A marker name: still there afterwards if the row was left alone, replaced or emptied
        // otherwise.
        s.sName = L"kept?";
        const int id =
            addSession(s, {point(1, lat - 0.001, lon - 0.001), point(2, lat + 0.001, lon + 0.001)});
        // The order is highest latitude, lowest latitude, highest longitude, lowest longitude.
        CSessDb(id, L"").setBoundary(lat + 0.001, lat - 0.001, lon + 0.001, lon - 0.001);
        return id;
    }
};

TEST_F(NearestTrackTest, TheNearestOfficialTrackComesFirst)
{
    const int id = sessionAt(25.0, 121.0);
    EXPECT_EQ(CNearestTrack::assignNearestTrack(id), CNearestTrack::NEAREST_OFFICIAL);
    EXPECT_EQ(row(id).mapId, 1);
    EXPECT_EQ(row(id).sName, CString(L"Alpha"));
}

TEST_F(NearestTrackTest, AnActiveOfficialTrackOfTheSessionIsKept)
{
    // Far from its centre, but the session names an active track: nothing changes.
    const int id = sessionAt(25.0, 121.0, 12);
    // False means nothing was assigned, yet the full assignment below still reports an official
    // track.
    EXPECT_FALSE(CNearestTrack::assignNearestOfficialTrack(id));
    EXPECT_EQ(CNearestTrack::assignNearestTrack(id), CNearestTrack::NEAREST_OFFICIAL);
    EXPECT_EQ(row(id).mapId, 12);
    EXPECT_EQ(row(id).sName, CString(L"kept?"));
}

TEST_F(NearestTrackTest, ElseTheNearestUserTrackByItsBox)
{
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.status = 1;
    t.fName = L"*Near";
    t.lat1 = 10.0;
    t.lon1 = 10.0;
    t.minBoundaryLat = 9.99;
    t.maxBoundaryLat = 10.01;
    t.minBoundaryLon = 9.99;
    t.maxBoundaryLon = 10.01;
    addTrack(t, {});
    const int id = sessionAt(10.0, 10.0, 8); // 8 is offline in the catalogue
    EXPECT_EQ(CNearestTrack::assignNearestTrack(id), CNearestTrack::NEAREST_USER);
    EXPECT_EQ(row(id).mapId, 0);
    EXPECT_EQ(row(id).sName, CString(L"*Near"));

    const int nowhere = sessionAt(-40.0, -60.0);
    EXPECT_EQ(CNearestTrack::assignNearestTrack(nowhere), CNearestTrack::NEAREST_NONE);
    // Finding no track also clears the old name.
    EXPECT_EQ(row(nowhere).sName, CString());
    // Id 0 and an id not in the list give the same result as no track nearby.
    EXPECT_EQ(CNearestTrack::assignNearestTrack(0), CNearestTrack::NEAREST_NONE);
    EXPECT_EQ(CNearestTrack::assignNearestTrack(9999), CNearestTrack::NEAREST_NONE);
}
} // namespace
