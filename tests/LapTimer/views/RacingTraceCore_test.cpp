// The map trace core without a window: the fit rule, the cut range, labels beyond 256 points,
// the drawing with no slots, the chart cursor it follows, and several sessions at once.

#include "ChartChannels.h"
#include "TraceFixture.h"
#include "TraceRecordingCanvas.h"

#include "RegistrySetting.h"
#include "StorePath.h"
#include "zqGeoBox.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using tracetest::TrackSession;

namespace
{
// Builds a closed ring of n points around (lat0, lon0), reaching 0.001 degrees north and south and
// 0.002 east and west. Point 0 is the easternmost one, and the last point does not repeat the
// first. Points are 100 ms apart with the time split in two fields: i = 13 gives one whole second
// more in time and 300 in ms.
std::vector<WayPoint_S> ellipse(double lat0, double lon0, int n)
{
    std::vector<WayPoint_S> v;
    for (int i = 0; i < n; ++i)
    {
        WayPoint_S p{};
        p.id = i + 1;
        p.time = 1700000000 + i / 10;
        p.ms = (i % 10) * 100;
        p.lat = lat0 + 0.001 * std::sin(i * 2 * M_PI / n);
        p.lon = lon0 + 0.002 * std::cos(i * 2 * M_PI / n);
        p.speed = 60;
        v.push_back(p);
    }
    return v;
}
} // namespace

// Walks one core through four states in order; each block starts from the zoom and centre the
// block before left behind, so the blocks can't be reordered.
TEST(RacingTraceCore, FitsWhenToldOrWhenTheDataLeavesTheView)
{
    const std::vector<WayPoint_S> pts = ellipse(48.0, 11.0, 400);
    CRacingTraceCore core(0);
    core.setClientSize(600, 400);
    core.setPoints(pts.data(), 400);
    core.prepare();
    // With 400 points, indexes 0 and 200 hit the longitude extremes and 100 and 300 the latitude
    // extremes, so this box is the exact extent of the ring. Longitudes come first here, while
    // setCenter takes the latitude first.
    const int fitted = core.m_proj.fitZoom(10.998, 11.002, 47.999, 48.001, 600, 400);
    EXPECT_EQ(fitted, core.m_proj.m_nZoom);
    EXPECT_NEAR(11.0, core.m_proj.m_dCenterLon, 1e-6);
    EXPECT_NEAR(48.0, core.m_proj.m_dCenterLat, 1e-6);
    EXPECT_FALSE(core.needFit());

    // Still overlapping: new data keeps the user's view.
    core.setCenter(48.0005, 11.001);
    // One level in makes the user's view differ from the fitted one in zoom as well as centre, so
    // an unwanted fit would show in both checks.
    core.zoomIn();
    core.setPoints(pts.data(), 400);
    core.prepare();
    EXPECT_EQ(fitted + 1, core.m_proj.m_nZoom);
    EXPECT_NEAR(11.001, core.m_proj.m_dCenterLon, 1e-9);

    // Data away from the view is fitted again.
    core.setCenter(50.0, 13.0);
    // The view is now two degrees from the ring in both directions, so nothing overlaps; the fit
    // has to undo the extra zoom level too.
    core.setPoints(pts.data(), 400);
    core.prepare();
    EXPECT_EQ(fitted, core.m_proj.m_nZoom);
    EXPECT_NEAR(11.0, core.m_proj.m_dCenterLon, 1e-6);

    // A reset view fits even when the data is in sight.
    core.zoomIn();
    // No setPoints follows, so the fit comes from the reset alone.
    core.resetView();
    core.prepare();
    EXPECT_EQ(fitted, core.m_proj.m_nZoom);
}

