// The map trace window under Xvfb on real stores: the fit after a selection, its zoom buttons,
// the visible area it announces and the frame another trace drags, its layers through the
// recording canvas, the track picture of the catalogue, and the toggles kept in the options.

#include "RacingTraceWnd.h"

#include "RegistrySetting.h"
#include "TraceRecordingCanvas.h"
#include "TrackMapDb.h"

#include "LapTimer/project/ProjectFixture.h"
#include "LapTimer/stores/CatalogueFixture.h"
#include "LapTimer/views/TraceFixture.h"
#include "MoveWayPointUndo.h"
#include "UndoObj.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguage.h"
#include "support/Files.h"
#include "support/ui/LangText.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <thread>

using tracetest::TrackSession;

namespace
{
const COLORREF kGreen = canvasRgb(131, 247, 69);
using Rec = CRecordingCanvas;

// Gives the GUI thread about 50 ms to serve its queue. Besides window events this delivers notices
// that another thread has posted, which is why the chart cursor test checks the trace before and
// after it.
void pump()
{
    for (int i = 0; i < 10; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Delivers the event straight to the window's handlers, so everything it triggers, including
// notices to other windows, has happened when the call returns.
void mouse(wxWindow* w, wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

// The event starts at the button and, being a command event, travels up to its parents, so a
// handler on the trace window gets it just as with a real click. It carries the button's id, by
// which such a handler can tell the buttons apart.
void press(wxButton* b)
{
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
}

// Records the map notices and can react to them at once. The registry holds the address of the
// object, so it must stay where it was created; its destructor ends the subscription before the
// address becomes invalid.
struct AreaListener
{
    AreaListener() { id = getAppNotifyRegistry().subscribe(&AreaListener::cb, this); }
    ~AreaListener() { getAppNotifyRegistry().unsubscribe(id); }
    // The registry calls this for other codes too, so v is read only under the two codes known
    // here: four numbers for an area, two for a pointer move. Moves are padded with zeros so both
    // lists have the same shape.
    static int cb(int sender, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<AreaListener*>(user);
        const double* v = static_cast<const double*>(data);
        if (code == NOTIFY_MAP_AREA_CHANGED)
            self->areas.push_back({sender, {v[0], v[1], v[2], v[3]}});
        else if (code == NOTIFY_MAP_POINTER_MOVED)
            self->moves.push_back({sender, {v[0], v[1], 0, 0}});
        // Runs inside the sender's broadcast and after the notice has been stored, so a hook can
        // drive another trace while the list is already complete.
        if (self->onArea && code == NOTIFY_MAP_AREA_CHANGED)
            self->onArea(v);
        if (self->onMove && code == NOTIFY_MAP_POINTER_MOVED)
            self->onMove(v);
        return 0;
    }
    int id = 0;
    std::vector<std::pair<int, std::vector<double>>> areas;
    std::vector<std::pair<int, std::vector<double>>> moves;
    // Both hooks may stay empty; the callback tests them before calling.
    std::function<void(const double*)> onArea;
    std::function<void(const double*)> onMove;
};

// A 600 x 400 trace in a new frame, shown.
CRacingTraceWnd* shownTrace(wxFrame*& frame)
{
    frame = new wxFrame(nullptr, wxID_ANY, "trace");
    frame->SetClientSize(600, 400);
    auto* trace = new CRacingTraceWnd(frame, 0);
    trace->SetSize(0, 0, 600, 400);
    frame->Show();
    pump();
    return trace;
}

class RacingTraceWndTest : public ::testing::Test
{
protected:
    // The session exists before the window, so the selection notice finds it in the stores. The
    // forced repaint at the end leaves each test with a trace that has been painted once.
    void SetUp() override
    {
        ts = std::make_unique<TrackSession>();
        trace = shownTrace(frame);
        trace->core().setLapColor(0, kGreen);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
        trace->core().setSessions(CSessListDb::getInstance()->getCurSession(), 1);
        trace->core().setBeaconArray(&ts->lines);
        trace->Refresh();
        trace->Update();
        pump();
    }
    // The trace was given the address of ts->lines, so the window is destroyed and its deletion
    // pumped before the session data is released.
    void TearDown() override
    {
        frame->Destroy();
        pump();
        ts.reset();
    }
    // Goes through the same paintTo as the tests of the other windows and returns one complete
    // paint, whose operations are in drawing order: a later one lies on top.
    CTraceRecordingCanvas record()
    {
        CTraceRecordingCanvas c;
        trace->paintTo(c);
        return c;
    }

    std::unique_ptr<TrackSession> ts;
    wxFrame* frame = nullptr;
    CRacingTraceWnd* trace = nullptr;
};
} // namespace

TEST_F(RacingTraceWndTest, SelectionForcesARefit)
{
    record();
    CMapViewProj& proj = trace->core().m_proj;
    const int fitted = proj.m_nZoom;
    const double lon = proj.m_dCenterLon;
    EXPECT_GT(fitted, 0);
    trace->core().setCenter(proj.m_dCenterLat + 0.0005, lon + 0.0005);
    // The zoom cannot pass 50, so a fit that ended there has to be changed outwards; zooming in
    // would leave it as it was and the next check would fail.
    if (fitted < 50)
        trace->core().zoomIn();
    else
        trace->core().zoomOut();
    // A plain repaint keeps the user's zoom. Only the selection notice sent below makes the next
    // paint fit again.
    record();
    EXPECT_NE(fitted, proj.m_nZoom);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
    record();
    EXPECT_EQ(fitted, proj.m_nZoom);
    EXPECT_NEAR(lon, proj.m_dCenterLon, 1e-12);
}

TEST_F(RacingTraceWndTest, TheChartCursorFromAWorkerMovesTheTraceOnlyOnTheGuiThread)
{
    trace->core().m_bFollowChartCursor = true;
    const int before = trace->core().m_nCursorPoint;
    std::thread worker([] {
        // The second number is the point, 12, which is expected below. The array lives on the
        // worker's stack and is gone after the join, so the notice can only arrive later if its
        // values were copied.
        int32_t at[2] = {0, 12};
        getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, at);
    });
    // Joining does not run the event loop, so the broadcast is finished here while the GUI thread
    // has not yet handled anything.
    worker.join();
    // Nothing has served the GUI thread yet: the worker did not reach into the trace.
    EXPECT_EQ(before, trace->core().m_nCursorPoint);
    pump();
    EXPECT_EQ(12, trace->core().m_nCursorPoint);
}

TEST_F(RacingTraceWndTest, ZoomButtonsStayBetween30And50)
{
    trace->core().setDisplayOptions(0, 0x0101);
    record();
    wxButton* in = trace->button(CRacingTraceCore::BTN_ZOOM_IN);
    wxButton* out = trace->button(CRacingTraceCore::BTN_ZOOM_OUT);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(8884, in->GetId());
    // The buttons sit one above the other in the bottom right corner: 600 - 20 = 580 across, and
    // 400 - 40 = 360 and 400 - 20 = 380 down.
    EXPECT_EQ(wxPoint(580, 360), in->GetPosition());
    EXPECT_EQ(wxPoint(580, 380), out->GetPosition());
    CMapViewProj& proj = trace->core().m_proj;
    // Set one step short of the limit, so a single press goes from 49 to 50 and must disable the
    // button by itself.
    proj.m_nZoom = 49;
    press(in);
    EXPECT_EQ(50, proj.m_nZoom);
    EXPECT_FALSE(in->IsEnabled());
    EXPECT_TRUE(out->IsEnabled());
    // Calls the core directly, past the disabled button: the limit has to hold there as well,
    // because zooming does not only come from the buttons.
    trace->core().zoomIn();
    EXPECT_EQ(50, proj.m_nZoom);
    // The same at the lower end, 31 to 30. The press must also enable the zoom-in button again,
    // which the upper limit had disabled.
    proj.m_nZoom = 31;
    press(out);
    EXPECT_EQ(30, proj.m_nZoom);
    EXPECT_FALSE(out->IsEnabled());
    EXPECT_TRUE(in->IsEnabled());
    trace->core().zoomOut();
    EXPECT_EQ(30, proj.m_nZoom);
}

TEST_F(RacingTraceWndTest, VisibleAreaOnlyWithinTheWorld)
{
    record();
    // Subscribed after the first paint, so notices sent by that paint are not counted.
    AreaListener l;
    trace->core().updateVisibleArea();
    ASSERT_EQ(1u, l.areas.size());
    EXPECT_EQ(trace->core().notifyId(), l.areas[0].first);
    double lat, lon;
    // pixelToGeo returns longitude before latitude, whereas the notice carries latitude first: top
    // left latitude and longitude, then those of the bottom right corner.
    trace->core().m_proj.pixelToGeo(0, 0, &lon, &lat, true);
    EXPECT_DOUBLE_EQ(lat, l.areas[0].second[0]);
    EXPECT_DOUBLE_EQ(lon, l.areas[0].second[1]);
    trace->core().m_proj.pixelToGeo(600, 400, &lon, &lat, true);
    EXPECT_DOUBLE_EQ(lat, l.areas[0].second[2]);
    EXPECT_DOUBLE_EQ(lon, l.areas[0].second[3]);
    // A view reaching past 180 degrees of longitude is not announced.
    trace->core().m_proj.setView(179.999, 48.0, 10, 600, 400);
    trace->core().updateVisibleArea();
    EXPECT_EQ(1u, l.areas.size());
}

TEST_F(RacingTraceWndTest, TwoTracesShareTheVisibleAreaAndItsFrame)
{
    auto* small = new CRacingTraceWnd(frame, 0);
    small->SetSize(0, 0, 300, 200);
    // In this mode the window does not follow the area it is given but draws it as a frame, which
    // the user can drag.
    small->core().m_bFrameMode = true;
    small->core().setSessions(CSessListDb::getInstance()->getCurSession(), 1);
    record();
    CTraceRecordingCanvas sc;
    small->paintTo(sc);
    // As the owners do: the lap timer panel frames the chart's area, the chart follows the frame.
    AreaListener l;
    // Neither trace knows the other; the two hooks are the whole connection. Zooming the big one
    // moves the frame in the small one, and dragging the frame centres the big one.
    l.onArea = [&](const double* v) { small->core().fitBounds(v[0], v[1], v[2], v[3]); };
    l.onMove = [&](const double* v) { trace->core().setCenter(v[0], v[1]); };
    // Each step in shrinks the visible area. Two of them make the frame narrower than the small
    // window's 300 pixels, which is asserted below, so there is room to drag it.
    trace->core().zoomIn();
    trace->core().zoomIn();
    ASSERT_FALSE(l.areas.empty());
    // Left, top, right and bottom. The pointer is kept and read again after the drag, when it has
    // to show the moved frame.
    const int* f = small->core().frameRect();
    ASSERT_GT(f[2] - f[0], 0);
    ASSERT_LT(f[2] - f[0], 300);
    CTraceRecordingCanvas framed;
    small->paintTo(framed);
    // The frame is the last operation, so no other layer can cover it.
    EXPECT_EQ(canvasRgb(255, 255, 0), framed.ops.back().colour);
    EXPECT_EQ(Rec::POLYLINE, framed.ops.back().kind);

    // Pressing in the middle of the frame grabs the frame rather than the map around it.
    const int cx = (f[0] + f[2]) / 2, cy = (f[1] + f[3]) / 2;
    mouse(small, wxEVT_LEFT_DOWN, cx, cy);
    mouse(small, wxEVT_MOTION, cx + 20, cy + 10);
    mouse(small, wxEVT_LEFT_UP, cx + 20, cy + 10);
    // Press, motion and release together announce one move, not one for each event.
    ASSERT_EQ(1u, l.moves.size());
    EXPECT_EQ(-1, l.moves[0].first);
    double lat, lon;
    // The announced position is the centre of the frame where it ended up, converted with the
    // small window's own projection. The big trace must take it over exactly.
    small->core().m_proj.pixelToGeo((f[0] + f[2]) / 2, (f[1] + f[3]) / 2, &lon, &lat, true);
    EXPECT_DOUBLE_EQ(lat, l.moves[0].second[0]);
    EXPECT_DOUBLE_EQ(lat, trace->core().m_proj.m_dCenterLat);
    EXPECT_DOUBLE_EQ(lon, trace->core().m_proj.m_dCenterLon);
}

TEST_F(RacingTraceWndTest, LayersGateColoursAndTheOffsetLine)
{
    SessList_S* cur = CSessListDb::getInstance()->getCurSession();
    // Two offsets of opposite sign, since the text expected below shows the plus sign as well as
    // the minus, with ten decimals each.
    cur->diffLat = 0.00001;
    cur->diffLon = -0.00002;
    ts->lines.push_back(ts->gateLine(3, 300.0));
    // A line of type 5 among the gates, to check that it is skipped and does not disturb the
    // others.
    ts->lines.push_back(L"5, 48.0, 11.0, 48.001, 11.001, 0.0");
    CRegistrySetting::g_SetShowTrackMap(true);
    trace->core().setDisplayOptions(0x01010101, 0x0000);
    // Handed over again because the lines have changed since SetUp.
    trace->core().setBeaconArray(&ts->lines);
    const CTraceRecordingCanvas c = record();
    ASSERT_GT(c.ops.size(), 2u);
    EXPECT_EQ(CTraceRecordingCanvas::FONT, c.ops[0].kind);
    EXPECT_EQ(Rec::FILL, c.ops[1].kind);
    EXPECT_EQ((std::vector<int>{0, 0, 600, 400}), c.ops[1].coords);
    // Gives the position of the first matching operation, or -1. As operations are kept in drawing
    // order, comparing two positions compares two layers.
    auto find = [&](auto pred) {
        for (size_t i = 0; i < c.ops.size(); ++i)
            if (pred(c.ops[i]))
                return static_cast<int>(i);
        return -1;
    };
    const int toggle = find([](const CTraceRecordingCanvas::Op_S& o) {
        return o.kind == Rec::TEXT && o.text == L" Map    \u221a ";
    });
    const int offset = find([](const CTraceRecordingCanvas::Op_S& o) {
        return o.kind == Rec::TEXT && o.text == L"(+0.0000100000 , -0.0000200000)";
    });
    const int trail = find(
        [](const CTraceRecordingCanvas::Op_S& o) { return o.kind == Rec::POLYLINE && o.colour == kGreen; });
    // Start/finish is red and 2 wide, a split yellow and 1 wide, so colour and width tell the
    // gates apart.
    const int sf = find([](const CTraceRecordingCanvas::Op_S& o) {
        return o.kind == Rec::LINE && o.colour == canvasRgb(255, 0, 0) && o.width == 2;
    });
    const int split = find([](const CTraceRecordingCanvas::Op_S& o) {
        return o.kind == Rec::LINE && o.colour == canvasRgb(255, 255, 0);
    });
    const int splitLabel =
        find([](const CTraceRecordingCanvas::Op_S& o) { return o.kind == Rec::TEXT && o.text == L"1"; });
    const int sfLabel =
        find([](const CTraceRecordingCanvas::Op_S& o) { return o.kind == Rec::TEXT && o.text == L"SF"; });
    // These have to stop the test: a -1 cast to size_t would be a huge index in the accesses
    // below.
    ASSERT_GE(toggle, 0);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(canvasRgb(255, 0, 0), c.ops[static_cast<size_t>(offset)].colour);
    // The offset text starts at y = 400 - 28 - 10 = 362, close to the bottom edge.
    EXPECT_EQ(400 - 2 * 14 - 10, c.ops[static_cast<size_t>(offset)].coords[1]);
    ASSERT_GE(trail, 0);
    ASSERT_GE(sf, 0);
    ASSERT_GE(split, 0);
    EXPECT_EQ(1, c.ops[static_cast<size_t>(split)].width);
    EXPECT_GE(sfLabel, 0);
    EXPECT_GE(splitLabel, 0);
    // From bottom to top: map toggle, offset text, trail, start/finish, split. The gates come
    // last, so the trail never hides them.
    EXPECT_LT(toggle, offset);
    EXPECT_LT(offset, trail);
    EXPECT_LT(trail, sf);
    EXPECT_LT(sf, split);
    EXPECT_EQ(2u, trace->core().gates().size()); // the type-5 line makes no gate
    // Every gate with a heading has its arrow head.
    int heads = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
        heads += o.kind == CTraceRecordingCanvas::POLYGON;
    EXPECT_EQ(2, heads);
}

TEST_F(RacingTraceWndTest, TrackPictureFromTheDataFolder)
{
    double la0, lo0, h, la1, lo1;
    ts->track.pose(0, la0, lo0, h);
    ts->track.pose(300, la1, lo1, h);
    // The four bounds are south, west, north and east around the start of the track. They alone
    // decide where the picture lies; its own size of 16 x 8 pixels plays no part.
    testcat::Row row{7,   0,      1,
                     1,   "Ring", "{\"EN\":\"Ring\"}",
                     la0, lo0,    {la0 - 0.001, lo0 - 0.001, la0 + 0.002, lo0 + 0.004},
                     "",  1};
    testcat::Row bad = row;
    bad.mapId = 8;
    // Joined to the picture folder this name would lead one level up, to maps/Ring_8.png.
    bad.sName = "../Ring";
    testcat::writeCatalogue(ts->dataFolder, {row, bad});
    CTrackMapDb::getInstance().rootAt(CString(plat::utf8ToWide(ts->dataFolder)));
    std::filesystem::create_directories(ts->dataFolder + "/maps/png");
    wxImage picture(16, 8);
    // wxImage cannot write a PNG before the handler is registered. wxImage takes ownership of the
    // handler, so it is not deleted here.
    wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(
        picture.SaveFile(wxString::FromUTF8(ts->dataFolder + "/maps/png/Ring_7.png"), wxBITMAP_TYPE_PNG));
    // This file really exists where the bad name points. If no picture is drawn for it, that is
    // due to the name and not to a missing file.
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(ts->dataFolder + "/maps/Ring_8.png"), wxBITMAP_TYPE_PNG));

