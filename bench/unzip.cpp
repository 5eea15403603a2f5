// Listing and reading a 70,000-entry archive through the unzip wrapper, next to minizip reading
// the same archive through its own stdio file functions (unzOpen64). Compare the times of each
// wrapper/minizip pair in the same run; both check the entry count and a checksum of names and
// data against what was written.

#include "zqUnzip.h"

#include "Platform/Utf.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Builds one archive of generated text entries in a temporary folder and times two readers over
// it, each once for names alone and once for names and contents. The first benchmark to ask for
// the archive creates it, before its timed loop starts, and the others share it. Writer and
// readers fold bytes into running adler32 sums that depend on order, so a reader must visit
// entries in the order they were written. After each pass the count and sums are compared with
// those kept from writing, and a mismatch marks the run as failed.
constexpr int kEntries = 70000;

// Owns the temporary folder: the constructor creates and fills it, the destructor removes it. Any
// failure while building aborts, since no timing would mean anything without the archive.
struct Archive
{
    std::string folder;
    std::string path;
    uint32_t nameSum = 1; // adler32 of every name in order
    uint32_t dataSum = 1; // adler32 of every item's bytes in order

    Archive()
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/bench_unzip_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        folder = made;
        path = folder + "/many.zip";
        zipFile zf = zipOpen64(path.c_str(), 0);
        if (!zf)
            std::abort();
        std::string data;
        for (int i = 0; i < kEntries; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof name, "sessions/s%05d/track_%d.txt", i / 100, i);
            // Sizes run from 40 to 439 bytes: entry 0 gets 40, entry 11 gets 40 + 407 % 400 = 47.
            data.assign(static_cast<size_t>(40 + (i * 37) % 400), ' ');
            for (size_t k = 0; k < data.size(); ++k)
                data[k] = static_cast<char>('a' + (i + k * 7) % 26);
            zip_fileinfo fi = {};
            // Every third entry, starting with entry 0, is stored; the others are deflated at
            // level 6, so both read paths are exercised.
            const int method = i % 3 ? Z_DEFLATED : 0;
            if (zipOpenNewFileInZip(zf, name, &fi, nullptr, 0, nullptr, 0, nullptr, method, method ? 6 : 0) !=
                    ZIP_OK ||
                zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
                zipCloseFileInZip(zf) != ZIP_OK)
                std::abort();
            nameSum = adler32(nameSum, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(strlen(name)));
            dataSum =
                adler32(dataSum, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        }
        // Closing writes the central directory and the end record, which writeZip64End then reads
        // back from the file.
        if (zipClose(zf, nullptr) != ZIP_OK)
            std::abort();
        writeZip64End();
    }

    // minizip's writer stores a count above 65535 as 0xFFFF without ZIP64 end records; write them,
    // with the real count, as zip and other writers do.
    void writeZip64End() const
    {
        // The archive has no comment, so its end record is exactly the last 22 bytes.
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f || std::fseek(f, -22, SEEK_END) != 0)
            std::abort();
        unsigned char end[22];
        if (std::fread(end, 1, sizeof end, f) != sizeof end)
            std::abort();
        const long at = std::ftell(f) - 22;
        // Writes the low n bytes of v, lowest first, as ZIP fields require: 70000 (0x11170) in 8
        // bytes becomes 70 11 01 and five zeros.
        auto le = [](unsigned char* p, uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                p[i] = static_cast<unsigned char>(v >> (8 * i));
        };
        // Holds the ZIP64 end record (56 bytes), its locator (20) and the old end record (22).
        // Fields not set below, such as disk numbers, stay zero.
        unsigned char tail[98] = {};
        le(tail, 0x06064b50, 4);
        // The record's size field leaves out the signature and itself: 56 - 12 = 44.
        le(tail + 4, 44, 8);
        le(tail + 12, 45, 2);
        le(tail + 14, 45, 2);
        le(tail + 24, kEntries, 8);
        le(tail + 32, kEntries, 8);
        // The source fields are 4 bytes wide and the targets 8; the zeroed upper halves complete
        // the little-endian values.
        std::memcpy(tail + 40, end + 12, 4); // central directory size
        std::memcpy(tail + 48, end + 16, 4); // and offset
        le(tail + 56, 0x07064b50, 4);
        le(tail + 64, static_cast<uint64_t>(at), 8);
        le(tail + 72, 1, 4);
        std::memcpy(tail + 76, end, 22);
        // A count of 0xFFFF sends readers to the ZIP64 record for the real one.
        le(tail + 76 + 8, 0xFFFF, 2);
        le(tail + 76 + 10, 0xFFFF, 2);
        // The new block starts where the old end record stood, so the file grows by 76 bytes. The
        // seek is also required by stdio between reading and writing one stream.
        if (std::fseek(f, at, SEEK_SET) != 0 || std::fwrite(tail, 1, sizeof tail, f) != sizeof tail)
            std::abort();
        std::fclose(f);
    }

    ~Archive()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Archive& archive()
{
    static const Archive a;
    return a;
}

