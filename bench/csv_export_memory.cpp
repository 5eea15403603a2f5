// The memory the CSV export takes: 20 listed one-hour 40 Hz sessions (144,000 points each) in one
// table, stored through the real stores. Measured as the peak resident growth of the process over
// the export (the kernel's high-water mark, reset just before), next to a plain buffered write of
// the same number of bytes measured the same way. Target: growth under 16 MB, where holding every
// listed session's points at once would take about 300 MB. The run checks its output (one header
// and one line per point).

#include "ExportSessionCsv.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StorePath.h"

#include "Platform/Utf.h"
#include "support/BenchHome.h"
#include "support/ExportBenchSession.h"
#include "support/PlainWrite.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const int kSessions = benchSize(20, 2);
const int kPoints = benchSize(3600 * 40, 3600);

struct Bench
{
    CBenchHome home{"lapmira_bench_csv_memory"};
    std::string ws;
    std::string out;
    std::vector<CString> ids;

    Bench()
    {
        ws = home.useWorkspace("ws");
        out = home.root() + "/out";
        std::filesystem::create_directories(out);
        // One session stored, its files then copied for the other nineteen.
        const int first = addRow();
        benchStoreSession(first, kPoints);
        const CString wsText(plat::utf8ToWide(ws));
        ids.push_back(CString(std::to_wstring(first)));
        for (int s = 1; s < kSessions; ++s)
        {
            const int id = addRow();
            std::filesystem::copy_file(plat::wideToUtf8(sessDbPath(wsText, first).str()),
                                       plat::wideToUtf8(sessDbPath(wsText, id).str()),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(plat::wideToUtf8(sanaDbPath(wsText, first).str()),
                                       plat::wideToUtf8(sanaDbPath(wsText, id).str()),
                                       std::filesystem::copy_options::overwrite_existing);
            ids.push_back(CString(std::to_wstring(id)));
        }
    }

    static int addRow()
    {
        SessList_S row;
        row.raceType = RACE_SPRINT;
        row.timezone = 480;
        row.startTime = 1700000000;
        return CSessListDb::getInstance()->insertSession(row);
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
    {
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// The growth of the resident peak over `work`, in MB. Freed heap is handed back first (the
// program's allocator settings keep it), so memory that `work` reuses counts as it would in a
// fresh process; then the kernel's high-water mark is reset to the current size.
template <class F> double peakGrowthMb(F&& work)
{
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = statusKb("VmRSS");
    work();
    const long peak = statusKb("VmHWM");
    return before < 0 || peak < 0 ? -1 : static_cast<double>(peak - before) / 1024.0;
}

// Lines and bytes of a file, read a block at a time.
void countFile(const std::string& path, size_t& lines, size_t& bytes)
{
    lines = bytes = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    std::vector<char> buf(1 << 16);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
    {
        bytes += n;
        for (size_t i = 0; i < n; ++i)
            lines += buf[i] == '\n';
    }
    std::fclose(f);
}

void BM_CsvExportPeakMemory(benchmark::State& state)
{
    Bench& b = bench();
    const std::string path = b.out + "/all.csv";
    const std::string plain = b.out + "/plain.bin";
    for (auto _ : state)
    {
        ExportResult_S result;
        const auto t0 = std::chrono::steady_clock::now();
        const double growth =
            peakGrowthMb([&] { result = exportSessionCsv(CString(plat::utf8ToWide(path)), &b.ids); });
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        size_t lines = 0, bytes = 0;
        countFile(path, lines, bytes);
        if (!result.written() || lines != 1 + static_cast<size_t>(kSessions) * kPoints)
        {
            state.SkipWithError(("the export is not whole: " + std::to_string(lines) + " lines").c_str());
            break;
        }
        const double plainGrowth = peakGrowthMb([&] { benchPlainWrite(plain, bytes); });
        std::filesystem::remove(path);
        std::filesystem::remove(plain);
        state.counters["rows"] = static_cast<double>(lines - 1);
        state.counters["MB_file"] = static_cast<double>(bytes) / 1e6;
        state.counters["MB_growth"] = growth;
        state.counters["MB_growth_plain"] = plainGrowth;
        state.counters["under_16MB"] = growth >= 0 && growth < 16 ? 1 : 0;
    }
}
BENCHMARK(BM_CsvExportPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(1));
} // namespace