    trace->core().setTrackMapId(7);
    CTraceRecordingCanvas c = record();
    int images = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
    {
        if (o.kind != CTraceRecordingCanvas::IMAGE)
            continue;
        ++images;
        EXPECT_EQ(CString(plat::utf8ToWide(ts->dataFolder + "/maps/png/Ring_7.png")), o.text);
        int x0, y0, x1, y1;
        // North is up while pixels count downwards, so the top left corner takes the northern
        // latitude, la0 + 0.002, with the western longitude, lo0 - 0.001. Width and height then
        // come out positive.
        trace->core().m_proj.geoToPixel(lo0 - 0.001, la0 + 0.002, &x0, &y0);
        trace->core().m_proj.geoToPixel(lo0 + 0.004, la0 - 0.001, &x1, &y1);
        EXPECT_EQ((std::vector<int>{x0, y0, x1 - x0, y1 - y0}), o.coords);
    }
    EXPECT_EQ(1, images);
    // Operations 0 and 1 are the font and the background fill, so everything else is drawn over
    // the picture.
    EXPECT_EQ(CTraceRecordingCanvas::IMAGE, c.ops[2].kind); // right on the black background

    // A short name that would leave the picture folder is not used.
    trace->core().setTrackMapId(8);
    // Cleared by hand so that the next paint starts without the picture placed for map 7.
    trace->core().m_bImagePlaced = false;
    c = record();
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
        EXPECT_NE(CTraceRecordingCanvas::IMAGE, o.kind);
}