TEST(RacingTraceCore, CutRangeAndAPaintWithoutSlots)
{
    const std::vector<WayPoint_S> pts = ellipse(48.0, 11.0, 100);
    CRacingTraceCore core(0);
    core.setClientSize(600, 400);
    core.setDisplayOptions(0, 0x0101);
    CTraceRecordingCanvas empty;
    core.paint(empty);
    // With no points set, a paint may fill areas and choose fonts but must not draw a line, marker
    // or text; the zoom button has to exist all the same.
    for (const CTraceRecordingCanvas::Op_S& op : empty.ops)
        EXPECT_TRUE(op.kind == CRecordingCanvas::FILL || op.kind == CTraceRecordingCanvas::FONT) << op.kind;
    EXPECT_TRUE(core.button(CRacingTraceCore::BTN_ZOOM_IN).exists);

    core.setPoints(pts.data(), 100);
    core.setCutRange(10, 100); // equal to the point count: ignored
    CTraceRecordingCanvas whole;
    core.paint(whole);
    // Both ends belong to the range: points 10 to 20 make 20 - 10 + 1 = 11 points.
    core.setCutRange(10, 20);
    CTraceRecordingCanvas cut;
    core.paint(cut);
    // Measures the first white polyline, which is the trace. The coordinates are stored as x, y
    // pairs, hence the division by two; 0 means that no such line was drawn.
    auto traceLength = [](const CTraceRecordingCanvas& c) {
        for (const CTraceRecordingCanvas::Op_S& op : c.ops)
            if (op.kind == CRecordingCanvas::POLYLINE && op.colour == canvasRgb(255, 255, 255))
                return static_cast<int>(op.coords.size() / 2);
        return 0;
    };
    EXPECT_EQ(100, traceLength(whole));
    EXPECT_EQ(11, traceLength(cut));
}

TEST(RacingTraceCore, EveryLabelGetsItsMarker)
{
    TrackSession ts;
    {
        // Written in one transaction: a store insert per label would take seconds.
        const CString path = sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), ts.sessId);
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(plat::wideToUtf8(path.GetString()).c_str(), &db));
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        // 270 goes 14 past 256, so a reader that stops at 256 labels would fail the count below.
        for (int id = 1; id <= 270; ++id)
        {
            // Odd ids are green and even ids purple, so marker 0 (id 1) is green and marker 1 (id
            // 2) is purple.
            const std::string sql = "INSERT INTO POI(name,wp_id) VALUES('" +
                                    std::string(id % 2 ? "green" : "purple") + "'," + std::to_string(id) +
                                    ");";
            ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
        }
        // Without the commit the rows would be rolled back on close and the core, reading the same
        // database afterwards, would find no labels.
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    CRacingTraceCore core(0);
    core.setClientSize(600, 400);
    core.onAppNotify(NOTIFY_SESSION_SELECTED, nullptr);
    core.setSessions(CSessListDb::getInstance()->getCurSession(), 1);
    core.prepare();
    const std::vector<PoiMarker_S>& m = core.slot(0).markers;
    ASSERT_EQ(270u, m.size());
    EXPECT_EQ(canvasRgb(0, 183, 0), m[0].colour);
    EXPECT_EQ(canvasRgb(255, 255, 255), m[1].colour); // any other name is still a labelled point
}

TEST(RacingTraceCore, FollowsTheChartCursorUnlessTheMovingMapReplays)
{
    TrackSession ts;
    CRacingTraceCore core(0);
    core.m_bFollowChartCursor = true;
    // The second number of the payload is the one that ends up in m_nCursorPoint. No session is
    // set on the core, so the notice must be accepted without slots.
    int32_t data[2] = {0, 12};
    core.onAppNotify(NOTIFY_CHART_CURSOR, data);
    EXPECT_EQ(12, core.m_nCursorPoint);
    core.m_bMovingMap = true;
    // A running replay together with the moving map owns the cursor: the notice for point 20 below
    // has to be dropped and 12 kept.
    core.setReplayState(1, 3.0);
    data[1] = 20;
    core.onAppNotify(NOTIFY_CHART_CURSOR, data);
    EXPECT_EQ(12, core.m_nCursorPoint);
}

