#include "CircuitSessionSetup.h"

#include "BeaconLines.h"
#include "DevBcnFile.h"
#include "DevFileFields.h"
#include "DevSessionHeader.h"
#include "DevTrackFile.h"
#include "DeviceFileLookup.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"
#include "zqFileSys.h"

#include "Platform/CodePage.h"
#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
constexpr CCircuitSessionSetup::DeviceTrackNaming_S kK3100Naming{L"TRACK", L"BCN", L"BEACON"};
constexpr CCircuitSessionSetup::DeviceTrackNaming_S kLaterNaming{L"TRK", L"BCN", L"C_BEACON"};

// The first header bytes of the oldest model: gate count at 24, track name at 32 (64 bytes),
// gate width at 96.
constexpr int kK3100HeaderSize = 100;
constexpr int kK3100GateCount = 24;
constexpr int kK3100TrackName = 32;
constexpr int kK3100TrackNameSize = 64;
constexpr int kK3100GateWidth = 96;

CString ansiToWide(const std::string& text)
{
    std::wstring wide;
    if (!codepage::toWide(text, codepage::ansi, wide))
        return CString();
    return CString(wide);
}

bool startsWith(const CString& text, const wchar_t* prefix)
{
    return text.str().rfind(prefix, 0) == 0;
}

// Whether the path names a regular file that opens for reading.
bool opensForReading(const CString& path)
{
    long long size = 0;
    FILE* file = openRegularFileW(path.GetString(), size);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// A bound that is exactly 0 counts as unset: the line sets it from its own two values instead
// of extending it, as the track boxes of device tracks have always been made.
void extendBound(double* bound, double a, double b, bool upper)
{
    const double lineValue = upper ? std::max(a, b) : std::min(a, b);
    if (*bound == 0)
        *bound = lineValue;
    else
        *bound = upper ? std::max(*bound, lineValue) : std::min(*bound, lineValue);
}

// Removes the temporary gate file and the folder made for it.
void removeTempFolder(const CString& folder, const CString& file)
{
    std::error_code ec;
    if (!file.IsEmpty())
        fs::remove(plat::wideToUtf8(file.str()), ec);
    if (!folder.IsEmpty() && isInsideTempWorkFolder(folder + L"/bcns.bcns"))
        fs::remove(plat::wideToUtf8(folder.str()), ec);
}
} // namespace

bool CCircuitSessionSetup::readRow(int sessId, SessList_S* row)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || sessId < 1)
        return false;
    sessions->querySessionById(sessId, row);
    return row->id == sessId;
}

CCircuitSessionSetup::CCircuitSessionSetup(const ImportContext& context, CTrackBeaconFiles& files)
    : m_context(context), m_files(files)
{}

bool CCircuitSessionSetup::setupCircuitSessionK3100(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return true;
    long long size = 0;
    FILE* file = openRegularFileW(headerPath.GetString(), size);
    if (!file)
        return true;
    uint8_t header[kK3100HeaderSize] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got < sizeof header)
        return true;
    const CString name = ansiToWide(devfile::fixedText(header + kK3100TrackName, kK3100TrackNameSize));
    return assignNamedTrack(&row, name, devfile::leI32(header + kK3100GateCount),
                            devfile::leI32(header + kK3100GateWidth), kK3100Naming);
}

bool CCircuitSessionSetup::setupCircuitSessionK3100P(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return true;
    CDevTrackFile header;
    if (!header.load(headerPath.str()))
        return true;
    return assignNamedTrack(&row, ansiToWide(header.getHeaderData()), header.getCount(),
                            header.getHeaderValue1136(), kLaterNaming);
}

bool CCircuitSessionSetup::setupCircuitSession5200RR(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return true;
    const std::wstring& text = headerPath.str();
    const CString path(text.substr(0, text.find(L'\0')));
    if (!opensForReading(path))
        return true;
    CDevSessionHeader header(CDevSessionHeader::KIND_CIRCUIT, path.str());
    if (std::strcmp(header.getTrackBlock(), "SMP") == 0)
    {
        // A simple lap: one start/finish gate, given in the header itself.
        const uint8_t* gate = header.copyBeaconBlock();
        const float lat = std::bit_cast<float>(static_cast<uint32_t>(devfile::leI32(gate)));
        const float lon = std::bit_cast<float>(static_cast<uint32_t>(devfile::leI32(gate + 4)));
        const float heading = std::bit_cast<float>(static_cast<uint32_t>(devfile::leI32(gate + 8)));
        m_files.makeGateBcnsFromCentre(sessId, lat, lon, heading, header.getCircuitValueB());
        return false;
    }
    return assignNamedTrack(&row, ansiToWide(header.getSecondBlock()), header.getCircuitValueA(),
                            header.getCircuitValueB(), kLaterNaming);
}