TEST_F(RacingTraceWndTest, TogglesPersistAndADoubleClickLeavesThemAsTheyWere)
{
    // Both options get a known start, the map on and the brake line off, so one click on each must
    // change it in a known direction.
    CRegistrySetting::g_SetShowTrackMap(true);
    CRegistrySetting::g_SetShowBrakeLine(false);
    trace->core().setDisplayOptions(0x01010101, 0);
    record();
    const int* map = trace->core().toggleRect(CRacingTraceCore::TOGGLE_MAP);
    // An empty rectangle would make the clicks below miss the toggle.
    ASSERT_GT(map[2], map[0]);
    const int mx = (map[0] + map[2]) / 2, my = (map[1] + map[3]) / 2;
    mouse(trace, wxEVT_LEFT_DOWN, mx, my);
    mouse(trace, wxEVT_LEFT_UP, mx, my);
    // A click has to change two places: the stored option and the flag that the next paint uses.
    EXPECT_FALSE(CRegistrySetting::g_GetShowTrackMap());
    EXPECT_FALSE(trace->core().m_bShowTrackMap);
    // A double click as the toolkit delivers it: press, release, press, double click, release.
    mouse(trace, wxEVT_LEFT_DOWN, mx, my);
    mouse(trace, wxEVT_LEFT_UP, mx, my);
    mouse(trace, wxEVT_LEFT_DOWN, mx, my);
    mouse(trace, wxEVT_LEFT_DCLICK, mx, my);
    mouse(trace, wxEVT_LEFT_UP, mx, my);
    EXPECT_FALSE(CRegistrySetting::g_GetShowTrackMap());
    EXPECT_FALSE(trace->core().m_bShowTrackMap);
    CTraceRecordingCanvas c = record();
    bool off = false;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
        off = off || o.text == L" Map    -- ";
    EXPECT_TRUE(off);

    const int* brake = trace->core().toggleRect(CRacingTraceCore::TOGGLE_BRAKE);
    // The brake toggle begins below the end of the map toggle, so the click that follows can hit
    // only one of them.
    ASSERT_GT(brake[1], map[3]);
    mouse(trace, wxEVT_LEFT_DOWN, brake[0] + 2, brake[1] + 2);
    mouse(trace, wxEVT_LEFT_UP, brake[0] + 2, brake[1] + 2);
    EXPECT_TRUE(CRegistrySetting::g_GetShowBrakeLine());
}