TEST(RacingTraceCore, ChartCursorAndHoverBoxTexts)
{
    TrackSession ts;
    CRacingTraceCore core(0);
    core.setClientSize(600, 400);
    core.onAppNotify(NOTIFY_SESSION_SELECTED, nullptr);
    core.setSessions(CSessListDb::getInstance()->getCurSession(), 1);
    core.m_bFollowChartCursor = true;
    core.m_nCursorLap = 0;
    core.m_nCursorPoint = 12;
    CTraceRecordingCanvas c;
    core.paint(c);
    // The paint has to come first, as it leaves the slot's records and screen positions ready for
    // use here and below.
    const ChannelPoint_S& p = core.slot(0).records[12];
    std::vector<CString> texts;
    int arrows = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
    {
        // The lines of the cursor text are told from other text by their left edge at x = 3. They
        // come as speed, one line not compared here, distance and elapsed time.
        if (o.kind == CRecordingCanvas::TEXT && o.coords[0] == 3)
            texts.push_back(o.text);
        // Adds 1 for each fully opaque polygon; exactly one is expected, the cursor's arrow.
        arrows += o.kind == CTraceRecordingCanvas::POLYGON && o.alpha == 255;
    }
    ASSERT_EQ(4u, texts.size());
    CString speed;
    speed.Format(L"%.1f km/h", p.point->speed);
    EXPECT_EQ(speed, texts[0]);
    CString dist;
    // The cast cuts off the fraction, so 23.9 m reads as 23 m.
    dist.Format(L"%d m", static_cast<int>(p.distance));
    EXPECT_EQ(dist, texts[2]);
    EXPECT_EQ(formatElapsedMs(static_cast<int>(p.time), true, 3), texts[3]);
    EXPECT_EQ(1, arrows);

    // The hover box of the start/finish legend, in feet for imperial units.
    core.m_bFollowChartCursor = false;
    core.m_bStartFinishLegend = true;
    core.m_nUnit = 1;
    // Point 12's own pixel from the last paint, so the pointer sits right on the trace.
    const CanvasPoint_S at = core.slot(0).screen[12];
    core.mouseMove(at.x, at.y);
    ASSERT_TRUE(core.hovered());
    CTraceRecordingCanvas h;
    core.paint(h);
    bool feet = false, mph = false;
    for (const CTraceRecordingCanvas::Op_S& o : h.ops)
    {
        // Opaque text marks the hover box. Find gives -1 when the unit is missing and 0 when the
        // text starts with it, so > 0 also demands something in front of the unit.
        feet = feet || (o.kind == CRecordingCanvas::TEXT && o.opaque && o.text.Find(L" ft") > 0);
        mph = mph || (o.kind == CRecordingCanvas::TEXT && o.opaque && o.text.Find(L" mph") > 0);
    }
    EXPECT_TRUE(feet);
    EXPECT_TRUE(mph);
}

// The sessions are read side by side: the slots still follow the rows, a row without points
// takes none, and the fitted view holds every trace.
TEST(RacingTraceCore, SeveralSessionsFillTheSlotsInTheirOrder)
{
    TrackSession ts(false);
    SessList_S rows[4];
    rows[0] = *CSessListDb::getInstance()->getCurSession();
    // The same ring 0.01 degrees further north, then a session with no points.
    synth::Motion m(0.0, 20.0);
    // The same 1.2 laps as the fixture's session. The 0.01 degrees added below are about 1.1 km,
    // far more than the ring's size, so the two traces do not touch and a view fitted to one would
    // miss the other.
    m.holdOver(ts.track.length() * 1.2);
    std::vector<GpsLogPoint_S> north = synth::sampleSession(ts.track, m, 10);
    for (GpsLogPoint_S& p : north)
        p.lat += 0.01;
    SessList_S row;
    row.nHz = 10;
    const int northId = synth::addSession(row, north);
    const int emptyId = CSessListDb::getInstance()->insertSession(row);
    CSessListDb::getInstance()->querySessionById(emptyId, &rows[1]);
    CSessListDb::getInstance()->querySessionById(northId, &rows[2]);
    // The first session again as the last row: a repeated session still gets a slot of its own.
    rows[3] = rows[0];

    CRacingTraceCore core(0);
    core.setClientSize(600, 400);
    core.setSessions(rows, 4);
    // Row 1 has no points and takes no slot, so rows 0, 2 and 3 become slots 0, 1 and 2. The slots
    // are filled by setSessions itself, before any prepare.
    ASSERT_EQ(3, core.slotCount());
    EXPECT_EQ(ts.sessId, core.slot(0).sessId);
    EXPECT_EQ(northId, core.slot(1).sessId);
    EXPECT_EQ(ts.sessId, core.slot(2).sessId);
    EXPECT_EQ(static_cast<int>(north.size()), core.slot(1).count);
    EXPECT_EQ(core.slot(0).count, core.slot(2).count);
    EXPECT_NEAR(north[5].lat, core.slot(1).points[5].lat, 1e-9);

    core.prepare();
    zqGeoBox_C view;
    core.m_proj.getViewBox(view);
    // Every 50th point of each slot is enough to cover the ring all round.
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < core.slot(s).count; k += 50)
        {
            const WayPoint_S& p = core.slot(s).points[k];
            EXPECT_TRUE(view.containsLonLat(p.lon, p.lat, false)) << s << " " << k;
        }
}
