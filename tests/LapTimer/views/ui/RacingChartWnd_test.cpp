// The curve chart window on a real comparison model: a synthetic session of two laps analysed
// into real files, the window under Xvfb driven by mouse and button events, its notifications
// through the real registry and its labels in the real point file.

#include "RacingChartWnd.h"

#include "LapCompareData.h"
#include "RecordingCanvas.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "hxlNotifyRegistry.h"

#include "Beacon.h"
#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "LapTimer/views/ui/ModalAnswer.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
const COLORREF kLapColours[3] = {canvasRgb(131, 247, 69), canvasRgb(0, 180, 235), canvasRgb(251, 51, 219)};

// Every notification of one code the test sees, with its two int32 of data when it has them.
struct Listener
{
    explicit Listener(unsigned code) : code(code)
    {
        id = getAppNotifyRegistry().subscribe(&Listener::cb, this);
    }
    ~Listener() { getAppNotifyRegistry().unsubscribe(id); }
    static int cb(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Listener*>(user);
        if (code != self->code)
            return 0;
        std::pair<int, int> v{0, 0};
        if (data)
            v = {static_cast<int32_t*>(data)[0], static_cast<int32_t*>(data)[1]};
        self->got.push_back(v);
        return 0;
    }
    unsigned code;
    int id = 0;
    std::vector<std::pair<int, int>> got;
};

void pump()
{
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Repaints the window for real and waits (at most 5 s) until a paint has run.
bool paintNow(CRacingChartWnd* w)
{
    w->setReplayState(0, 0); // clears the frame-ready flag
    for (int i = 0; i < 100 && !w->frameReady(); ++i)
    {
        w->Refresh();
        w->Update();
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return w->frameReady();
}

void mouse(wxWindow* w, wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

void click(wxButton* b)
{
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
}

class RacingChartWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("charts");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRegistrySetting::g_SetChartTimeBased(false, true);
        CRegistrySetting::g_SetAxisRefLine(true);
        std::vector<CString> ids{L"1", L"4"};
        CRegistrySetting::g_SetChartType(false, &ids);
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);

        // Two laps at constant pace: 92.4 s and 95.0 s.
        const double len = track.length();
        synth::Motion m(0.0, len / 92.4);
        m.holdOver(50.0 + len).setSpeed(len / 95.0).holdOver(len).holdOver(100.0);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 25);
        SessList_S row;
        row.nHz = 25;
        sessId = synth::addSession(row, samples);
        const std::vector<Beacon_S> gates{track.gate(0, 50.0)};
        const synth::RunResult r = synth::analyseCircuit(sessId, 0, gates, samples);
        ASSERT_EQ(2, r.laps);
        synth::setLapSummary(sessId, r);
        synth::selectWithComparisons(sessId, nullptr, 0, nullptr, 0);
        const int sessions[2] = {sessId, sessId};
        const int laps[2] = {1, 2};
        getLapCompareData()->loadLaps(2, sessions, laps, nullptr, 0);
        ASSERT_EQ(2, getLapCompareData()->getLapCount());

        frame = new wxFrame(nullptr, wxID_ANY, "chart");
        frame->SetClientSize(700, 400);
        chart = new CRacingChartWnd(frame, 0);
        chart->SetSize(0, 0, 700, 400);
        for (int i = 0; i < 3; ++i)
            chart->setLapColor(i, kLapColours[i]);
        frame->Show();
        pump();
        chart->loadCompareLaps();
        ASSERT_TRUE(paintNow(chart));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        pump();
        getLapCompareData()->loadLaps(0, nullptr, nullptr, nullptr, 0);
        CSessListDb::getInstance()->setCurSession(0);
    }

    std::vector<Poi_S> pois()
    {
        CSessDb store(sessId, CString());
        std::vector<Poi_S> out(static_cast<size_t>(std::max(0, store.countPois())));
        out.resize(
            static_cast<size_t>(std::max(0, store.queryAllPois(out.data(), static_cast<int>(out.size())))));
        return out;
    }

    std::string m_workspace;
    synth::Track track{300.0, 400.0, 60.0};
    int sessId = 0;
    wxFrame* frame = nullptr;
    CRacingChartWnd* chart = nullptr;
};
} // namespace

TEST_F(RacingChartWndTest, RangeLayersAndFrameReady)
{
    const CRacingChartCore& core = chart->core();
    ASSERT_EQ(600, core.plot().width());
    EXPECT_NEAR(92.4, getLapCompareData()->getLap(0)->lap.duration, 0.005);
    const double longest = getLapCompareData()->getLap(1)->lap.duration;
    EXPECT_NEAR(95.0, longest, 0.005);
    EXPECT_EQ(10000, core.tickStep());
    EXPECT_EQ(static_cast<int64_t>(longest * 1000 + 0.5) + 10000, core.totalRange());
    EXPECT_EQ(2, core.rows());
    EXPECT_EQ(CHANNEL_TIME, core.channel(0));

    chart->setReplayState(0, 0);
    EXPECT_FALSE(chart->frameReady());
    EXPECT_TRUE(paintNow(chart));

    CRecordingCanvas rec;
    chart->paintTo(rec);
    std::vector<COLORREF> curves;
    for (const auto& op : rec.ops)
        if (op.kind == CRecordingCanvas::POLYLINE)
            curves.push_back(op.colour);
    EXPECT_EQ((std::vector<COLORREF>{kLapColours[0], kLapColours[1], kLapColours[0], kLapColours[1]}),
              curves);
    EXPECT_EQ(CRecordingCanvas::FILL, rec.ops[0].kind);
    EXPECT_EQ(canvasRgb(0, 0, 0), rec.ops[0].colour);
    // The start/finish crossing at each lap's first point, in the gate colour of type 0.
    bool red = false;
    for (const auto& op : rec.ops)
        red =
            red || (op.kind == CRecordingCanvas::LINE && op.width == 2 && op.colour == canvasRgb(255, 0, 0));
    EXPECT_TRUE(red);
}