// The toggles and the cut preview's legend have no numbered text in the string tables: they keep
// their own words in every display language.
TEST_F(RacingTraceWndTest, TogglesAndTheCutLegendKeepTheirWordsInEveryLanguage)
{
    trace->core().setDisplayOptions(0x01010101, 0);
    // True if any recorded text equals one of the given words. Both states of a toggle are
    // accepted, because this test is about the words and not about which options are on.
    const auto shows = [](const CTraceRecordingCanvas& c, std::initializer_list<const wchar_t*> either) {
        for (const CTraceRecordingCanvas::Op_S& o : c.ops)
            for (const wchar_t* text : either)
                if (o.text == text)
                    return true;
        return false;
    };
    testenv::DisplayLanguage language;
    for (WORD lang : {WORD(1031), WORD(1041)})
    {
        language.switchTo(lang);
        // Reset in each round, since the previous language left it switched on.
        trace->core().m_bStartFinishLegend = false;
        const CTraceRecordingCanvas toggles = record();
        EXPECT_TRUE(shows(toggles, {L" Map    \u221a ", L" Map    -- "})) << lang;
        EXPECT_TRUE(shows(toggles, {L" Fixed map replay  \u221a ", L" Fixed map replay  -- "})) << lang;
        EXPECT_TRUE(shows(toggles, {L" Brake  \u221a ", L" Brake  -- "})) << lang;
        EXPECT_TRUE(shows(toggles, {L" G Line \u221a ", L" G Line -- "})) << lang;
        trace->core().m_bStartFinishLegend = true;
        const CTraceRecordingCanvas legend = record();
        EXPECT_TRUE(shows(legend, {L"= Session Start"})) << lang;
        EXPECT_TRUE(shows(legend, {L"= Session Finish"})) << lang;
    }
}

