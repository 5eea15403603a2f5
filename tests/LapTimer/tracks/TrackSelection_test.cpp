/*
 * Exercises the model behind the track selector: three lists (online, offline and user tracks), a
 * choice in them, its preview, and its assignment to the session. SetUp stores a session on
 * catalogue track 1 and adds the offline track 400; selection then builds a loaded model on a
 * session struct the test owns. Tests make choices on the model and read the stored row back to
 * see what apply or assignCreated wrote. A choice of 0 is the prompt, so the first listed track is
 * choice 1.
 */
#include "TrackSelection.h"

#include "CompareSessInfo.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "SessionBox.h"
#include "support/CircuitSessionRow.h"

#include <filesystem>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
constexpr uint16_t kEnglish = 1033;

std::vector<std::wstring> texts(const std::vector<TrackChoice_S>& items)
{
    std::vector<std::wstring> out;
    for (const TrackChoice_S& item : items)
        out.push_back(item.text.GetString());
    return out;
}

// A circuit session on the catalogue's "Alpha" (mapId 1, round 25.0, 121.0) with an offline
// catalogue track beside it, and the selector's model for it.
class TrackSelectionTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_data + "/maps/maps.db").c_str(), &db), SQLITE_OK);
        // The row goes straight into the catalogue file the base fixture made. Its boundary holds
        // the session's path and its status is 0, which puts it in the offline list.
        ASSERT_EQ(
            sqlite3_exec(db,
                         "INSERT INTO TrackMap(mapId, uid, trackType, status, sName, fName, lat, lon, "
                         "boundary) VALUES(400, 0, 1, 0, 'Retired', '{\"EN\":\"Retired\"}', 25.001, 121.0, "
                         "'{\"LBLat\":24.99,\"LBLon\":120.99,\"RTLat\":25.02,\"RTLon\":121.01}');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        SessList_S s = testenv::circuitSessionRow(L"Alpha");
        s.mapId = 1;
        m_sessId = addSession(s, northPath(24.995, 25.005, 121.0, 20));
        // The row is read back from the store, so the struct carries the id and the values a
        // stored session really has.
        m_session = row(m_sessId);
    }

    // The model gets a pointer to the session, so the struct must outlive the returned model.
    // Passing null is allowed and gives empty lists.
    CTrackSelection selection(SessList_S* session)
    {
        CTrackSelection model(sessions(), CTrackMapDb::getInstance(), tracks(), data(), kEnglish, session);
        model.load();
        return model;
    }

    int addUserTrack(const wchar_t* name, int mapId, double lat, double lon,
                     const std::vector<CString>& lines)
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.mapId = mapId;
        t.fName = name;
        t.lat1 = lat;
        t.lon1 = lon;
        // The box reaches 0.01 degree to each side: a track at 25.0, 121.0 spans 24.99 to 25.01
        // and meets the session's path. These bounds are set even for a track at 0, 0, which still
        // counts as having no position.
        t.minBoundaryLat = lat - 0.01;
        t.maxBoundaryLat = lat + 0.01;
        t.minBoundaryLon = lon - 0.01;
        t.maxBoundaryLon = lon + 0.01;
        return addTrack(t, lines);
    }

    int m_sessId = 0;
    SessList_S m_session;
};
} // namespace

TEST_F(TrackSelectionTest, ListsComeFromTheBoundaryComputedFromThePoints)
{
    // *Far is added before *Near, so the expected order below shows that the tracks near the
    // session are moved to the front.
    addUserTrack(L"*Far", 0, 40.0, 10.0, {});
    addUserTrack(L"*Near", 0, 25.0, 121.0, {});
    addUserTrack(L"*Nowhere", 0, 0, 0, {});

    CTrackSelection model = selection(&m_session);
    EXPECT_EQ(texts(model.items(kTrackListOnline)), std::vector<std::wstring>{L"Alpha"});
    EXPECT_EQ(model.items(kTrackListOnline)[0].mapId, 1);
    EXPECT_EQ(texts(model.items(kTrackListOffline)), std::vector<std::wstring>{L"Retired"});
    EXPECT_EQ(texts(model.items(kTrackListUser)),
              (std::vector<std::wstring>{L"*Near", L"*Far", L"*Nowhere"}));
    // Loading the model has also stored the boundary it computed; its latitudes are the two ends
    // of the path made in SetUp.
    CSessDb points(m_sessId, L"");
    const SessionBox_S stored = readSessionBoundary(points);
    EXPECT_DOUBLE_EQ(stored.maxLat, 25.005);
    EXPECT_DOUBLE_EQ(stored.minLat, 24.995);

    // Without points nothing is near and nothing is stored, but every user track is offered.
    SessList_S empty = testenv::circuitSessionRow(L"");
    empty.id = addSession(empty, {});
    CTrackSelection bare = selection(&empty);
    EXPECT_TRUE(bare.items(kTrackListOnline).empty());
    EXPECT_TRUE(bare.items(kTrackListOffline).empty());
    // With no box to compare against, *Far and *Near fall back to the order they were added in.
    EXPECT_EQ(texts(bare.items(kTrackListUser)), (std::vector<std::wstring>{L"*Far", L"*Near", L"*Nowhere"}));
    CSessDb nothing(empty.id, L"");
    const SessionBox_S none = readSessionBoundary(nothing);
    EXPECT_EQ(none.maxLat, 0);
    EXPECT_EQ(none.minLon, 0);

    EXPECT_TRUE(selection(nullptr).items(kTrackListUser).empty());
}

