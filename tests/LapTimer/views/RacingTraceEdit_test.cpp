// Beacon editing on the map trace core with the real stores: gates drawn by two clicks and saved
// into the track's gate file in driving order, the track name asked for a session without a
// track, reference beacons moved by their store id, width and heading steps through the
// buttons, and the 332 notices that follow every save.

#include "TraceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using tracetest::FakeHost;
using tracetest::StoredListener;
using tracetest::TrackSession;

namespace
{
// A core in beacon editing mode on the session of ts. It works on ts.lines through a pointer, so
// ts must outlive it, and edits show up in that vector directly.
struct EditCore
{
    explicit EditCore(TrackSession& ts) : core(0)
    {
        core.setHost(&host);
        core.setClientSize(600, 400);
        core.setDisplayOptions(0, 0x0101);
        core.onAppNotify(NOTIFY_SESSION_SELECTED, nullptr);
        const SessList_S* row = CSessListDb::getInstance()->getCurSession();
        core.setSessions(row, 1);
        core.setBeaconArray(&ts.lines);
        core.m_bEditBeacons = true;
        // The first prepare fits the view to the trace, which the search for reference beacons in
        // view depends on; the second takes in the beacons just loaded.
        core.prepare();
        core.loadRefBeaconsInView();
        core.prepare();
    }
    // Declared before the core so that it is built first and destroyed last, as the core holds a
    // pointer to it.
    FakeHost host;
    CRacingTraceCore core;
};

// Plays the user who is asked for a track name. While accept is false it refuses; asked counts the
// refused calls too, and id keeps the track created last.
struct Namer
{
    bool askUserTrackName(CString* name, const CString&)
    {
        ++asked;
        if (!accept)
            return false;
        // As the track editor's dialog does: the user track and its empty gate file.
        LocalTrack_S t;
        t.trackType = 3;
        t.sName = L"*Mine";
        t.fName = L"*Mine";
        id = CLocalTrackDb::getInstance().addTrack(&t);
        // The path comes from the same helper the fixture uses, so the test can find the file
        // again by id.
        CTrackBeaconFiles files(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                                CTrackMapDb::getInstance(), CSessListDb::getInstance());
        writeGateFile(files.bcnsPathOf(id), {});
        *name = L"*Mine";
        return true;
    }
    bool accept = false;
    int asked = 0;
    int id = 0;
};

// Draws a 30 m gate across the track at arc length s with two clicks on its ends. Mode 3 between
// the clicks means the second end is awaited. A failed ASSERT leaves only this helper, not the
// calling test. The closing prepare brings the core up to date for the next gate.
void drawGate(EditCore& e, const TrackSession& ts, double s)
{
    int px[4];
    ts.gatePixels(e.core, s, 30, px);
    tracetest::click(e.core, px[0], px[1]);
    ASSERT_EQ(3, e.core.m_nMode);
    tracetest::click(e.core, px[2], px[3]);
    EXPECT_EQ(0, e.core.m_nMode);
    e.core.prepare();
}

// Finds where along the track a gate's middle lies by trying each whole metre and keeping the
// nearest, so the result is exact to about a metre at best.
double centreArc(const TrackSession& ts, const CString& line)
{
    GateLine_S g;
    parseGateLine(line, &g);
    const double lat = (g.lat1 + g.lat2) / 2, lon = (g.lon1 + g.lon2) / 2;
    double best = 1e9, arc = -1;
    for (double s = 0; s < ts.track.length(); s += 1.0)
    {
        double la, lo, h;
        ts.track.pose(s, la, lo, h);
        // Degrees of longitude shrink with the cosine of the latitude; at 60 degrees one counts
        // half. Without the factor, east-west gaps would weigh too much.
        const double d = std::hypot(la - lat, (lo - lon) * std::cos(lat * M_PI / 180));
        if (d < best)
        {
            best = d;
            arc = s;
        }
    }
    return arc;
}
} // namespace