TEST_F(RacingTraceWndTest, HoverSendsTheChartCursorAndAClickOpensThePointMenu)
{
    record();
    const TraceSlot_S& s = trace->core().slot(0);
    ASSERT_GT(s.screen.size(), 10u);
    // A copy, because the clicks below can repaint the trace and rebuild the list of screen
    // points.
    const CanvasPoint_S p = s.screen[10];
    std::vector<std::vector<TraceMenuItem_S>> menus;
    // Takes the place of the popup menu, which would wait for a user. It keeps the items offered
    // and answers with index 1.
    trace->m_menuChooser = [&](const std::vector<TraceMenuItem_S>& items, int, int) {
        menus.push_back(items);
        return 1; // red
    };
    // The motion comes first because the menu belongs to the point under the pointer; the click
    // acts on what is hovered.
    mouse(trace, wxEVT_MOTION, p.x, p.y);
    EXPECT_EQ(0, trace->core().m_nCursorLap);
    ASSERT_TRUE(trace->core().hovered());
    mouse(trace, wxEVT_LEFT_DOWN, p.x, p.y);
    mouse(trace, wxEVT_LEFT_UP, p.x + 3, p.y); // 3 pixels: still a click
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ(807, menus[0][0].stringId);
    // A separate store object counts the label, so it has been saved and is not just held by the
    // trace.
    CSessDb store(ts->sessId, CString());
    EXPECT_EQ(1, store.countPois());
    EXPECT_EQ(1u, trace->core().slot(0).markers.size());
    EXPECT_EQ(canvasRgb(255, 0, 0), trace->core().slot(0).markers[0].colour);

    // A drag of 4 pixels pans and opens no menu.
    mouse(trace, wxEVT_LEFT_DOWN, p.x, p.y);
    mouse(trace, wxEVT_MOTION, p.x + 4, p.y);
    mouse(trace, wxEVT_LEFT_UP, p.x + 4, p.y);
    EXPECT_EQ(1u, menus.size());

    // The point file cut in half since the trace read it: no label goes into it; it is named.
    const std::string file = plat::wideToUtf8(store.getPath().str());
    std::string cut = testenv::readAll(file);
    // Half of the file keeps its beginning, so it is a file that starts properly and breaks off.
    cut.resize(cut.size() / 2);
    testenv::writeFile(file, cut);
    {
        testenv::ModalScript box;
        // The answer has to be ready before the click: the box opens inside the mouse event and
        // would otherwise hold up the test.
        box.answer(testenv::textBefore(2481), wxID_OK);
        mouse(trace, wxEVT_MOTION, p.x, p.y);
        mouse(trace, wxEVT_LEFT_DOWN, p.x, p.y);
        mouse(trace, wxEVT_LEFT_UP, p.x, p.y);
        ASSERT_EQ(1u, box.messages().size());
        EXPECT_NE(box.messages()[0].find(wxString::FromUTF8(file)), wxString::npos) << box.messages()[0];
    }
    // Byte for byte what was written above: the refused label neither repaired the damaged file
    // nor made it worse.
    EXPECT_EQ(testenv::readAll(file), cut);
}

