// Downloading a logger's whole 8 MiB flash from the simulated logger over a pseudo-terminal,
// next to a plain read of the very same data sentences over the same kind of terminal in the
// same run: the download's overhead on top of the transfer (settings queries, 256 requests,
// sentence parsing, hex decoding, the dump file) is the ratio of the two times.
// Each run checks its result: the plain read the byte count and a sum of the bytes, the
// download the dump against the image and that every chunk was asked for once.
// The machine is often shared: BM_DownloadOverPlain times the two in alternation, so a load
// that comes and goes weighs on both alike, and reports the median of the per-pair ratios.

#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "Platform/serial/SerialPort.h"

#include "../tests/support/SimLogger.h"
#include "support/TransferBench.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    static const std::vector<uint8_t> bytes = pseudoRandomBytes(kFlash);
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

int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The simulator answers each 32 KiB read with that chunk's data sentences and the
// acknowledgement, put together when the request comes: the plain transfer is sent the same
// way and by the same code (sendMemory), chunk by chunk, inside the timed part.
class PlainRig
{
public:
    PlainRig()
    {
        m_sim.setMemoryImage(image());
        std::string all;
        for (unsigned a = 0; a < kFlash; a += kChunk)
            all += m_sim.dataSentences(a, kChunk) + m_ack;
        m_expected = byteSum(reinterpret_cast<const uint8_t*>(all.data()), all.size());
        m_got.resize(all.size());
        m_port.openPath(m_sim.path(), 115200);
        COMMTIMEOUTS t;
        t.ReadTotalTimeoutConstant = 1000;
        m_port.setTimeouts(t);
    }

    // The time of one plain transfer; ok tells whether every byte came.
    int64_t run(bool& ok)
    {
        const int64_t start = nowUs();
        std::thread writer([&] {
            for (unsigned a = 0; a < kFlash; a += kChunk)
                m_sim.sendMemory(a, kChunk);
        });
        size_t have = 0;
        while (have < m_got.size())
        {
            const DWORD n = m_port.read(m_got.data() + have,
                                        static_cast<DWORD>(std::min<size_t>(65536, m_got.size() - have)));
            if (n == 0)
                break;
            have += n;
        }
        writer.join();
        const int64_t took = nowUs() - start;
        ok = have == m_got.size() && byteSum(m_got.data(), have) == m_expected;
        return took;
    }

private:
    static constexpr unsigned kChunk = 32768;
    // A silent line: the byte count of the plain read is exact.
    CSimLogger m_sim{SimChatter::Off};
    const std::string m_ack = CSimLogger::frame("PMTK001,182,7,3");
    uint64_t m_expected = 0;
    CSerialPort m_port;
    std::vector<uint8_t> m_got;
};

// The time of the first chunk's progress report: what the settings read before it took.
int64_t g_firstChunkUs = 0;
bool firstChunk(int, void*, int code, ...)
{
    if (code == 112 && g_firstChunkUs == 0)
        g_firstChunkUs = nowUs();
    return true;
}

class DownloadRig
{
public:
    DownloadRig() : m_cmd(3, 7, 115200), m_path(dumpPath())
    {
        m_sim.enableCatalogue();
        m_sim.setMemoryImage(image());
        m_sim.dataSentences(0, kFlash); // the simulator's answers are built before timing, as above
        // The whole flash in use: the first pass reads all of it.
        char used[16];
        std::snprintf(used, sizeof used, "%X", kFlash - 65534); // the logger answers in hexadecimal
        m_sim.setSetting("used", used);
        m_sim.setSetting("flashid", "C22017");
        m_bAttached = m_cmd.attach(devtest::openSimPort(m_sim), 10) == 0;
    }
    ~DownloadRig() { std::filesystem::remove(m_path); }

    bool attached() const { return m_bAttached; }

