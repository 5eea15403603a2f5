#pragma once
// Lap-timer logs as the devices write them, for the import tests: a session driven round the
// synthetic loop written as a binary log (64-byte records, degrees as ddmm.mmmm), the loop's
// gate line, and a lap timer's storage in a temp folder (CONFIG and SESSION folders).

#include "BeaconLines.h"
#include "GeoCalc.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "support/Files.h"
#include "support/LeBytes.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace devlog
{
inline double ddmm(double deg)
{
    const double whole = std::trunc(deg);
    return whole * 100 + (deg - whole) * 60;
}

struct Sample_S
{
    double lat = 0;
    double lon = 0;
    int32_t time = 0;
    int16_t ms = 0;
    float speed = 0;
    float heading = 0;
};

// Samples as a lap timer logs them: whole seconds and milliseconds apart.
inline std::vector<Sample_S> deviceSamples(const std::vector<GpsLogPoint_S>& points)
{
    std::vector<Sample_S> out;
    for (const GpsLogPoint_S& s : points)
    {
        Sample_S p;
        p.lat = s.lat;
        p.lon = s.lon;
        p.time = static_cast<int32_t>(std::floor(s.time));
        p.ms = static_cast<int16_t>(std::lround((s.time - std::floor(s.time)) * 1000) % 1000);
        p.speed = static_cast<float>(s.speed);
        p.heading = static_cast<float>(s.heading);
        out.push_back(p);
    }
    return out;
}

// The loop driven at these paces (m/s, one lap each), sampled at 5 Hz; the first sample is
// logged at UTC second `start`.
inline std::vector<Sample_S> loopSamples(const synth::Track& track, const std::vector<double>& paces,
                                         int32_t start = 1683849600)
{
    synth::Motion motion(0.0, paces.front());
    motion.holdOver(50.0);
    for (double v : paces)
        motion.setSpeed(v).holdOver(track.length());
    return deviceSamples(synth::sampleSession(track, motion, 5, start));
}

// The binary log of a lap timer (fix status 2, accepted by every converter kind of type 4).
inline testenv::LeBytes binLog(const std::vector<Sample_S>& samples, int fix = 2)
{
    testenv::LeBytes b;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const size_t at = i * 64;
        b.put<uint8_t>(at, static_cast<uint8_t>(fix)).put<char>(at + 1, 'A').put<int16_t>(at + 2, samples[i].ms);
        b.put<double>(at + 4, ddmm(samples[i].lat)).put<double>(at + 12, ddmm(samples[i].lon));
        b.put<int32_t>(at + 20, samples[i].time);
        b.put<float>(at + 24, samples[i].speed).put<float>(at + 28, 12.0f).put<float>(at + 32, samples[i].heading);
        b.put<int16_t>(at + 36, 0).put<int16_t>(at + 38, 0).put<int16_t>(at + 40, 256);
        b.resize(at + 64);
    }
    return b;
}

// The .bcns line of the loop's start/finish gate, `at` metres along the north straight.
inline CString loopGateLine(const synth::Track& track, double at = 50.0)
{
    const Beacon_S b = track.gate(0, at);
    double ends[4];
    CGeoCalc().gateEndPoints(&b, ends);
    return formatGateLine(b.type, ends[0], ends[1], ends[2], ends[3], b.heading);
}

// A lap timer's storage: CONFIG/Device.sys naming the model "for identification" (UTF-16LE
// with its mark, as the devices write it) and CONFIG/DeviceName.txt.
inline void writeDeviceConfig(const std::string& root, const std::string& model, const std::string& name)
{
    std::filesystem::create_directories(root + "/CONFIG");
    const std::string text = "Device information\r\n" + model + " for identification\r\nAP Version: 1.02\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : text)
    {
        utf16 += c;
        utf16 += '\0';
    }
    testenv::writeFile(root + "/CONFIG/Device.sys", utf16);
    if (!name.empty())
        testenv::writeFile(root + "/CONFIG/DeviceName.txt", name + "\r\n");
}

// A run in a session folder: <folder>/<base>.BIN and, unless header is empty, <base>.DAT.
inline void writeRun(const std::string& folder, const std::string& base, const testenv::LeBytes& log,
                     const std::string& header = "SMP")
{
    std::filesystem::create_directories(folder);
    log.writeTo(folder + "/" + base + ".BIN");
    if (!header.empty())
        testenv::writeFile(folder + "/" + base + ".DAT", header);
}
} // namespace devlog
