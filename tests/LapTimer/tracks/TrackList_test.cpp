/*
 * Checks which tracks buildTrackList offers for a session box, in what order, and the type text
 * shown for each. SetUp writes a three-track catalogue and points both track stores at a new
 * folder, addTrack fills the local store, and build merges the two for a given box. names reduces
 * the result to its order, which is what most tests compare.
 */
#include "TrackList.h"

#include "LangString.h"
#include "LocalTrackDb.h"
#include "TrackMapDb.h"
#include "Platform/Utf.h"
#include "LapTimer/stores/CatalogueFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint16_t kEnglish = 1033;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// The session drives round (25.01, 121.0).
const SessionBox_S kSessionBox = {25.02, 25.0, 121.01, 120.99};

class TrackListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("list");
        // The inner braces run low latitude, low longitude, high latitude, high longitude, unlike
        // SessionBox_S, which starts with the high latitude. Tracks 7 and 8 overlap kSessionBox
        // and 9 lies far off. Track 8 has 0 where the others have 1 before the name, and is listed
        // as not online.
        testcat::writeCatalogue(m_data,
                                {
                                    {7, 0, 1, 1, "Near", "{\"EN\":\"Near Ring\"}", 25.01, 121.0,
                                     {25.0, 120.99, 25.02, 121.01}, "", 1000},
                                    {8, 0, 1, 0, "Old", "{\"EN\":\"Old Ring\"}", 25.015, 121.0,
                                     {25.0, 120.99, 25.03, 121.01}, "", 1000},
                                    {9, 0, 1, 1, "Far", "{\"EN\":\"Far Ring\"}", 40.0, 10.0,
                                     {39.99, 9.99, 40.01, 10.01}, "", 1000},
                                });
        // Both stores are single instances shared by all tests, so they must be pointed at the new
        // folder or rows of an earlier test would show up.
        CTrackMapDb::getInstance().rootAt(wide(m_data));
        tracks().rootAt(wide(m_data));
    }

    static CLocalTrackDb& tracks() { return CLocalTrackDb::getInstance(); }

    int addTrack(int trackType, const std::wstring& name, int mapId, double lat, double lon)
    {
        LocalTrack_S t;
        t.trackType = trackType;
        t.mapId = mapId;
        t.fName = name.c_str();
        t.sName = L"s";
        t.lat1 = lat;
        t.lon1 = lon;
        // The tests pass 0, 0 for a track without a position. Such a track keeps the boundary
        // values LocalTrack_S starts with; the others get a box reaching 0.01 degree to each side.
        if (t.hasPosition())
        {
            t.minBoundaryLat = lat - 0.01;
            t.maxBoundaryLat = lat + 0.01;
            t.minBoundaryLon = lon - 0.01;
            t.maxBoundaryLon = lon + 0.01;
        }
        const int id = tracks().addTrack(&t);
        // An ASSERT cannot be used in a function that returns a value, so a failed insert is
        // reported here and the test goes on.
        EXPECT_GT(id, 0);
        return id;
    }

    std::vector<TrackListEntry_S> build(const SessionBox_S& box)
    {
        return buildTrackList(CTrackMapDb::getInstance(), tracks(), box, kEnglish);
    }

    std::string m_data;
};

std::vector<std::wstring> names(const std::vector<TrackListEntry_S>& list)
{
    std::vector<std::wstring> out;
    for (const TrackListEntry_S& e : list)
        out.push_back(e.name.GetString());
    return out;
}
}

TEST_F(TrackListTest, ListsTheFourGroupsInOrder)
{
    const int far = addTrack(TRACK_USER, L"*Far own", 0, 40.0, 10.0);
    const int shared = addTrack(TRACK_SHARED, L"Shared", 0, 41.0, 10.0);
    const int unplaced = addTrack(TRACK_USER, L"*Nowhere", 0, 0, 0);
    const int copied = addTrack(TRACK_USER, L"*Copy of Near", 7, 25.01, 121.0);
    // This local official row must not be listed: map 7 appears once from the catalogue and once
    // as the user's copy.
    addTrack(TRACK_OFFICIAL, L"Official copy", 7, 25.01, 121.0);

    const std::vector<TrackListEntry_S> list = build(kSessionBox);
    // The copy was added after the far, shared and unplaced tracks but comes before them, so the
    // order is not that of insertion. Far Ring is missing because its box does not meet the
    // session's. The list is asserted because the checks below index into it.
    ASSERT_EQ(names(list), (std::vector<std::wstring>{L"Near Ring", L"Old Ring", L"*Copy of Near", L"*Far own",
                                                 L"Shared", L"*Nowhere"}));

    EXPECT_TRUE(list[0].official);
    EXPECT_EQ(list[0].mapId, 7);
    EXPECT_EQ(list[0].localId, 0);
    EXPECT_EQ(list[0].sName, CString(L"Near"));
    EXPECT_EQ(trackListTypeText(list[0]), lang(988));
    EXPECT_FALSE(list[1].online);
    // A catalogue track that is not online gets text 992 in brackets after text 988. The literal
    // comparison that follows also pins the wording.
    EXPECT_EQ(trackListTypeText(list[1]), lang(988) + L" (" + lang(992) + L")");
    EXPECT_EQ(std::wstring(trackListTypeText(list[1]).GetString()), L"Official Track (History)");

    EXPECT_FALSE(list[2].official);
    EXPECT_EQ(list[2].localId, copied);
    EXPECT_EQ(list[2].mapId, 7); // a copy keeps its catalogue link
    EXPECT_EQ(trackListTypeText(list[2]), lang(987));
    EXPECT_EQ(list[3].localId, far);
    EXPECT_EQ(list[4].localId, shared);
    EXPECT_EQ(list[5].localId, unplaced);
    EXPECT_EQ(list[5].mapId, 0);
}

TEST_F(TrackListTest, SessionWithoutBoundaryListsOnlyThePositionGroups)
{
    addTrack(TRACK_USER, L"*Copy of Near", 7, 25.01, 121.0);
    addTrack(TRACK_USER, L"*Nowhere", 0, 0, 0);

    // Without a usable box no catalogue track can be matched, so even Near Ring is left out, while
    // the user's tracks stay.
    const std::vector<TrackListEntry_S> list = build(SessionBox_S{});
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"*Copy of Near", L"*Nowhere"}));
}

TEST_F(TrackListTest, KeepsEveryUserTrackWithAPosition)
{
    // More than the 128 rows the list was once given for this group.
    for (int i = 0; i < 200; ++i)
        addTrack(TRACK_USER, L"*T" + std::to_wstring(i), 0, 40.0 + i * 0.001, 10.0);

    const std::vector<TrackListEntry_S> list = build(kSessionBox);
    // Two catalogue tracks, Near Ring and Old Ring, come before the 200 user tracks, which
    // therefore start at index 2. Within their group they keep the order they were added in;
    // sorting by name would put *T99 last.
    ASSERT_EQ(list.size(), 202u);
    EXPECT_EQ(list[2].name, CString(L"*T0"));
    EXPECT_EQ(list.back().name, CString(L"*T199"));
}
