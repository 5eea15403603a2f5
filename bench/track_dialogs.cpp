// The track dialogs' two heavy steps, each next to its plain baseline in the same run:
// - ensureSessionBoundary on a session of 144,000 points without a stored box (read every point,
//   widen the box, store it; target under 100 ms), next to reading the same points alone;
// - the track-map chooser with 128 catalogue rows of 1024 x 768 PNG pictures, from opening to
//   its first paint (target under 1.5 s), next to decoding the same PNGs alone.
// Each target run reports `x_baseline`, its time over the baseline's, measured in the same run.
// Each run checks what it built: the box of the points, and 128 rows with 128 scaled pictures.
//
// The chooser needs a display: run it as  xvfb-run -a build/bin/bench_track_dialogs

#include "DlgSelTrackmap.h"
#include "SessDb.h"
#include "SessionBox.h"
#include "TrackMapDb.h"

#include "Platform/Utf.h"
#include "support/BenchHome.h"
#include "support/WxStart.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int kPoints = benchSize(144000, 14400);
const int kPictures = benchSize(128, 16);

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class DialogsHome : public CBenchHome
{
public:
    DialogsHome() : CBenchHome("bench_track_dialogs")
    {
        useWorkspace("ws");
        std::vector<WayPoint_S> points(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            WayPoint_S& p = points[size_t(i)];
            p.id = i + 1;
            p.rcr[0] = 'T';
            p.time = 1700000000 + i / 10;
            p.lat = 50.0 + 0.01 * std::sin(i * 0.001);
            p.lon = 7.0 + 0.01 * std::cos(i * 0.001);
        }
        CSessDb(1, L"").insertWayPoints(points.data(), kPoints);

        m_data = root() + "/data";
        wxImage::AddHandler(new wxPNGHandler);
        for (int i = 0; i < kPictures; ++i)
        {
            wxImage picture(1024, 768);
            unsigned char* rgb = picture.GetData();
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; ++x, rgb += 3)
                {
                    rgb[0] = static_cast<unsigned char>(x + i);
                    rgb[1] = static_cast<unsigned char>(y * 3 + x / 7);
                    rgb[2] = static_cast<unsigned char>((x ^ y) + i * 5);
                }
            const std::string path = pngPath(i);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
            TrackMap_S row;
            row.mapId = i + 1;
            row.sName = CString(L"Track") + CString(std::to_wstring(i).c_str());
            m_rows.push_back(row);
        }
        CTrackMapDb::getInstance().rootAt(CString(plat::utf8ToWide(m_data)));
    }

    std::string pngPath(int i) const
    {
        return m_data + "/maps/png/Track" + std::to_string(i) + "_" + std::to_string(i + 1) + ".png";
    }
    const std::vector<TrackMap_S>& rows() const { return m_rows; }
    CString data() const { return CString(plat::utf8ToWide(m_data)); }

private:
    std::string m_data;
    std::vector<TrackMap_S> m_rows;
};

DialogsHome& home()
{
    static DialogsHome h;
    return h;
}

bool readPoints(std::vector<WayPoint_S>& points)
{
    CSessDb db(1, L"");
    const int count = db.countWayPoints();
    points.resize(size_t(count > 0 ? count : 0));
    return count == kPoints && db.queryAllWayPoints(points.data(), count) == kPoints;
}

bool boundaryOnce()
{
    CSessDb db(1, L"");
    db.setBoundary(0, 0, 0, 0); // no box kept: it is computed again
    const SessionBox_S box = ensureSessionBoundary(db);
    return box.maxLat > 50.0099 && box.minLat < 49.9901 && box.maxLon > 7.0099 && box.minLon < 6.9901;
}

void BM_ReadPoints(benchmark::State& state)
{
    home();
    std::vector<WayPoint_S> points;
    for (auto _ : state)
    {
        if (!readPoints(points))
            state.SkipWithError("the points were not read whole");
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond);

void BM_EnsureSessionBoundary(benchmark::State& state)
{
    home();
    std::vector<WayPoint_S> points;
    const double baseline = secondsOf([&] { readPoints(points); });
    double total = 0;
    for (auto _ : state)
    {
        total += secondsOf([&] {
            if (!boundaryOnce())
                state.SkipWithError("the box does not hold the points");
        });
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["x_baseline"] = total / state.iterations() / baseline;
}
BENCHMARK(BM_EnsureSessionBoundary)->Unit(benchmark::kMillisecond);

int decodeAll()
{
    int decoded = 0;
    wxLogNull quiet;
    for (int i = 0; i < kPictures; ++i)
    {
        wxImage picture;
        if (picture.LoadFile(wxString::FromUTF8(home().pngPath(i)), wxBITMAP_TYPE_PNG) && picture.IsOk())
            ++decoded;
    }
    return decoded;
}

void BM_DecodePictures(benchmark::State& state)
{
    home();
    for (auto _ : state)
    {
        if (decodeAll() != kPictures)
            state.SkipWithError("a picture did not decode");
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_DecodePictures)->Unit(benchmark::kMillisecond);

bool chooserOnce()
{
    auto* dlg = new CDlgSelTrackmap(home().rows(), home().data(), nullptr);
    dlg->Show();
    dlg->Update(); // the first paint
    bool whole = dlg->grid()->GetNumberRows() == kPictures;
    for (int i = 0; i < kPictures && whole; ++i)
        whole = dlg->pictureSize(i).width == 300 && dlg->pictureSize(i).height == 225;
    dlg->Destroy();
    wxTheApp->ProcessIdle();
    return whole;
}

void BM_ChooserFirstPaint(benchmark::State& state)
{
    home();
    if (!startWx())
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const double baseline = secondsOf([] { decodeAll(); });
    double total = 0;
    for (auto _ : state)
    {
        total += secondsOf([&] {
            if (!chooserOnce())
                state.SkipWithError("the chooser was not built whole");
        });
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["x_baseline"] = total / state.iterations() / baseline;
}
BENCHMARK(BM_ChooserFirstPaint)->Unit(benchmark::kMillisecond);
} // namespace
