// Parsing a logger's 8 MiB flash dump (128 sectors of records with satellite blocks, markers and
// settings entries) against a plain read of the same file in the same run; compare the
// bytes_per_second figures. A fresh list (as the log download uses) also pays for its growth.
// Each run checks its result: the plain read a sum of the file's words, the parses the count of
// points and a checksum of their values against what the dump was written with.

#include "LogDumpParser.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"

#include "../tests/support/LeBytes.h"
#include "support/BenchCheck.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int kSectors = benchSize(128, 8);
constexpr int kSectorSize = 65536;
// utc, valid, lat, lon, height, speed, heading, nsat, sid+ele+azi+snr, rcr, ms
constexpr uint32_t kMask = 0x0007F07F;
constexpr uint32_t kTime0 = 1600000000;

uint64_t pointSum(int64_t time, int valid, int type, double lat, double lon, float height, float speed,
                  float heading, float rcr, int ms, int gx, int gy, int gz)
{
    return (bitsOf(lat) ^ std::rotl(bitsOf(lon), 7) ^ std::rotl(bitsOf(height), 13) ^
            std::rotl(bitsOf(speed), 19) ^ std::rotl(bitsOf(heading), 23) ^ std::rotl(bitsOf(rcr), 29)) +
           (static_cast<uint64_t>(time) << 20) + (static_cast<uint64_t>(ms) << 8) +
           static_cast<uint64_t>(valid * 4 + type) +
           (static_cast<uint64_t>(gx * 7 + gy * 11 + gz * 13) << 40);
}

uint64_t pointSum(const LogPoint_S& p)
{
    return pointSum(p.time, p.valid, p.type, p.lat, p.lon, p.height, p.speed, p.heading, p.rcr, p.ms, p.gx,
                    p.gy, p.gz);
}

struct Expected
{
    int points = 0;
    uint64_t sum = 0;
    uint64_t words = 0;
};

class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& bytes, size_t pos) : m_bytes(bytes), m_pos(pos) {}
    template <typename T> void put(T value)
    {
        testenv::putLe(m_bytes.data() + m_pos, value);
        m_pos += sizeof(T);
    }
    size_t pos() const { return m_pos; }

private:
    std::vector<uint8_t>& m_bytes;
    size_t m_pos;
};

// One sector; what its points must parse to is added to `expected`.
std::vector<uint8_t> makeSector(int sector, Expected& expected)
{
    std::vector<uint8_t> s(kSectorSize, 0xFF);
    Writer h(s, 0);
    h.put<uint16_t>(1);
    h.put<uint32_t>(kMask);
    for (int i = 508; i < 512; ++i)
        s[i] = 0xBB;
    size_t pos = 512;
    int n = sector * 2000;
    // A settings entry, the record with its '*' and checksum, a marker: all inside the sector.
    const size_t recordMax = 4 + 2 + 16 + 12 + 2 + 6 * 10 + 4 + 2;
    while (pos + 16 + recordMax + 16 <= kSectorSize)
    {
        if (n % 100 == 0)
        {
            for (int i = 0; i < 7; ++i)
                s[pos + i] = 0xAA;
            s[pos + 7] = 3;
            for (int i = 12; i < 16; ++i)
                s[pos + i] = 0xBB;
            pos += 16;
        }
        const size_t start = pos;
        Writer w(s, pos);
        // Times whose low bytes never spell "NKV": a record starting so reads as a marker.
        w.put<uint32_t>(kTime0 + n);
        w.put<uint16_t>(2);
        w.put<double>(45.0 + (n % 1000) * 1e-5);
        w.put<double>(7.0 + (n % 1000) * 1e-5);
        w.put<float>(300.0f);
        w.put<float>(static_cast<float>(n % 200));
        w.put<float>(static_cast<float>(n % 360));
        w.put<uint8_t>(9); // in view
        w.put<uint8_t>(6); // in use
        for (int sat = 0; sat < 6; ++sat)
        {
            w.put<uint8_t>(static_cast<uint8_t>(sat + 1));
            w.put<uint8_t>(1);
            w.put<uint16_t>(6);
            w.put<int16_t>(40);
            w.put<uint16_t>(180);
            w.put<uint16_t>(35);
        }
        w.put<uint16_t>(n % 50 == 0 ? 8 : 1);
        w.put<uint16_t>(static_cast<uint16_t>((n % 10) * 100));
        pos = w.pos();
        uint8_t sum = 0;
        for (size_t i = start; i < pos; ++i)
            sum ^= s[i];
        s[pos++] = '*';
        s[pos++] = sum;
        const bool marker = n % 10 == 0;
        if (marker)
        {
            const char text[] = "NKVG+012-034 056";
            for (int i = 0; i < 16; ++i)
                s[pos + i] = static_cast<uint8_t>(text[i]);
            pos += 16;
        }
        const bool marked = n % 50 == 0;
        expected.sum +=
            pointSum(kTime0 + n, 2, marked ? 1 : 0, 45.0 + (n % 1000) * 1e-5, 7.0 + (n % 1000) * 1e-5, 300.0f,
                     static_cast<float>(n % 200), static_cast<float>(n % 360), marked ? 8.0f : 1.0f,
                     (n % 10) * 100, marker ? 12 : 0, marker ? -34 : 0, marker ? 56 : 0);
        ++expected.points;
        ++n;
    }
    expected.words += wordSum(s.data(), s.size());
    return s;
}