namespace
{
// A project line of ten points about 75 m apart shown in a 600 x 400 trace; its detail levels
// 0 5 -1 -1 5 -1 -1 5 -1 0 hide every third and fourth point below the finest map zoom.
struct TraceProjectLineTest : projtest::ProjectTest
{
    void SetUp() override
    {
        // The undo history is shared by the whole program, so actions left by another test would
        // otherwise be the ones undone here.
        clearUndoHistory();
        ProjectTest::SetUp();
        line = hxlCreateLine(doc.get(), L"track", type, nullptr, nullptr);
        const int levels[10] = {0, 5, -1, -1, 5, -1, -1, 5, -1, 0};
        for (int i = 0; i < 10; ++i)
            add(line, 8.0 + i * 1e-3, 47.0 + (i % 3) * 1e-4)->setLevel(levels[i]);
        trace = shownTrace(frame);
        trace->showProjectLine(line);
        trace->core().setClientSize(600, 400);
        // Fits the line and computes its pixels without a paint, so the zoom can be tested right
        // away.
        trace->core().prepare();
    }
    // Actions in the history were created with this window's undo host, so they go before the
    // window does.
    void TearDown() override
    {
        clearUndoHistory();
        frame->Destroy();
        pump();
    }
    // Drops way point k at the pixel; the point's stored pixel and the line's point count after.
    std::pair<zqIntPoint_C, size_t> drop(int k, int x, int y)
    {
        double lon = 0, lat = 0;
        trace->core().m_proj.pixelToGeo(x, y, &lon, &lat, true);
        hxlWayPoint_C* moved = projtest::chain(line)[static_cast<size_t>(k)];
        EXPECT_TRUE(moveWayPointWithUndo(moved, zqGeoPoint_C(lon, lat, 0), doc.get(), trace->undoHost()));
        EXPECT_EQ(std::make_pair(lon, lat), std::make_pair(moved->m_dLongitude, moved->m_dLatitude));
        return {zqIntPoint_C(moved->m_nPosX, moved->m_nPosY), projtest::chain(line).size()};
    }