// The data sum counts only when contents were read; in a listing pass it is still at its start
// value of 1.
void check(benchmark::State& state, int count, uint32_t names, uint32_t data, bool withData)
{
    const Archive& a = archive();
    if (count != kEntries || names != a.nameSum || (withData && data != a.dataSum))
        state.SkipWithError("entries or checksums differ from what was written");
}

void minizipPass(benchmark::State& state, bool withData)
{
    const Archive& a = archive();
    std::vector<char> buf(65536);
    for (auto _ : state)
    {
        // Opening and closing sit inside the loop, so each iteration also pays for finding and
        // loading the directory.
        unzFile zf = unzOpen64(a.path.c_str());
        if (!zf)
        {
            state.SkipWithError("minizip cannot open the archive");
            return;
        }
        int count = 0;
        uint32_t names = 1, data = 1;
        // A break on error leaves the count or the data sum short, which check then reports.
        for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
        {
            char name[260];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            names = adler32(names, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(strlen(name)));
            ++count;
            if (!withData)
                continue;
            if (unzOpenCurrentFile(zf) != UNZ_OK)
                break;
            int n;
            while ((n = unzReadCurrentFile(zf, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
                data = adler32(data, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
            unzCloseCurrentFile(zf);
        }
        unzClose(zf);
        check(state, count, names, data, withData);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
}

void wrapperPass(benchmark::State& state, bool withData)
{
    const Archive& a = archive();
    const std::wstring path = plat::utf8ToWide(a.path);
    std::vector<char> buf(65536);
    for (auto _ : state)
    {
        ZipHandle_S* h = openZip(path.c_str(), nullptr);
        if (!h)
        {
            state.SkipWithError("the wrapper cannot open the archive");
            return;
        }
        ZipEntry_S e;
        // Index -1 asks about the archive as a whole; the entry count comes back in e.index.
        getZipItem(h, -1, &e);
        const int total = e.index;
        int count = 0;
        uint32_t names = 1, data = 1;
        for (int i = 0; i < total; ++i)
        {
            if (getZipItem(h, i, &e) != ZR_OK)
                break;
            // The sums were taken over the narrow names, so the wide name is converted back before
            // it is added.
            const std::string name = plat::wideToUtf8(e.name);
            names =
                adler32(names, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
            ++count;
            if (!withData)
                continue;
            DWORD rc;
            // The read call returns a status, not a length, so the bytes received are worked out
            // from the entry's size: a full buffer while more remain, then the rest. A 439-byte
            // entry gives got = 439 and left = 0.
            size_t left = static_cast<size_t>(e.uncompressedSize);
            do
            {
                rc = unzipItemToMemory(h, i, buf.data(), buf.size());
                const size_t got = left < buf.size() ? left : buf.size();
                data = adler32(data, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(got));
                left -= got;
            } while (rc == ZR_MORE);
            if (rc != ZR_OK)
                break;
        }
        closeUnzip(h);
        check(state, count, names, data, withData);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
}

void BM_ListMinizipStdio(benchmark::State& state)
{
    minizipPass(state, false);
}

void BM_ListWrapper(benchmark::State& state)
{
    wrapperPass(state, false);
}

void BM_ReadMinizipStdio(benchmark::State& state)
{
    minizipPass(state, true);
}

void BM_ReadWrapper(benchmark::State& state)
{
    wrapperPass(state, true);
}
} // namespace

// Benchmarks run in the order registered, so each wrapper run directly follows the minizip run it
// is compared with.
BENCHMARK(BM_ListMinizipStdio)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_ListWrapper)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_ReadMinizipStdio)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
BENCHMARK(BM_ReadWrapper)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