TEST(RacingTraceEdit, DrawnGatesAreSavedInTrackOrder)
{
    TrackSession ts;
    EditCore e(ts);
    StoredListener stored;
    // The start/finish line is at 50 m. Drawing 420 before 150 means that simply appending would
    // give 50, 420, 150, and the order checks below would fail.
    drawGate(e, ts, 420.0);
    drawGate(e, ts, 150.0);
    // The notices wait until the mouse handlers have returned.
    EXPECT_TRUE(stored.got.empty());
    e.host.runDeferred();
    // One notice per drawn gate, even though both were waiting at the same time.
    ASSERT_EQ(2u, stored.got.size());
    EXPECT_EQ(ts.sessId, stored.got[0].sessId);
    EXPECT_TRUE(stored.got[0].batch);

    const std::vector<CString> file = ts.fileLines();
    ASSERT_EQ(3u, file.size());
    EXPECT_EQ(ts.lines, file); // the owner's list is put in the same order
    GateLine_S g[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(6, parseGateLine(file[static_cast<size_t>(i)], &g[i]));
    EXPECT_EQ(0, g[0].type);
    EXPECT_EQ(3, g[1].type);
    EXPECT_EQ(3, g[2].type);
    // The tolerance covers the rounding of the clicks to whole pixels and the 1 m steps of the
    // search.
    EXPECT_NEAR(150.0, centreArc(ts, file[1]), 3.0);
    EXPECT_NEAR(420.0, centreArc(ts, file[2]), 3.0);
    // Each gate opens the way the lap runs through it.
    for (int i = 1; i < 3; ++i)
    {
        double la, lo, heading;
        ts.track.pose(i == 1 ? 150.0 : 420.0, la, lo, heading);
        // Comparing by cosine copes with the wrap at 360: 359 and 1 degrees differ by 2 and give
        // 0.999. Above 0.9 means within about 26 degrees; a gate facing backwards would give about
        // -1.
        EXPECT_GT(std::cos((g[i].heading - heading) * M_PI / 180), 0.9);
    }
    EXPECT_EQ(3u, e.core.gates().size());
}

TEST(RacingTraceEdit, CancellingTheTrackNameLeavesTheEditsUnsaved)
{
    // This session has no track, so there is no gate file yet and ts.lines starts empty.
    TrackSession ts(false);
    Namer namer;
    StoredListener stored;
    {
        EditCore e(ts);
        // The callback holds namer by reference, so namer is declared outside the block in which
        // the core lives.
        e.core.m_nameUserTrack = [&namer](CString* name, const CString& folder) {
            return namer.askUserTrackName(name, folder);
        };
        drawGate(e, ts, 150.0);
        e.host.runDeferred();
        EXPECT_EQ(1, namer.asked);
        EXPECT_EQ(1u, ts.lines.size()); // kept in memory
        EXPECT_TRUE(stored.got.empty());
        EXPECT_TRUE(CSessListDb::getInstance()->getCurSession()->sName.IsEmpty());

        namer.accept = true;
        // The session still has no track after the refusal, so this second gate must bring the
        // question up again.
        drawGate(e, ts, 300.0);
        e.host.runDeferred();
        EXPECT_EQ(2, namer.asked);
        // The cancelled attempt sent nothing; this single notice belongs to the accepted save.
        ASSERT_EQ(1u, stored.got.size());
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(ts.sessId, &row);
        EXPECT_EQ(CString(L"*Mine"), row.sName);
        std::vector<CString> file;
        // ts.fileLines() goes by the fixture's trackId, which is 0 here, so the file is looked up
        // by the id of the track Namer created.
        readTextLines(CTrackBeaconFiles(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                                        CTrackMapDb::getInstance(), CSessListDb::getInstance())
                          .bcnsPathOf(namer.id),
                      &file);
        // Both gates are in the file: the one kept in memory from the cancelled attempt is saved
        // along with the new one.
        EXPECT_EQ(2u, file.size());
    }
}

TEST(RacingTraceEdit, ReferenceBeaconMovesByIdAndIsStoredOnRelease)
{
    TrackSession ts;
    CRefBeaconDb* refs = CRefBeaconDb::getInstance();
    double la, lo, h;
    ts.track.pose(100.0, la, lo, h);
    Beacon_S b{};
    b.type = 6;
    b.lat = la;
    b.lon = lo;
    // The beacons must be in the store before EditCore is built, because its constructor loads
    // them.
    ASSERT_TRUE(refs->insertBeacon(&b));
    b.lat = la + 0.0002; // a second one elsewhere stays put
    ASSERT_TRUE(refs->insertBeacon(&b));
    EditCore e(ts);
    ASSERT_EQ(2u, e.core.refBeacons().size());
    // The load order is not relied on. The exact comparison needs the store to return the very
    // same double.
    const int id =
        e.core.refBeacons()[0].beacon.lat == la ? e.core.refBeacons()[0].id : e.core.refBeacons()[1].id;
    int x = 0, y = 0;
    e.core.m_proj.geoToPixel(lo, la, &x, &y);

    // North, west, south, east: the whole world, so a moved beacon can't drop out of the query.
    const double box[4] = {90, -180, -90, 180};
    // Reads a beacon afresh from the store by its id. An unknown id gives a zeroed beacon, which
    // fails the coordinate checks.
    auto stored = [&](int which) {
        RefBeaconEntry_S rows[4];
        const int n = refs->queryBeaconsInBox(box, rows, 4);
        for (int i = 0; i < n; ++i)
            if (rows[i].id == which)
                return rows[i].beacon;
        return Beacon_S{};
    };
    e.core.mouseDown(x, y);
    EXPECT_EQ(6, traceBeaconKind(e.core.m_strSelected));
    for (int k = 1; k <= 4; ++k)
        e.core.mouseMove(x + 10 * k, y);
    EXPECT_DOUBLE_EQ(la, stored(id).lat); // nothing written while dragging
    EXPECT_DOUBLE_EQ(lo, stored(id).lon);
    e.core.mouseUp(x + 40, y);
    e.host.runDeferred();
    // The expected move is the difference between the release and press positions, added to the
    // old coordinates. Pixel x was rounded from the beacon's longitude, so the plain position of
    // the release could be off by a fraction of a pixel. As y stays the same, the latitude must
    // not change.
    double lat1, lon1;
    e.core.m_proj.pixelToGeo(x + 40, y, &lon1, &lat1, true);
    double lat0, lon0;
    e.core.m_proj.pixelToGeo(x, y, &lon0, &lat0, true);
    EXPECT_NEAR(lo + (lon1 - lon0), stored(id).lon, 1e-9);
    EXPECT_NEAR(la, stored(id).lat, 1e-9);
    EXPECT_TRUE(e.core.m_strSelected.IsEmpty());
    EXPECT_EQ(ts.fileLines().size(), 1u);      // the gate file is not touched
    ASSERT_EQ(2u, e.core.refBeacons().size()); // reloaded from the store
}

TEST(RacingTraceEdit, WidthAndHeadingButtonsThenSaveWithoutReorder)
{
    TrackSession ts;
    ts.lines.push_back(ts.gateLine(3, 300.0, 35));
    EditCore e(ts);
    e.core.setBeaconArray(&ts.lines);
    e.core.prepare();
    StoredListener stored;
    int px[4];
    ts.gatePixels(e.core, 300.0, 35, px);
    // The middle between the two ends is a pixel on the gate itself, so the click picks it and
    // opens the menu.
    const int mx = (px[0] + px[2]) / 2, my = (px[1] + px[3]) / 2;
    // The fake host takes its menu choices from this queue, one per menu, and answers 0 once it is
    // empty.
    e.host.answers = {CRacingTraceCore::MENU_ADJUST_WIDTH};
    tracetest::click(e.core, mx, my);
    ASSERT_EQ(1u, e.host.menus.size());
    EXPECT_TRUE(e.host.menus[0][0].enabled);
    ASSERT_TRUE(e.core.button(CRacingTraceCore::BTN_NARROWER).visible);
    const TraceButton_S& narrower = e.core.button(CRacingTraceCore::BTN_NARROWER);
    // The buttons are placed relative to the click, 32 pixels to its right for this one.
    EXPECT_EQ(mx + 32, narrower.x);
    EXPECT_FALSE(e.core.mouseMove(mx + 100, my)); // moves do nothing while the buttons show
    tracetest::click(e.core, narrower.x + 10, narrower.y + 10);
    GateLine_S g;
    parseGateLine(e.core.m_strSelected, &g);
    // One press took the gate from 35 m to 20 m.
    EXPECT_EQ(20, traceGateWidthM(g.lat1, g.lon1, g.lat2, g.lon2));
    // The step is written to the owner's list at once (index 0 is the start/finish line), but no
    // notice goes out until the buttons are closed.
    EXPECT_EQ(e.core.m_strSelected, ts.lines[1]);
    EXPECT_TRUE(stored.got.empty());
    tracetest::click(e.core, 5, 390); // elsewhere: hide and save as the list stands
    e.host.runDeferred();
    EXPECT_FALSE(e.core.button(CRacingTraceCore::BTN_NARROWER).visible);
    ASSERT_EQ(1u, stored.got.size());
    const std::vector<CString> file = ts.fileLines();
    ASSERT_EQ(2u, file.size());
    EXPECT_EQ(ts.lines[1], file[1]);

    // Adjust Heading twice returns the gate's heading.
    const CString before = ts.lines[1];
    e.core.prepare();
    e.host.answers = {CRacingTraceCore::MENU_ADJUST_HEADING};
    // The old pixel must still hit the gate, as narrowing it from both ends leaves its middle in
    // place.
    tracetest::click(e.core, mx, my);
    const TraceButton_S& flip = e.core.button(CRacingTraceCore::BTN_FLIP);
    ASSERT_TRUE(flip.visible);
    e.core.buttonClicked(CRacingTraceCore::BTN_FLIP);
    EXPECT_NE(before, ts.lines[1]);
    e.core.buttonClicked(CRacingTraceCore::BTN_FLIP);
    // The whole line is compared as text, so two flips must not shift the end points even in the
    // last printed digit.
    EXPECT_EQ(before, ts.lines[1]);
}

TEST(RacingTraceEdit, DeletingADuplicatedGateRemovesOnlyTheFirstAndSplitTimesCheckTheIndex)
{
    TrackSession ts;
    ts.lines.push_back(ts.gateLine(3, 300.0));
    // The same text twice: a delete that removes every matching line would take both gates and
    // leave only the start/finish line.
    ts.lines.push_back(ts.gateLine(3, 300.0));
    EditCore e(ts);
    e.core.setBeaconArray(&ts.lines);
    e.core.prepare();
    int px[4];
    ts.gatePixels(e.core, 300.0, 30, px);
    e.host.answers = {CRacingTraceCore::MENU_DELETE_BEACON};
    tracetest::click(e.core, (px[0] + px[2]) / 2, (px[1] + px[3]) / 2);
    ASSERT_EQ(2u, ts.lines.size());
    EXPECT_EQ(ts.gateLine(3, 300.0), ts.lines[1]);

    // A gate index beyond the list leaves the highlighted gate as it was.
    const double times[1] = {12.5};
    // The list has two gates, so index 5 is out of range. The time still reaches the slot's
    // alignTime, while m_gate keeps its zeros; index 1 below is valid and fills it.
    e.core.setSplitTimes(5, times, 1);
    EXPECT_DOUBLE_EQ(12.5, e.core.slot(0).alignTime);
    EXPECT_DOUBLE_EQ(0.0, e.core.m_gate[0]);
    e.core.setSplitTimes(1, times, 1);
    EXPECT_NE(0.0, e.core.m_gate[0]);
}

TEST(RacingTraceEdit, TraceOffsetDragStoresTheOffset)
{
    TrackSession ts;
    EditCore e(ts);
    e.core.m_bEditBeacons = false;
    e.core.m_bOffsetDrag = true;
    StoredListener stored;
    // Five steps of 4 pixels right and 2 up.
    tracetest::drag(e.core, 300, 200, 320, 190);
    e.host.runDeferred();
    ASSERT_EQ(1u, stored.got.size());
    // Unlike the notice after a drawn gate, this one is not marked as a batch.
    EXPECT_FALSE(stored.got[0].batch);
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(ts.sessId, &row);
    double lat0, lon0, lat1, lon1;
    // The stored offset is the release position minus the press position in degrees. It is worked
    // out from the projection after the drag, so the drag has to move the trace and leave the map
    // where it is.
    e.core.m_proj.pixelToGeo(300, 200, &lon0, &lat0, true);
    e.core.m_proj.pixelToGeo(320, 190, &lon1, &lat1, true);
    EXPECT_NEAR(lat1 - lat0, row.diffLat, 1e-12);
    EXPECT_NEAR(lon1 - lon0, row.diffLon, 1e-12);
    EXPECT_EQ(0, e.core.m_ptDrag[0]);
}
