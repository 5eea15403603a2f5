// Session packages with a two-hour 25 Hz session (180,000 points): the export (snapshot copies of
// both databases, the summary and the archive) and the import of the file it wrote (unpacking,
// the database checks, the new row and the moves), each into a private workspace. Wall time (both
// write to disk); every run checks what it made: the package's size, and the imported session's
// points (count and their last point) against the ones written. Baseline in the same run: a
// plain copy of the session's point file.

#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageExport.h"
#include "SessPackageImport.h"
#include "TrackMapDb.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kPoints = 2 * 3600 * 25;

// A private HOME (and temporary folder) for the run, removed at the end.
class BenchHome : public CBenchHome
{
public:
    BenchHome() : CBenchHome("bench_package", true)
    {
        std::filesystem::create_directories(root() + "/Documents");
    }

    std::string useWorkspace(const std::string& name)
    {
        const std::string ws = CBenchHome::useWorkspace(name);
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(ws)));
        return ws;
    }
};

BenchHome& home()
{
    static BenchHome h;
    return h;
}

class TickAll : public sessionChooser_V
{
public:
    bool choosePackageSessions(const CString&, const CString&, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override
    {
        indexes.push_back(L"0");
        racers.push_back(L"--");
        notes.push_back(L"");
        return true;
    }
    int getRaceType() override { return 1; }
};

// Workspace A with one long session; the package path.
const std::string& package()
{
    static const std::string path = [] {
        home().useWorkspace("wsA");
        SessList_S s;
        s.raceType = 1;
        s.startTime = 1700000000;
        s.centerLat = 24.77;
        s.centerLon = 121.05;
        s.nHz = 25;
        const int id = CSessListDb::getInstance()->insertSession(s);
        std::vector<WayPoint_S> v(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            WayPoint_S& p = v[static_cast<size_t>(i)];
            p = WayPoint_S{};
            p.id = i + 1;
            std::strcpy(p.rcr, "T");
            p.time = 1700000000 + i / 25;
            p.ms = (i % 25) * 40;
            p.lat = 24.77 + 0.002 * std::sin(i * 0.001);
            p.lon = 121.05 + 0.002 * std::cos(i * 0.001);
            p.speed = 80.0 + (i % 400) * 0.25;
            p.distance = i * 0.0009;
        }
        CSessDb db(id, L"model");
        db.insertWayPoints(v.data(), kPoints);
        db.setBoundary(24.78, 24.76, 121.06, 121.04);
        return home().root() + "/session.lqzx";
    }();
    return path;
}

void BM_ExportPackage(benchmark::State& state)
{
    const std::string path = package();
    home().useWorkspace("wsA");
    const std::vector<CString> ids = {L"1"};
    std::uintmax_t firstSize = 0;
    for (auto _ : state)
    {
        if (!exportSessionPackage(&ids, CString(plat::utf8ToWide(path)), true, true))
        {
            state.SkipWithError("export failed");
            break;
        }
        state.PauseTiming();
        // The same session packs to the same size every time; an empty or cut package does not.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (firstSize == 0)
            firstSize = size;
        if (ec || size < 1000000 || size != firstSize)
        {
            state.SkipWithError("the package is not what the session makes");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["bytes"] = static_cast<double>(firstSize);
}
BENCHMARK(BM_ExportPackage)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_ImportPackage(benchmark::State& state)
{
    const std::string path = package();
    home().useWorkspace("wsA");
    const std::vector<CString> ids = {L"1"};
    exportSessionPackage(&ids, CString(plat::utf8ToWide(path)), true, true);
    // A workspace of its own for each round, over every run the library makes of this function:
    // the session is already stored in the one before, and an import leaves a stored run out as a
    // duplicate.
    static int round = 0;
    home().useWorkspace("wsB" + std::to_string(round));
    TickAll chooser;
    std::vector<CString> newIds;
    for (auto _ : state)
    {
        newIds.clear();
        const PackageStores_S stores{*CSessListDb::getInstance(), CLocalTrackDb::getInstance(),
                                     CTrackMapDb::getInstance()};
        if (!importSessionPackageFile(stores, CString(plat::utf8ToWide(path)), &newIds, &chooser) ||
            newIds.size() != 1)
        {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        CSessDb points(std::stoi(newIds[0].str()), CString());
        WayPoint_S last{};
        if (points.countWayPoints() != kPoints || !points.queryLastWayPoint(&last) || last.id != kPoints ||
            last.distance != (kPoints - 1) * 0.0009)
        {
            state.SkipWithError("the imported points differ from the exported ones");
            break;
        }
        home().useWorkspace("wsB" + std::to_string(++round));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ImportPackage)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

// Baseline: the session's point file copied once with the file system's own copy, the disk work
// both of the above contain at least once.
void BM_PlainCopy(benchmark::State& state)
{
    package();
    const std::string from = home().root() + "/wsA/sessions/sess_1.db";
    const std::string to = home().root() + "/copy.db";
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(from, ec);
    for (auto _ : state)
    {
        if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) ||
            std::filesystem::file_size(to, ec) != size)
        {
            state.SkipWithError("plain copy failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();
} // namespace