    hxlLine_C* line = nullptr;
    wxFrame* frame = nullptr;
    CRacingTraceWnd* trace = nullptr;
};
} // namespace

TEST_F(TraceProjectLineTest, MovedPointLandsWhereItWasDroppedAndUndoPutsItBack)
{
    const auto original = projtest::positions(line);
    ASSERT_TRUE(trace->showsProjectLine());
    // Hidden points only go along below zoom 36, so without this the count of 6 would not be
    // reached.
    ASSERT_LT(trace->core().m_proj.m_nZoom, 36) << "the fit must leave the hidden points hidden";

    // At the fitted zoom the hidden neighbours of point 5 go with the move.
    const auto [pixel, left] = drop(4, 300, 150);
    EXPECT_NEAR(300, pixel.x, 1);
    EXPECT_NEAR(150, pixel.y, 1);
    EXPECT_EQ(6u, left);
    // One undo brings back both the old position and the four removed points; the comparison below
    // covers the whole line.
    EXPECT_EQ(1, undoLastAction()->code);
    EXPECT_EQ(original, projtest::positions(line));

    // Zoomed in to the finest map zoom every point shows: the move takes none along.
    for (int i = 0; i < 30 && trace->core().m_proj.m_nZoom < 50; ++i)
        trace->core().zoomIn();
    trace->core().prepare();
    ASSERT_GE(trace->core().m_proj.m_nZoom, 36);
    const auto [finePixel, fineLeft] = drop(4, 100, 380);
    EXPECT_NEAR(100, finePixel.x, 1);
    EXPECT_NEAR(380, finePixel.y, 1);
    // The same point as before, but now its neighbours are visible and stay: all ten remain.
    EXPECT_EQ(10u, fineLeft);
    EXPECT_EQ(1, undoLastAction()->code);
    EXPECT_EQ(original, projtest::positions(line));

    // Once the line goes, the window answers no more.
    trace->showProjectLine(nullptr);
    EXPECT_FALSE(trace->showsProjectLine());
    EXPECT_EQ(-1, trace->undoHost()->getMapZoom());
}