    // The time of one download; error is empty when the dump is the image and every chunk was
    // asked for exactly once.
    int64_t run(std::string& error, int64_t& settingsUs)
    {
        m_sim.clearQueries();
        int result = -1;
        int64_t took = 0;
        {
            CFile dump(plat::utf8ToWide(m_path).c_str(),
                       CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
            CDeviceInfo info;
            DeviceProgress_S progress;
            progress.init(firstChunk, nullptr, 0, 100);
            zqAString_C name;
            g_firstChunkUs = 0;
            const int64_t start = nowUs();
            result = m_cmd.downloadLogMemory(dump, info, progress, name);
            took = nowUs() - start;
            settingsUs = g_firstChunkUs - start;
        }
        std::ifstream in(m_path, std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(in)), {});
        const bool same = got.size() == kFlash &&
                          std::equal(got.begin(), got.end(), image().begin(),
                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
        const int requests = m_sim.queryCount("PMTK182,7,");
        error.clear();
        if (result != 0 || !same)
            error = "download result " + std::to_string(result) + ", dump of " + std::to_string(got.size()) +
                    " bytes, not the flash image";
        else if (requests != static_cast<int>(kFlash / CDeviceCmd::kChunkSize))
            error = std::to_string(requests) + " memory reads for " +
                    std::to_string(kFlash / CDeviceCmd::kChunkSize) + " chunks";
        return took;
    }

private:
    // As silent as the plain read's, so the two move the same bytes.
    CSimLogger m_sim{SimChatter::Off};
    CDeviceCmd m_cmd;
    std::string m_path;
    bool m_bAttached = false;
};

void BM_PlainReadOfTheSentences(benchmark::State& state)
{
    PlainRig rig;
    for (auto _ : state)
    {
        bool ok = false;
        state.SetIterationTime(static_cast<double>(rig.run(ok)) / 1e6);
        if (!check(state, ok, "plain read of the sentences"))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFlash);
}

void BM_DownloadLogMemory(benchmark::State& state)
{
    DownloadRig rig;
    if (!check(state, rig.attached(), "attach"))
        return;
    int64_t settingsUs = 0;
    for (auto _ : state)
    {
        std::string error;
        int64_t settings = 0;
        state.SetIterationTime(static_cast<double>(rig.run(error, settings)) / 1e6);
        settingsUs += settings;
        if (!check(state, error.empty(), error))
            break;
    }
    state.counters["settings_ms"] =
        benchmark::Counter(static_cast<double>(settingsUs) / 1000.0, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFlash);
}

// The two back to back, in turns first: the ratio of each pair, and its median.
void BM_DownloadOverPlain(benchmark::State& state)
{
    PlainRig plainRig;
    DownloadRig downloadRig;
    if (!check(state, downloadRig.attached(), "attach"))
        return;
    std::vector<double> plainMs, downloadMs, ratios;
    for (auto _ : state)
    {
        const bool plainFirst = ratios.size() % 2 == 0;
        int64_t plainUs = 0, downloadUs = 0, settings = 0;
        bool ok = true;
        std::string error;
        if (plainFirst)
            plainUs = plainRig.run(ok);
        downloadUs = downloadRig.run(error, settings);
        if (!plainFirst)
            plainUs = plainRig.run(ok);
        state.SetIterationTime(static_cast<double>(downloadUs) / 1e6);
        if (!check(state, ok, "plain read of the sentences") || !check(state, error.empty(), error))
            break;
        plainMs.push_back(static_cast<double>(plainUs) / 1000.0);
        downloadMs.push_back(static_cast<double>(downloadUs) / 1000.0);
        ratios.push_back(static_cast<double>(downloadUs) / static_cast<double>(plainUs));
    }
    state.counters["plain_ms"] = median(plainMs);
    state.counters["download_ms"] = median(downloadMs);
    state.counters["ratio"] = median(ratios);
}
} // namespace

BENCHMARK(BM_PlainReadOfTheSentences)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(2.0));
BENCHMARK(BM_DownloadLogMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(2.0));
BENCHMARK(BM_DownloadOverPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(4.0));
