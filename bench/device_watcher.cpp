// One pass of the device watcher when nothing has changed: a lap timer's storage already
// announced (offered as a mounted drive, 200 runs in its session folders), the program's own
// serial port listing, and no event to send. Target: well under 100 ms a pass. Next to it, in
// the same run, the plain baseline: the two device files a pass reads, opened and read whole
// with stdio. Each pass checks that nothing was announced and the device is still known.

#include "DeviceWatcher.h"
#include "RemovableDrives.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
CBenchHome& home()
{
    static CBenchHome h("lapmira_device_watcher");
    return h;
}

struct CountingSink : deviceWatcherSink_V
{
    void deviceEvent(const DeviceEvent_S&) override { ++events; }
    int events = 0;
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string& drive()
{
    static const std::string root = [] {
        const std::string d = home().root() + "/media/LAPTIMER";
        std::filesystem::create_directories(d + "/CONFIG");
        const std::string text = "Device information\r\nVX-5200RR for identification\r\nAP Version: 1.02\r\n";
        std::string utf16 = "\xFF\xFE";
        for (char c : text)
            utf16 += std::string(1, c) + std::string(1, '\0');
        writeBytes(d + "/CONFIG/Device.sys", utf16);
        writeBytes(d + "/CONFIG/DeviceName.txt", "Kim\r\n");
        for (const char* folder : {"CIRCUIT", "DRAG", "GPSLOG", "RALLY"})
        {
            std::filesystem::create_directories(d + "/SESSION/" + folder);
            for (int run = 0; run < 50; ++run)
            {
                const std::string base = d + "/SESSION/" + folder + "/230512" + std::to_string(10 + run);
                writeBytes(base + ".BIN", std::string(64, 'x'));
                writeBytes(base + ".DAT", "SMP");
            }
        }
        setRemovableDriveRoots(std::vector<CString>{CString(plat::utf8ToWide(d + "/"))});
        return d;
    }();
    return root;
}

void BM_WatcherPassNothingChanged(benchmark::State& state)
{
    drive();
    CountingSink sink;
    CDeviceWatcher watcher(sink);
    watcher.pass(); // announces the device once
    if (sink.events != 1 || watcher.deviceType() != 4)
    {
        state.SkipWithError("the device was not found");
        return;
    }
    for (auto _ : state)
    {
        watcher.pass();
        if (sink.events != 1 || watcher.deviceType() != 4)
        {
            state.SkipWithError("a pass with nothing changed announced something");
            break;
        }
    }
}
BENCHMARK(BM_WatcherPassNothingChanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same pass without the serial port listing: the drive scan alone.
void BM_WatcherPassDrivesOnly(benchmark::State& state)
{
    drive();
    CountingSink sink;
    CDeviceWatcher watcher(sink);
    watcher.setPortLister([] { return std::vector<int>(); });
    watcher.pass();
    for (auto _ : state)
    {
        watcher.pass();
        if (sink.events != 1 || watcher.deviceType() != 4)
        {
            state.SkipWithError("a pass with nothing changed announced something");
            break;
        }
    }
}
BENCHMARK(BM_WatcherPassDrivesOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline: the two files a pass reads, opened and read whole.
void BM_PlainReadOfTheDeviceFiles(benchmark::State& state)
{
    const std::string d = drive();
    const std::string files[] = {d + "/CONFIG/Device.sys", d + "/CONFIG/DeviceName.txt"};
    std::vector<char> buf(1 << 16);
    for (auto _ : state)
    {
        size_t total = 0;
        for (const std::string& path : files)
        {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f)
                continue;
            total += std::fread(buf.data(), 1, buf.size(), f);
            std::fclose(f);
        }
        if (total < 100)
        {
            state.SkipWithError("the files were not read");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainReadOfTheDeviceFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
