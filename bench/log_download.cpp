// Downloading a logger's whole 8 MiB flash from the simulated logger over a pseudo-terminal,
// next to a plain read of the very same data sentences over the same kind of terminal in the
// same run: the download's overhead on top of the transfer (settings queries, 256 requests,
// sentence parsing, hex decoding, the dump file) is the ratio of the two times.
// Each run checks its result: the plain read the byte count and a sum of the bytes, the
// download the dump against the image.

#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "Platform/serial/SerialPort.h"

#include "../tests/support/SimLogger.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr unsigned kFlash = 8388608;

const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kFlash);
        uint32_t x = 2463534242u;
        for (uint8_t& v : b)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = static_cast<uint8_t>(x);
        }
        return b;
    }();
    return bytes;
}

bool check(benchmark::State& state, bool ok, const std::string& what)
{
    if (!ok)
        state.SkipWithError(what.c_str());
    return ok;
}

uint64_t byteSum(const uint8_t* p, size_t n)
{
    uint64_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s = s * 31 + p[i];
    return s;
}

std::string dumpPath()
{
    return (std::filesystem::temp_directory_path() / ("lapmira_bench_dump_" + std::to_string(::getpid())))
        .string();
}

void BM_PlainReadOfTheSentences(benchmark::State& state)
{
    CSimLogger sim;
    sim.setMemoryImage(image());
    // The simulator answers each 32 KiB read with that chunk's data sentences and the
    // acknowledgement, put together when the request comes: the plain transfer is sent the same
    // way, chunk by chunk, built inside the timed loop.
    constexpr unsigned kChunk = 32768;
    const std::string ack = CSimLogger::frame("PMTK001,182,7,3");
    std::string all;
    for (unsigned a = 0; a < kFlash; a += kChunk)
        all += sim.dataSentences(a, kChunk) + ack;
    const uint64_t expected = byteSum(reinterpret_cast<const uint8_t*>(all.data()), all.size());
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    COMMTIMEOUTS t;
    t.ReadTotalTimeoutConstant = 1000;
    port.setTimeouts(t);
    std::vector<uint8_t> got(all.size());
    for (auto _ : state)
    {
        std::thread writer([&] {
            for (unsigned a = 0; a < kFlash; a += kChunk)
                sim.sendRaw(sim.dataSentences(a, kChunk) + ack);
        });
        size_t have = 0;
        while (have < got.size())
        {
            const DWORD n =
                port.read(got.data() + have, static_cast<DWORD>(std::min<size_t>(65536, got.size() - have)));
            if (n == 0)
                break;
            have += n;
        }
        writer.join();
        state.PauseTiming();
        const bool ok = have == got.size() && byteSum(got.data(), have) == expected;
        state.ResumeTiming();
        if (!check(state, ok, "plain read of the sentences"))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFlash);
}

int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The time of the first chunk's progress report: what the settings read before it took.
int64_t g_firstChunkUs = 0;
bool firstChunk(int, void*, int code, ...)
{
    if (code == 112 && g_firstChunkUs == 0)
        g_firstChunkUs = nowUs();
    return true;
}

void BM_DownloadLogMemory(benchmark::State& state)
{
    int64_t settingsUs = 0;
    CSimLogger sim;
    sim.enableCatalogue();
    sim.setMemoryImage(image());
    sim.dataSentences(0, kFlash); // the simulator's answers are built before timing, as above
    // The whole flash in use: the first pass reads all of it.
    char used[16];
    std::snprintf(used, sizeof used, "%X", kFlash - 65534); // the logger answers in hexadecimal
    sim.setSetting("used", used);
    sim.setSetting("flashid", "C22017");
    CDeviceCmd cmd(3, 7, 115200);
    auto* port = new CSerialPort;
    port->openPath(sim.path(), 115200);
    if (!check(state, cmd.attach(port, 10) == 0, "attach"))
        return;
    const std::string path = dumpPath();
    for (auto _ : state)
    {
        int result = -1;
        {
            CFile dump(plat::utf8ToWide(path).c_str(),
                       CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
            CDeviceInfo info;
            DeviceProgress_S progress;
            progress.init(firstChunk, nullptr, 0, 100);
            zqAString_C name;
            g_firstChunkUs = 0;
            const int64_t start = nowUs();
            result = cmd.downloadLogMemory(dump, info, progress, name);
            settingsUs += g_firstChunkUs - start;
        }
        state.PauseTiming();
        std::ifstream in(path, std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(in)), {});
        const bool ok = result == 0 && got.size() == kFlash &&
                        std::equal(got.begin(), got.end(), image().begin(),
                                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
        state.ResumeTiming();
        if (!check(state, ok,
                   "download result " + std::to_string(result) + ", dump of " + std::to_string(got.size()) +
                       " bytes, not the flash image"))
            break;
    }
    std::filesystem::remove(path);
    state.counters["settings_ms"] =
        benchmark::Counter(static_cast<double>(settingsUs) / 1000.0, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFlash);
}
} // namespace

BENCHMARK(BM_PlainReadOfTheSentences)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DownloadLogMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