TEST_F(RacingChartWndTest, HoverSendsCursorAndLeavingClearsIt)
{
    Listener cursor(NOTIFY_CHART_CURSOR);
    const CRacingChartCore& core = chart->core();
    const int ref = core.refLap();
    EXPECT_EQ(1, ref); // the longer lap
    const std::vector<CanvasPoint_S>& s = core.screen(0, ref);
    ASSERT_GT(s.size(), 100u);
    const CanvasPoint_S p = s[100];
    mouse(chart, wxEVT_MOTION, p.x, core.plot().top + 5);
    ASSERT_EQ(1u, cursor.got.size());
    EXPECT_EQ(ref, cursor.got[0].first);
    const int idx = cursor.got[0].second;
    EXPECT_EQ(p.x, core.screen(0, ref)[static_cast<size_t>(idx - core.firstVisible(0, ref))].x);

    mouse(chart, wxEVT_LEAVE_WINDOW, -1, -1);
    ASSERT_EQ(2u, cursor.got.size());
    EXPECT_EQ(std::make_pair(-1, -1), cursor.got[1]);
    EXPECT_EQ(-1, core.hoverPoint());

    // A cursor from another view: a point beyond the lap is ignored, a valid one hovers.
    int32_t far[2] = {0, 1000000};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, far);
    EXPECT_EQ(-1, core.hoverPoint());
    int32_t ok[2] = {0, 50};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, ok);
    EXPECT_EQ(50, core.hoverPoint());
    // A cleared cursor from elsewhere is forwarded as {-1, -1} by the chart.
    cursor.got.clear();
    int32_t none[2] = {-1, -1};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, none);
    EXPECT_EQ(-1, core.hoverPoint());
    EXPECT_EQ(2u, cursor.got.size()); // the test's own broadcast and the chart's
}

TEST_F(RacingChartWndTest, ZoomButtons)
{
    chart->core().setView(0, 10000);
    click(chart->zoomInButton());
    EXPECT_EQ(5000, chart->core().viewLength());
    EXPECT_FALSE(chart->zoomInButton()->IsEnabled());
    EXPECT_TRUE(chart->zoomOutButton()->IsEnabled());
    chart->core().setView(3000, 5000);
    click(chart->zoomOutButton());
    EXPECT_EQ(500, chart->core().viewStart());
    EXPECT_EQ(10000, chart->core().viewLength());
    EXPECT_TRUE(chart->zoomInButton()->IsEnabled());
}

TEST_F(RacingChartWndTest, LabelsLandInThePointFileAndAnnounceThemselves)
{
    Listener labels(NOTIFY_CHART_POINT_PICKED);
    const CRacingChartCore& core = chart->core();
    const int ref = core.refLap();
    const CanvasPoint_S p = core.screen(0, ref)[200];
    const int y = core.plot().top + 5;
    std::vector<int> offered;
    int answer = CRacingChartWnd::CMD_RED;
    chart->m_menuChooser = [&](const std::vector<int>& items) {
        offered = items;
        return answer;
    };

    mouse(chart, wxEVT_MOTION, p.x, y);
    const int idx = core.hoverPoint();
    const int wpId = core.lap(ref).points[idx].point->id;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    EXPECT_EQ(CRacingChartWnd::CMD_RED, offered.front()); // no label yet: colours first
    std::vector<Poi_S> rows = pois();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(wpId, rows[0].wp_id);
    EXPECT_EQ(CString(L"red"), rows[0].name);
    EXPECT_EQ(1u, labels.got.size());
    int n = 0;
    const ComparePoi_S* modelPois = getLapCompareData()->getPois(ref, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(canvasRgb(255, 0, 0), modelPois[0].color);

    answer = CRacingChartWnd::CMD_GREEN;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    EXPECT_EQ(CRacingChartWnd::CMD_DELETE, offered.front());
    rows = pois();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(CString(L"green"), rows[0].name);
    EXPECT_EQ(2u, labels.got.size());

    answer = CRacingChartWnd::CMD_DELETE;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    EXPECT_TRUE(pois().empty());
    EXPECT_EQ(3u, labels.got.size());

    // A failed write shows the error and announces nothing.
    std::filesystem::path file;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_workspace))
        if (e.path().filename() == "sess_" + std::to_string(sessId) + ".db")
            file = e.path();
    ASSERT_FALSE(file.empty());
    // A folder where the point file was: the store cannot open it, whoever runs the test.
    std::filesystem::path aside = file;
    aside += ".aside";
    std::filesystem::rename(file, aside);
    std::filesystem::create_directory(file);
    answer = CRacingChartWnd::CMD_WHITE;
    {
        charttest::ModalAnswer box(wxID_OK);
        mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
        EXPECT_EQ(1u, box.messages.size());
    }
    std::filesystem::remove(file);
    std::filesystem::rename(aside, file);
    EXPECT_TRUE(pois().empty());
    EXPECT_EQ(3u, labels.got.size());
}