TEST_F(TrackSelectionTest, ApplyAssignsTheChoiceAndReportsAChange)
{
    addUserTrack(L"*Own", 0, 25.0, 121.0, {});
    const int other = addSession(testenv::circuitSessionRow(L"Alpha"), {});
    // The session starts with a comparison, both in its row and in the session list's memory, so
    // that the checks below can show apply clearing the two.
    m_session.comp1 = other;
    ASSERT_TRUE(sessions()->updateSession(&m_session));
    sessions()->setCurSession(m_sessId);
    CompareSessInfo_S info;
    info.sessId = other;
    sessions()->setCompareInfo(sessions()->getCurSession(), &info);

    CTrackSelection model = selection(&m_session);
    // Starting from true shows that apply itself writes false, even when it returns false.
    bool changed = true;
    EXPECT_FALSE(model.apply(&changed)); // nothing chosen: stays open
    EXPECT_FALSE(changed);

    // The session's own catalogue track: no change, nothing written.
    model.choose(kTrackListOnline, 1);
    // True here means the selector may close, not that something was written; only the flag tells
    // the two apart.
    ASSERT_TRUE(model.apply(&changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(row(m_sessId).comp1, other);

    // Online, then user: only the user choice is left.
    model.choose(kTrackListUser, 1);
    EXPECT_EQ(model.selection(kTrackListOnline), 0);
    model.choose(kTrackListOnline, 0); // back on the prompt: the user choice stays
    EXPECT_EQ(model.selection(kTrackListUser), 1);
    ASSERT_TRUE(model.apply(&changed));
    EXPECT_TRUE(changed);
    // A user track without a catalogue link sets mapId to 0, so the session refers to it by its
    // name alone. The old comparison is dropped in the same step, both in the row and in memory.
    EXPECT_EQ(row(m_sessId).mapId, 0);
    EXPECT_EQ(row(m_sessId).sName, CString(L"*Own"));
    EXPECT_EQ(row(m_sessId).comp1, 0);
    CompareSessInfo_S* first = nullptr;
    CompareSessInfo_S* second = nullptr;
    sessions()->getCompareInfos(&first, &second);
    EXPECT_EQ(first, nullptr);

    // The same user track again is still a change.
    ASSERT_TRUE(model.apply(&changed));
    // Only the session's own catalogue track counts as unchanged; a user track is written again
    // each time.
    EXPECT_TRUE(changed);

    // An offline catalogue track.
    model.choose(kTrackListOffline, 1);
    ASSERT_TRUE(model.apply(&changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(row(m_sessId).mapId, 400);
    EXPECT_EQ(row(m_sessId).sName, CString(L"Retired"));
}

TEST_F(TrackSelectionTest, ACatalogueRowGoneAtApplyChangesNothing)
{
    // The model is loaded before the row is deleted, so its offline list still offers track 400
    // when apply looks for it.
    CTrackSelection model = selection(&m_session);
    model.choose(kTrackListOffline, 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/maps/maps.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM TrackMap WHERE mapId=400;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    bool changed = true;
    // The result is true although nothing was assigned, so a caller has to look at the flag. The
    // session stays on track 1.
    EXPECT_TRUE(model.apply(&changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(row(m_sessId).mapId, 1);
}

TEST_F(TrackSelectionTest, CreatedTrackIsAssignedWithTheComparisonsKept)
{
    // The 9 is set in the struct only and never stored by the test, so it can reach the row only
    // if the model writes the struct it was given. Unlike apply, assignCreated leaves the
    // comparisons alone.
    m_session.comp2 = 9;
    CTrackSelection model = selection(&m_session);
    model.assignCreated(L"*Made");
    EXPECT_EQ(row(m_sessId).mapId, 0);
    EXPECT_EQ(row(m_sessId).sName, CString(L"*Made"));
    EXPECT_EQ(row(m_sessId).comp2, 9);
}

TEST_F(TrackSelectionTest, PreviewGatesAndPicture)
{
    const CString gate = gateAcross(0, 25.0, 121.0);
    addUserTrack(L"*Copy of Alpha", 1, 25.0, 121.0, {gate});
    addUserTrack(L"No star", 0, 25.0, 121.0, {gate});
    writeBcnx(m_data + "/maps/bcnx/Alpha_1.bcnx", 25.0, 121.0);

    CTrackSelection model = selection(&m_session);
    // Starting at -1 shows that previewLines writes the id even when nothing is chosen.
    int mapId = -1;
    EXPECT_TRUE(model.previewLines(&mapId).empty());
    EXPECT_EQ(mapId, 0);

    model.choose(kTrackListUser, 1);
    EXPECT_EQ(model.previewLines(&mapId), std::vector<CString>{gate});
    EXPECT_EQ(mapId, 1); // the copy shows its catalogue picture

    model.choose(kTrackListUser, 2);
    // This track has the same gate stored, but no leading star and no catalogue link. It yields no
    // lines, and the id goes from 1 back to 0, so nothing of the previous preview remains.
    EXPECT_TRUE(model.previewLines(&mapId).empty());
    EXPECT_EQ(mapId, 0);

    // A catalogue track's gates come from its gate file, written to its local copy first.
    model.choose(kTrackListOnline, 1);
    EXPECT_EQ(model.previewLines(&mapId).size(), 1u);
    EXPECT_EQ(mapId, 1);
}
