#pragma once
// A user track round the synthetic loop that the user made on an earlier day: "*Loop" in the
// local track store with its start/finish gate in the program's data folder. Shared by the paths
// whose logs carry no gates of their own or whose device track must win over it.

#include "LocalTrackDb.h"

#include "LapTimer/sessions/DeviceLogFixture.h"
#include "support/Files.h"

#include <filesystem>
#include <string>

namespace userpaths
{
inline void keepEarlierLoopTrack(const std::string& dataFolder, const synth::Track& loop)
{
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.status = 1;
    t.type = L"CT";
    t.fName = L"*Loop";
    t.lat1 = 48.001;
    t.lon1 = 11.002;
    t.minBoundaryLat = 47.99;
    t.maxBoundaryLat = 48.01;
    t.minBoundaryLon = 10.99;
    t.maxBoundaryLon = 11.02;
    const int id = CLocalTrackDb::getInstance().addTrack(&t);
    std::filesystem::create_directories(dataFolder + "/maps/bcns");
    // The gate file is UTF-16LE with a byte-order mark, one gate a line.
    std::string text = "\xFF\xFE";
    for (wchar_t c : devlog::loopGateLine(loop).str() + L"\r\n")
    {
        text += static_cast<char>(c & 0xFF);
        text += static_cast<char>((c >> 8) & 0xFF);
    }
    testenv::writeFile(dataFolder + "/maps/bcns/" + std::to_string(id) + ".bcns", text);
}
} // namespace userpaths
