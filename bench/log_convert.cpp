// Decoding a lap timer's binary log (1.6 M records, about 100 MB) against a plain read of the
// same file in the same run; compare the two bytes_per_second figures.

#include "DataConverter.h"

#include "../tests/support/LeBytes.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRecords = 1600000;

using testenv::putLe;

// The log lives in its own temp folder for the whole run and is removed at exit.
class LogFile
{
public:
    LogFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_log_XXXXXX";
        m_dir = mkdtemp(pattern.data()) ? pattern : std::string();
        m_path = m_dir + "/SESSION.BIN";
        FILE* out = std::fopen(m_path.c_str(), "wb");
        std::vector<uint8_t> block(64 * 4096, 0);
        for (int done = 0; done < kRecords; done += 4096)
        {
            for (int i = 0; i < 4096; ++i)
            {
                const int n = done + i;
                uint8_t* r = block.data() + i * 64;
                r[0] = static_cast<uint8_t>(n % 50 == 0 ? 0 : 2); // a few records without a fix
                r[1] = 'A';
                putLe<int16_t>(r + 2, static_cast<int16_t>((n % 25) * 40));
                putLe<double>(r + 4, 3412.5 + (n % 1000) * 0.0001);
                putLe<double>(r + 12, -11830.0 - (n % 1000) * 0.0001);
                putLe<int32_t>(r + 20, 1700000000 + n / 25);
                putLe<float>(r + 24, 120.0f + static_cast<float>(n % 40));
                putLe<float>(r + 28, 35.0f);
                putLe<float>(r + 32, static_cast<float>(n % 360));
                putLe<int16_t>(r + 36, static_cast<int16_t>(n % 8192));
                putLe<int16_t>(r + 38, static_cast<int16_t>(-(n % 4096)));
                putLe<int16_t>(r + 40, 8192);
                r[52] = 14;
                r[53] = 11;
            }
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
    }
    ~LogFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& path() const { return m_path; }
    int64_t size() const { return static_cast<int64_t>(kRecords) * 64; }

private:
    std::string m_dir;
    std::string m_path;
};

const LogFile& logFile()
{
    static LogFile s_file;
    return s_file;
}

void BM_PlainRead(benchmark::State& state)
{
    const LogFile& log = logFile();
    std::vector<char> buf(1 << 20);
    for (auto _ : state)
    {
        FILE* in = std::fopen(log.path().c_str(), "rb");
        uint64_t sum = 0;
        size_t got = 0;
        while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0)
            sum += static_cast<uint8_t>(buf[got - 1]);
        std::fclose(in);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}

void BM_DecodeLog(benchmark::State& state)
{
    const LogFile& log = logFile();
    const std::wstring path(log.path().begin(), log.path().end());
    CDataConverter conv(5);
    for (auto _ : state)
    {
        double sum = 0.0;
        int kept = 0;
        conv.readLog(path, [&](BinLogSample_S* s, int) {
            sum += s->lat + s->gx;
            ++kept;
        });
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(kept);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
    state.counters["records"] = kRecords;
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMillisecond);
