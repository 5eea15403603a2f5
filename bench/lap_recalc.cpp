// The sport layer's lap search on a 100,000-point track (a hundred laps of a 1000-point loop)
// with 20 gates (one start/finish line and 19 split gates), next to a plain pass of the gate
// test over the same steps: every gate against every segment, as the search itself has to.
// Each run checks its result: 98 laps (the points start just past the start/finish line) of 20
// splits each, and the baseline's crossing count.

#include "SportFieldCache.h"
#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlWayPoint.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
constexpr int kPointsPerLap = 1000;
const int kLaps = benchSize(100, 10);
const int kPoints = kPointsPerLap * kLaps;
constexpr int kGates = 20;
constexpr double kPi = 3.141592653589793;

// Where a point of the loop lies; a is the angle around it.
void loopAt(double a, double& lon, double& lat)
{
    lon = 8.0 + 0.006 * std::cos(a);
    lat = 47.0 + 0.0025 * std::sin(a);
}

struct Setup_S
{
    std::unique_ptr<CBenchHome> home;
    CSportTrack* track = nullptr;
    std::unique_ptr<CSportTrack> owned;
    SportPtChain_S chain; // the same points, for the baseline
};

Setup_S& setup()
{
    static Setup_S s = [] {
        Setup_S out;
        out.home = std::make_unique<CBenchHome>("lap_recalc");
        const std::string root = out.home->root();
        std::filesystem::create_directories(root + "/program");
        std::filesystem::create_directories(root + "/db.v5/BenchTrack");
        getHxlLib().init(CString(plat::utf8ToWide(root + "/program")));
        getHxlLib().setProjectsFolder(CString(plat::utf8ToWide(root + "/db.v5/")));
        int err = 0;
        hxlDoc_C* index = getHxlLib().createProject(L"SportProjIndex", &err);
        if (!index)
            return out;
        {
            zqUserProject_C project;
            hxlDoc_C* doc = project.create(plat::utf8ToWide(root + "/db.v5/BenchTrack/").c_str(), 0);
            if (!doc)
                return out;
            hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
            hxlLine_C* line = hxlCreateLine(doc, L"BenchTrack", type, nullptr, nullptr);
            const uint64_t t0 = 133000000000000000ULL;
            for (int i = 0; i < kPoints; ++i)
            {
                double lon = 0, lat = 0;
                loopAt(2 * kPi * (i % kPointsPerLap + 0.5) / kPointsPerLap, lon, lat);
                const uint64_t t = t0 + static_cast<uint64_t>(i) * 1000000; // 10 Hz
                if (!hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(0, 0), zqGeoPoint_C(lon, lat, 400),
                                              nullptr, nullptr, false, 0, 0, hxlWayPointValues_S{},
                                              static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t),
                                              80 + i % 17, 0, 0, 0))
                    return out;
            }
            if (!doc->getDb()->flush())
                return out;
        }
        // Gates across the loop: radial lines at 20 angles, the first the start/finish.
        CSportProjMgr* mgr = CSportProjMgr::getInstance();
        for (int g = 0; g < kGates; ++g)
        {
            const double a = 2 * kPi * g / kGates;
            double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
            lon1 = 8.0 + 0.0055 * std::cos(a), lat1 = 47.0 + 0.0022 * std::sin(a);
            lon2 = 8.0 + 0.0065 * std::cos(a), lat2 = 47.0 + 0.0028 * std::sin(a);
            if (!mgr->addLapPoint(g == 0 ? CSportLapPoint::LAP_START_FINISH : CSportLapPoint::LAP_SPLIT,
                                  L"gate", lat1, lon1, lat2, lon2))
                return out;
        }
        installSportLapAnalysis();
        hxlLine_C* stored = hxlCreateLine(index, L"BenchTrack", getTrackType(), nullptr, nullptr);
        out.owned = std::make_unique<CSportTrack>(stored, nullptr);
        out.owned->setFieldText(L"FieldTrackFile", L"BenchTrack");
        out.chain.readLine(out.owned->getLineObject());
        if (out.chain.count() == kPoints)
            out.track = out.owned.get();
        return out;
    }();
    return s;
}

CSportTrack* trackOrSkip(benchmark::State& state)
{
    CSportTrack* track = setup().track;
    if (!track)
        state.SkipWithError("the track could not be built");
    return track;
}
} // namespace

static void BM_PlainGatePass(benchmark::State& state)
{
    if (!trackOrSkip(state))
        return;
    const SportPtChain_S& chain = setup().chain;
    const auto& gates = CSportProjMgr::getInstance()->getLapPoints();
    for (auto _ : state)
    {
        int crossings = 0;
        for (CSportLapPoint* gate : gates)
        {
            double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
            gate->getGateEnds(lat1, lon1, lat2, lon2);
            for (int i = 0; i + 1 < chain.count(); ++i)
            {
                const SportPt_S& p = chain.pts[static_cast<size_t>(i)];
                const SportPt_S& q = chain.pts[static_cast<size_t>(i + 1)];
                double x = 0, y = 0;
                crossings += gateCrossing(lon1, lat1, lon2, lat2, p.lon, p.lat, q.lon, q.lat, &x, &y) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(crossings);
        // Every gate is crossed once a lap; the first gate's crossing of the first lap lies
        // before the first point.
        if (crossings != kGates * kLaps - 1)
            state.SkipWithError("wrong crossing count");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainGatePass)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

static void BM_RecalcLaps(benchmark::State& state)
{
    CSportTrack* track = trackOrSkip(state);
    if (!track)
        return;
    auto* laps = dynamic_cast<CSportLapAnalysis*>(track->getLapAnalysis());
    for (auto _ : state)
    {
        laps->setDirty();
        const int count = laps->recalc();
        if (count != kLaps - 2 || laps->getLapValue(0)->getSplits().size() != kGates)
            state.SkipWithError("wrong laps");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_RecalcLaps)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
