// Decoding a lap timer's binary log (1.6 M records, about 100 MB) against a plain read of the
// same file in the same run; compare the bytes_per_second figures. Each run checks its result:
// the plain read a sum of the file's words, the decoders the count of kept records and a
// checksum of every decoded value against a decoding written out here at setup.

#include "DataConverter.h"

#include "../tests/support/LeBytes.h"
#include "support/BenchCheck.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRecords = 391 * 4096; // written a block of 4096 at a time
constexpr int kDeviceType = 5;

using testenv::putLe;

// Order matters (the percentage and a shifted position give each field its own weight), cost
// stays small next to the decoding measured.
uint64_t sampleSum(const BinLogSample_S& s, int percent)
{
    return (bitsOf(s.lat) ^ std::rotl(bitsOf(s.lon), 7) ^ std::rotl(bitsOf(s.gx), 13) ^
            std::rotl(bitsOf(s.gy), 19) ^ std::rotl(bitsOf(s.gz), 23) ^ std::rotl(bitsOf(s.speed), 29) ^
            std::rotl(bitsOf(s.altitude), 31) ^ std::rotl(bitsOf(s.heading), 37)) +
           (static_cast<uint64_t>(static_cast<uint32_t>(s.time)) << 20) + (static_cast<uint64_t>(s.ms) << 8) +
           static_cast<uint64_t>(s.fixStatus) + (static_cast<uint64_t>(percent) << 40);
}

struct Expected
{
    int kept = 0;
    uint64_t sum = 0;
    uint64_t words = 0;
};

// The log lives in its own temp folder for the whole run and is removed at exit. The expected
// results come from the plainest decoding of the format, with the library's trunc and division.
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
                // South and west as well as north and east, some just below a whole degree.
                const double sign = n % 3 == 0 ? -1.0 : 1.0;
                putLe<double>(r + 4, sign * (3412.5 + (n % 1000) * 0.0001 + (n % 7 == 0 ? 47.49999 : 0.0)));
                putLe<double>(r + 12,
                              -sign * (11830.0 + (n % 1000) * 0.0001 + (n % 11 == 0 ? 69.99999 : 0.0)));
                putLe<int32_t>(r + 20, 1700000000 + n / 25);
                putLe<float>(r + 24, 120.0f + static_cast<float>(n % 40));
                putLe<float>(r + 28, 35.0f);
                putLe<float>(r + 32, static_cast<float>(n % 360));
                putLe<int16_t>(r + 36, static_cast<int16_t>(n % 8192));
                putLe<int16_t>(r + 38, static_cast<int16_t>(-(n % 4096)));
                putLe<int16_t>(r + 40, static_cast<int16_t>(8192 - n % 16384));
                r[52] = 14;
                r[53] = 11;
                expect(r);
            }
            m_expected.words += wordSum(block.data(), block.size());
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
    const Expected& expected() const { return m_expected; }

private:
    void expect(const uint8_t* r)
    {
        auto get = [r](auto value, int offset) {
            std::memcpy(&value, r + offset, sizeof(value));
            return value;
        };
        const int fix = r[0];
        if (fix != 2 && fix != 3)
            return;
        const double lat = get(0.0, 4);
        const double lon = get(0.0, 12);
        const double latDeg = std::trunc(std::trunc(lat) / 100.0);
        const double lonDeg = std::trunc(lon / 100.0);
        const double scale = 8192.0;
        BinLogSample_S s;
        s.fixStatus = fix;
        s.ms = get(int16_t(0), 2);
        s.lat = latDeg + (lat - latDeg * 100.0) / 60.0;
        s.lon = lonDeg + (lon - lonDeg * 100.0) / 60.0;
        s.time = get(int32_t(0), 20);
        s.speed = get(0.0f, 24);
        s.altitude = get(0.0f, 28);
        s.heading = get(0.0f, 32);
        s.gx = get(int16_t(0), 36) / scale;
        s.gy = get(int16_t(0), 38) / scale;
        s.gz = get(int16_t(0), 40) / scale;
        ++m_expected.kept;
        const double percent = static_cast<double>(m_expected.kept) / kRecords * 100.0;
        m_expected.sum += sampleSum(s, percent >= 100.0 ? 100 : static_cast<int>(percent));
    }

    std::string m_dir;
    std::string m_path;
    Expected m_expected;
};

const LogFile& logFile()
{
    static LogFile s_file;
    return s_file;
}

void check(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("result differs from the expected one");
}

void BM_PlainRead(benchmark::State& state)
{
    const LogFile& log = logFile();
    std::vector<uint8_t> buf(1 << 20);
    for (auto _ : state)
    {
        FILE* in = std::fopen(log.path().c_str(), "rb");
        uint64_t sum = 0;
        size_t got = 0;
        while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0)
            sum += wordSum(buf.data(), got);
        std::fclose(in);
        check(state, sum == log.expected().words);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}

// Through the callable template, as an import that wants the speed calls it.
void BM_DecodeLog(benchmark::State& state)
{
    const LogFile& log = logFile();
    const std::wstring path(log.path().begin(), log.path().end());
    CDataConverter conv(kDeviceType);
    for (auto _ : state)
    {
        uint64_t sum = 0;
        int kept = 0;
        conv.readLogWith(path, [&](BinLogSample_S* s, int percent) {
            sum += sampleSum(*s, percent);
            ++kept;
        });
        check(state, kept == log.expected().kept && sum == log.expected().sum);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
    state.counters["records"] = kRecords;
}

// Through the std::function interface.
void BM_DecodeLogFunction(benchmark::State& state)
{
    const LogFile& log = logFile();
    const std::wstring path(log.path().begin(), log.path().end());
    CDataConverter conv(kDeviceType);
    for (auto _ : state)
    {
        uint64_t sum = 0;
        int kept = 0;
        conv.readLog(path, [&](BinLogSample_S* s, int percent) {
            sum += sampleSum(*s, percent);
            ++kept;
        });
        check(state, kept == log.expected().kept && sum == log.expected().sum);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
    state.counters["records"] = kRecords;
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_DecodeLogFunction)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
