// Installing a device track-map package by comparison: 1,000 changed tracks (2,000 files of
// 20 KB) from the unpacked working copy into a device folder, next to a plain loop that deletes
// and copies the same files with std::filesystem and syncs the same way. Both must leave the
// same bytes on the device. Counters: seconds of each and their ratio (target: within 1.5 times).

#include "DevTrackMapInstall.h"

#include "Platform/Utf.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The fixture, the count the install must report and the final content check all use this number,
// so they change together. Names stay five characters long up to 10,000 tracks.
const int kTracks = benchSize(1000, 50);
constexpr size_t kFileBytes = 20 * 1024;

std::string trackName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "T%04d", i);
    return name;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a missing track file fails the content
// comparison instead of throwing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Fixture
{
    fs::path root;
    fs::path work;
    fs::path drive;
    fs::path maps;
    std::string deviceList;
    std::vector<std::string> files;

    Fixture()
    {
        char pattern[] = "/tmp/bench_devtrack_XXXXXX";
        // mkdtemp fills in the X's inside the array itself, so the pattern must be a writable
        // local and not a string literal; root then takes its own copy of the path.
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        root = made;
        work = root / "DevAutoMap";
        drive = root / "drive";
        maps = drive / "C_BEACON" / "TRACKMAP";
        fs::create_directories(work / "TrackMap");
        std::string packageList;
        for (int i = 0; i < kTracks; ++i)
        {
            const std::string name = trackName(i);
            // The package lists version 2 of a track where the device lists version 1 ("T0000,2"
            // against "T0000,1"), so the two lists differ on every track.
            packageList += name + ",2\r\n";
            deviceList += name + ",1\r\n";
            for (const char* ext : {".bin", ".map"})
            {
                files.push_back(name + ext);
                // The fill letter follows the track number modulo 26: T0000 holds 'a', T0025 'z'
                // and T0026 'a' again. The check after the install works out the same letter, so
                // the two formulas must stay alike.
                writeFile(work / "TrackMap" / (name + ext), std::string(kFileBytes, static_cast<char>('a' + i % 26)));
            }
        }
        writeFile(work / "TrackMap" / "UpdateList.csv", packageList);
        writeFile(work / "TrackMap" / "table.tbl", "table");
        writeFile(work / "TrackMap" / "Release.txt", "20240131\r\n");
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The device as before an update: every track one version older.
    void resetDevice()
    {
        std::error_code ec;
        // The whole drive goes, so neither way starts from files the other left. Each track file
        // then comes back as the three bytes "old", which gives both ways something to replace.
        fs::remove_all(drive, ec);
        fs::create_directories(maps);
        writeFile(maps / "UpdateList.csv", deviceList);
        for (const std::string& f : files)
            writeFile(maps / f, "old");
    }
};

// The fsync covers the folder's own entries, the syncfs the data of every file on that file
// system. If the folder cannot be opened, nothing is synced.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::syncfs(fd);
    ::close(fd);
}

double seconds(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_InstallByComparisonAgainstPlainCopy(benchmark::State& state)
{
    // Static, so the package is written once even if the library calls this function several
    // times; the folder is removed at program exit.
    static Fixture fixture;
    for (auto _ : state)
    {
        fixture.resetDevice();
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& f : fixture.files)
        {
            std::error_code ec;
            fs::remove(fixture.maps / f, ec);
            fs::copy_file(fixture.work / "TrackMap" / f, fixture.maps / f, fs::copy_options::overwrite_existing, ec);
        }
        // These three are not in fixture.files, so they need their own copies. The list goes last,
        // after the tracks it names.
        for (const char* fixed : {"table.tbl", "Release.txt", "UpdateList.csv"})
        {
            std::error_code ec;
            fs::copy_file(fixture.work / "TrackMap" / fixed, fixture.maps / fixed, fs::copy_options::overwrite_existing,
                          ec);
        }
        // Inside the timed span, so the plain figure includes reaching storage and not just the
        // page cache.
        syncFolder(fixture.maps);
        const double plainSeconds = seconds(t0);

        fixture.resetDevice();
        TrackMapInstallEnv_S env;
        env.workFolder = plat::utf8ToWide(fixture.work.string());
        env.deviceRoot = plat::utf8ToWide(fixture.drive.string() + "/");
        // The fixture has already laid the package out as loose files in the work folder, so there
        // is nothing to unpack.
        env.unpack = false;
        t0 = std::chrono::steady_clock::now();
        const TrackMapInstallResult_S result = installDevTrackMaps(env);
        const double ownSeconds = seconds(t0);
        // Only the install's time becomes the benchmark's figure; the plain loop shows up in the
        // counters alone.
        state.SetIterationTime(ownSeconds);

        // A full copy counts as a failure too, since the comparison path is the one being
        // measured. With 1,000 tracks the last is T0999, and 999 % 26 = 11, so its .map must be
        // 20,480 times 'l'.
        if (result.outcome != kInstallDone || result.count != kTracks || result.fullCopy ||
            readFile(fixture.maps / (trackName(kTracks - 1) + ".map")) !=
                std::string(kFileBytes, static_cast<char>('a' + (kTracks - 1) % 26)) ||
            readFile(fixture.maps / "UpdateList.csv") != readFile(fixture.work / "TrackMap" / "UpdateList.csv"))
        {
            state.SkipWithError("the install did not leave the package on the device");
            break;
        }
        state.counters["own_s"] = ownSeconds;
        state.counters["plain_s"] = plainSeconds;
        state.counters["ratio_own_to_plain"] = ownSeconds / plainSeconds;
        state.counters["meets_target"] = ownSeconds / plainSeconds <= 1.5 ? 1 : 0;
    }
}
BENCHMARK(BM_InstallByComparisonAgainstPlainCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(3));
} // namespace
