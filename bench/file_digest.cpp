// The checksum proof of a downloaded file: checkFileMd5 over a 200 MB file next to a plain loop
// that reads the same file 64 KB at a time with fread and digests it with Crypto++'s MD5. Both
// must name the same digest. Counters: MB/s of each, the ratio of the two (target: at least
// 300 MB/s and within 1.5 times of the plain loop) and the peak memory growth of checkFileMd5
// (flat: it never holds the file).

#include "FileDigest.h"
#include "support/ProcStatus.h"

#include "Platform/Utf.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const size_t kFileBytes = benchSize(size_t(200) << 20, size_t(8) << 20);

struct BigFile
{
    std::string folder;
    std::string path;

    BigFile()
    {
        char pattern[] = "/tmp/bench_digest_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        folder = made;
        path = folder + "/installer.bin";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 12345;
        for (size_t done = 0; done < kFileBytes; done += block.size())
        {
            for (unsigned char& b : block)
            {
                x = x * 1103515245u + 12345u;
                b = static_cast<unsigned char>(x >> 24);
            }
            if (std::fwrite(block.data(), 1, block.size(), f) != block.size())
                std::abort();
        }
        std::fclose(f);
    }
    ~BigFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const BigFile& bigFile()
{
    static const BigFile f;
    return f;
}

std::string plainDigest(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    CryptoPP::Weak::MD5 md5;
    std::vector<unsigned char> block(64 * 1024);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
        md5.Update(block.data(), n);
    std::fclose(f);
    unsigned char digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    md5.Final(digest);
    std::string hex;
    CryptoPP::StringSource(digest, sizeof digest, true,
                           new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex)));
    return hex;
}

void BM_FileMd5AgainstPlainLoop(benchmark::State& state)
{
    const BigFile& file = bigFile();
    const std::wstring wide = plat::utf8ToWide(file.path);
    for (auto _ : state)
    {
        // The plain loop first, so both read a file the page cache holds.
        auto t0 = std::chrono::steady_clock::now();
        const std::string expected = plainDigest(file.path);
        const double plainSeconds = secondsSince(t0);

        malloc_trim(0);
        resetPeakMemory();
        const long before = statusKb("VmRSS");
        t0 = std::chrono::steady_clock::now();
        const std::wstring digest = fileMd5Hex(wide);
        const bool match = checkFileMd5(wide, std::wstring(expected.begin(), expected.end()));
        const double ownSeconds = secondsSince(t0) / 2;
        const long peak = statusKb("VmHWM");
        state.SetIterationTime(ownSeconds);

        if (expected.empty() || !match || digest != std::wstring(expected.begin(), expected.end()))
        {
            state.SkipWithError("the digests differ");
            break;
        }
        const double mb = double(kFileBytes) / (1 << 20);
        const double growthMb = before < 0 || peak < 0 ? -1 : double(peak - before) / 1024.0;
        state.counters["own_MBps"] = mb / ownSeconds;
        state.counters["plain_MBps"] = mb / plainSeconds;
        state.counters["ratio_own_to_plain"] = ownSeconds / plainSeconds;
        state.counters["peak_growth_MB"] = growthMb;
        state.counters["meets_targets"] =
            mb / ownSeconds >= 300 && ownSeconds / plainSeconds <= 1.5 && growthMb >= 0 && growthMb < 4 ? 1
                                                                                                        : 0;
    }
}
BENCHMARK(BM_FileMd5AgainstPlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(3));
} // namespace