bool CCircuitSessionSetup::assignNamedTrack(SessList_S* row, const CString& name, int gateCount,
                                            int gateWidth, const DeviceTrackNaming_S& naming)
{
    if (startsWith(name, naming.userPrefix) || startsWith(name, naming.sharedPrefix))
        return !assignDeviceTrack(row, name, gateCount, gateWidth, naming);
    if (name.IsEmpty())
        return true;

    TrackMap_S official;
    if (!CTrackMapDb::getInstance().queryTrackMapByName(name, &official, true))
        return true;
    row->mapId = official.mapId;
    row->sName = official.sName;
    // A row that does not name the track has none: the search by position is the import's next try.
    return !CSessListDb::getInstance()->updateSession(row);
}

bool CCircuitSessionSetup::assignDeviceTrack(SessList_S* row, const CString& name, int gateCount,
                                             int gateWidth, const DeviceTrackNaming_S& naming)
{
    // The name becomes part of a path: only a plain file name is looked for.
    if (!isPlainFileName(name))
        return false;
    const CString folder = startsWith(name, naming.userPrefix) ? L"USER" : L"SHARED";
    const CString beaconPath =
        findDeviceFile(m_context.readDeviceRoot, {CString(naming.beaconFolder), folder, name + L".BIN"});
    if (beaconPath.IsEmpty())
        return false;
    CDevBcnFile beacons;
    if (!beacons.loadCount(beaconPath.GetString(), gateCount, gateWidth))
        return false;

    const CString tempFolder = makeTempWorkFolder();
    if (tempFolder.IsEmpty())
        return false;
    const CString tempFile = beacons.saveBcns(tempFolder.GetString());
    std::vector<CString> lines;
    if (tempFile.IsEmpty() || !readTextLines(tempFile, &lines) || lines.empty())
    {
        removeTempFolder(tempFolder, tempFile);
        return false;
    }

    bool closed = false;
    double centreLat = 0;
    double centreLon = 0;
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;
    for (const CString& line : lines)
    {
        GateLine_S gate;
        parseGateLine(line, &gate);
        if (gate.type == 0)
            closed = true;
        if (centreLat == 0 && centreLon == 0 && (gate.type == 0 || gate.type == 1))
        {
            centreLat = (gate.lat1 + gate.lat2) / 2;
            centreLon = (gate.lon1 + gate.lon2) / 2;
        }
        extendBound(&maxLat, gate.lat1, gate.lat2, true);
        extendBound(&minLat, gate.lat1, gate.lat2, false);
        extendBound(&maxLon, gate.lon1, gate.lon2, true);
        extendBound(&minLon, gate.lon1, gate.lon2, false);
    }

    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    LocalTrack_S track;
    const int found = m_files.findTrackByBcnsContent(&lines, CString());
    if (found > 0)
    {
        tracks.queryTrackById(found, &track);
    }
    else
    {
        track.mapId = 0;
        track.trackType = TRACK_USER;
        track.status = 1;
        track.type = closed ? L"CT" : L"OT";
        track.timezone = 0;
        track.fName = L"*" + name;
        track.lat1 = centreLat;
        track.lon1 = centreLon;
        track.trackHeading = 0;
        track.updateDate = static_cast<int32_t>(std::time(nullptr));
        track.maxBoundaryLat = maxLat;
        track.minBoundaryLat = minLat;
        track.maxBoundaryLon = maxLon;
        track.minBoundaryLon = minLon;
        // The row goes in with a record of its creation and the gate file is replaced whole
        // before the record goes: a kill or a full disk in between leaves a creation the next
        // start undoes, never a row naming a missing or cut gate file.
        const std::optional<std::string> gates = plat::readFileBytes(plat::wideToUtf8(tempFile.str()));
        const int id = gates ? tracks.addTrackWithGates(&track, CLocalTrackDb::NewName_E::given, gates) : 0;
        if (id < 1)
        {
            // A track without its gate file would time nothing: leave the search to the import.
            removeTempFolder(tempFolder, tempFile);
            return false;
        }
    }
    removeTempFolder(tempFolder, tempFile);
    if (track.fName.IsEmpty())
        return false;

    row->sName = track.fName;
    return CSessListDb::getInstance()->updateSession(row);
}
