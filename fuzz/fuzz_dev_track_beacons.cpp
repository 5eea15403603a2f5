// The device beacon files as the import reads them: a session's header copy names a track of
// the device, whose beacon file on the device storage becomes a local user track (the three
// lap-timer models), or names the beacon list a rally stage copies into the data folder. The
// first byte picks the model (3: rally); the rest is "<header>@@@@<beacon file>@@@@<its path
// on the device>". The device also holds links to a beacon file outside it.
//
// A beacon file read through the link, a change on the device, a file outside the data folder
// and the workspace, a temporary folder left behind, or a track made without its gate file
// fail the run.
#include "FuzzSupport.h"
#include "PackageEnv.h"

#include "CircuitSessionSetup.h"
#include "ImportContext.h"
#include "RallyBeacons.h"
#include "TrackBeaconFiles.h"

#include "support/LeBytes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Far from any gate the inputs can make without the link.
constexpr float kOutsideLat = 77.25f;

const std::string& deviceRoot()
{
    static const std::string root = [] {
        const std::string base = fuzz::scratch() + "/devtrack";
        const std::string outside = base + "/outside/BCNLINK.BIN";
        fs::create_directories(base + "/outside");
        testenv::LeBytes b(136);
        b.put<float>(136, kOutsideLat).put<float>(140, 10.0f).put<float>(144, 90.0f);
        std::ofstream(outside, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.bytes().data()), static_cast<std::streamsize>(b.bytes().size()));
        return base + "/device";
    }();
    return root;
}

// A plain relative path below the device root, or empty.
std::string devicePath(const std::string& relative)
{
    if (relative.empty() || relative.size() > 64 || relative[0] == '/')
        return {};
    for (size_t at = 0; at <= relative.size();)
    {
        const size_t slash = std::min(relative.find('/', at), relative.size());
        const std::string part = relative.substr(at, slash - at);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
            return {};
        at = slash + 1;
    }
    return deviceRoot() + "/" + relative;
}

void prepareDevice(const std::string& beacons, const std::string& relative)
{
    fuzz::resetFolder(deviceRoot());
    fs::create_directories(deviceRoot() + "/C_BEACON/SHARED");
    std::error_code ec;
    const fs::path outside = fs::path(deviceRoot()).parent_path() / "outside/BCNLINK.BIN";
    fs::create_symlink(outside, deviceRoot() + "/C_BEACON/SHARED/BCNLINK.BIN", ec);
    fs::create_symlink(outside, deviceRoot() + "/RALLYLINK.bcn", ec);
    const std::string path = devicePath(relative);
    if (path.empty())
        return;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Never through the link: the file outside stays as it is.
    if (!fs::is_directory(path, ec) && !fs::is_symlink(path, ec))
        std::ofstream(path, std::ios::binary) << beacons;
}

bool below(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.starts_with(folder + "/");
}

void checkGateFiles(const std::string& data)
{
    std::set<std::string> files = fuzz::listTree(data + "/maps/bcns");
    files.merge(fuzz::listTree(data + "/RallyBeacon"));
    for (const std::string& path : files)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Gate files are UTF-16LE: "77.25" spelled in its units.
        const std::string outside = std::string("7\0" "7\0" ".\0" "2\0" "5\0", 10);
        if (bytes.find(outside) != std::string::npos)
            fuzz::fail("a track made from the beacon file outside the device: " + path);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    static fuzz::PackageEnv env;
    env.next();
    fuzz::Input in(data, size);
    const int model = in.byte() % 4;
    const std::string header = in.part("@@@@");
    const std::string beacons = in.part("@@@@");
    const std::string relative = in.part("@@@@");
    prepareDevice(beacons, relative);
    const std::string headerPath = fuzz::writeInput("S1.DAT", reinterpret_cast<const uint8_t*>(header.data()), header.size());

    const std::string dataFolder = plat::wideToUtf8(getHxlLib().getDataFolder().str());
    const std::string workspace = plat::wideToUtf8(CRegistrySetting::g_GetWorkspaceLocation().str());
    const std::string config = fuzz::home() + "/.config";
    const std::set<std::string> before = fuzz::listTree(fuzz::home());
    const std::set<std::string> deviceBefore = fuzz::listTree(deviceRoot());

    SessList_S row;
    row.raceType = model == 3 ? RACE_RALLY : 0;
    row.dragType = -1;
    row.nHz = 10;
    const int sessId = CSessListDb::getInstance()->insertSession(row);
    if (sessId < 1)
        fuzz::fail("cannot add the session");
    ImportContext context;
    context.readDeviceRoot = CString(fuzz::wide(deviceRoot()));
    CTrackBeaconFiles files(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                            CTrackMapDb::getInstance(), CSessListDb::getInstance());
    const CString path(fuzz::wide(headerPath));
    if (model == 3)
        CRallyBeacons(context, getHxlLib().getDataFolder()).saveRallyBeacons(sessId, path);
    else
    {
        CCircuitSessionSetup setup(context, files);
        const bool searchOn = model == 0   ? setup.setupCircuitSessionK3100(sessId, path)
                              : model == 1 ? setup.setupCircuitSessionK3100P(sessId, path)
                                           : setup.setupCircuitSession5200RR(sessId, path);
        SessList_S after;
        CSessListDb::getInstance()->querySessionById(sessId, &after);
        if (!searchOn && after.mapId == 0 && after.sName.IsEmpty())
            fuzz::fail("a session said to have its track but naming none");
        // Every user track, the device's included, has its gate file.
        if (fuzz::listTree(dataFolder + "/maps/bcns").size() < static_cast<size_t>(CLocalTrackDb::getInstance().countUserTracks()))
            fuzz::fail("a device track without its gate file");
    }

    if (fuzz::listTree(deviceRoot()) != deviceBefore)
        fuzz::fail("the import changed the device");
    for (const std::string& p : fuzz::listTree(fuzz::home()))
        if (!before.count(p) && !below(p, dataFolder) && !below(p, workspace) && !below(p, config))
            fuzz::fail("a file outside the data folder and the workspace: " + p);
    checkGateFiles(dataFolder);
    return 0;
}