// The dump lives in its own temp folder for the whole run and is removed at exit.
class DumpFile
{
public:
    DumpFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_flash_XXXXXX";
        m_dir = mkdtemp(pattern.data()) ? pattern : std::string();
        m_path = m_dir + "/dump.bin";
        FILE* out = std::fopen(m_path.c_str(), "wb");
        for (int i = 0; i < kSectors; ++i)
        {
            const std::vector<uint8_t> s = makeSector(i, m_expected);
            std::fwrite(s.data(), 1, s.size(), out);
        }
        std::fclose(out);
    }
    ~DumpFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& path() const { return m_path; }
    int64_t size() const { return static_cast<int64_t>(kSectors) * kSectorSize; }
    const Expected& expected() const { return m_expected; }

private:
    Expected m_expected;
    std::string m_dir;
    std::string m_path;
};

const DumpFile& dumpFile()
{
    static DumpFile s_file;
    return s_file;
}

void check(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("result differs from the expected one");
}

bool parsedAsWritten(CLogPointList& list, int points, const Expected& expected)
{
    if (points != expected.points || list.getCount() != points)
        return false;
    uint64_t sum = 0;
    for (int i = 0; i < points; ++i)
        sum += pointSum(list.at(i));
    return sum == expected.sum;
}

void BM_PlainRead(benchmark::State& state)
{
    const DumpFile& dump = dumpFile();
    const std::wstring path = plat::utf8ToWide(dump.path());
    std::vector<uint8_t> buf(kSectorSize);
    for (auto _ : state)
    {
        CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
        uint64_t sum = 0;
        while (file.Read(buf.data(), kSectorSize) == kSectorSize)
            sum += wordSum(buf.data(), buf.size());
        check(state, sum == dump.expected().words);
    }
    state.SetBytesProcessed(state.iterations() * dump.size());
}

void BM_ParseDump(benchmark::State& state)
{
    const DumpFile& dump = dumpFile();
    const std::wstring path = plat::utf8ToWide(dump.path());
    int points = 0;
    for (auto _ : state)
    {
        CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
        CLogPointList list(false);
        CLogDumpParser parser(&file, -1);
        points = parser.parseDump(list);
        check(state, parsedAsWritten(list, points, dump.expected()));
    }
    state.SetBytesProcessed(state.iterations() * dump.size());
    state.counters["points"] = points;
}

// The same parse into a list that keeps its array between runs: the parser's own cost, without
// the list's growth into fresh memory.
void BM_ParseDumpWarmList(benchmark::State& state)
{
    const DumpFile& dump = dumpFile();
    const std::wstring path = plat::utf8ToWide(dump.path());
    CLogPointList list(false);
    int points = 0;
    for (auto _ : state)
    {
        list.clear();
        CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
        CLogDumpParser parser(&file, -1);
        points = parser.parseDump(list);
        check(state, parsedAsWritten(list, points, dump.expected()));
    }
    state.SetBytesProcessed(state.iterations() * dump.size());
    state.counters["points"] = points;
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_ParseDump)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_ParseDumpWarmList)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
