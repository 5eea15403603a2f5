// Finding a local track by the content of its gate file among 2,000 tracks of ten gates each,
// the sought one listed last so every file is read. Next to it, in the same run, the plain
// baseline: every one of the same files read whole with stdio. Each run checks that it found
// the right track.

#include "BeaconLines.h"
#include "LocalTrackDb.h"
#include "TrackBeaconFiles.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int kTracks = benchSize(2000, 200);

CBenchHome& home()
{
    static CBenchHome h("lapmira_bcns_search");
    return h;
}

struct Fixture
{
    CString data;
    std::vector<CString> sought;
    int soughtId = 0;
    std::vector<std::string> files;
};

std::vector<CString> gatesOf(int k)
{
    std::vector<CString> lines;
    for (int g = 0; g < 10; ++g)
    {
        const double lat = 20.0 + k * 0.01 + g * 0.0005;
        lines.push_back(formatGateLine(g == 0 ? 0 : 3, lat, 120.0, lat, 120.0003, 90.0));
    }
    return lines;
}

const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        out.data = CString(plat::utf8ToWide(home().root() + "/data"));
        std::filesystem::create_directories(plat::wideToUtf8(out.data.str()) + "/maps");
        CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
        tracks.rootAt(out.data);
        CTrackBeaconFiles files(out.data, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                CSessListDb::getInstance());
        std::filesystem::create_directories(plat::wideToUtf8(files.bcnsFolder().str()));
        for (int k = 0; k < kTracks; ++k)
        {
            LocalTrack_S t;
            t.trackType = TRACK_USER;
            t.status = 1;
            t.fName = CString(plat::utf8ToWide("Track " + std::to_string(k)));
            const int id = tracks.addTrack(&t);
            if (id < 1)
                std::abort(); // the tracks must exist for the search to mean anything
            const std::vector<CString> lines = gatesOf(k);
            writeGateFile(files.bcnsPathOf(id), lines);
            out.files.push_back(plat::wideToUtf8(files.bcnsPathOf(id).str()));
            if (k == kTracks - 1)
            {
                out.sought = lines;
                out.soughtId = id;
            }
        }
        return out;
    }();
    return f;
}

void BM_FindTrackByBcnsContent(benchmark::State& state)
{
    const Fixture& f = fixture();
    CTrackBeaconFiles files(f.data, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                            CSessListDb::getInstance());
    for (auto _ : state)
    {
        const int id = files.findTrackByBcnsContent(&f.sought, CString());
        if (id != f.soughtId)
        {
            state.SkipWithError("found another track");
            break;
        }
    }
    state.counters["files"] = kTracks;
}
BENCHMARK(BM_FindTrackByBcnsContent)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same files opened and read whole.
void BM_PlainReadOfTheGateFiles(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<char> buf(1 << 16);
    for (auto _ : state)
    {
        size_t total = 0;
        for (const std::string& path : f.files)
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            if (!file)
                continue;
            total += std::fread(buf.data(), 1, buf.size(), file);
            std::fclose(file);
        }
        if (total < static_cast<size_t>(kTracks) * 100)
        {
            state.SkipWithError("the files were not read");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = kTracks;
}
BENCHMARK(BM_PlainReadOfTheGateFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
