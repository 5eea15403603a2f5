// The device track-map installation from an unpacked package onto a lap timer mounted as a drive:
// the package's UpdateList.csv against the device's (the comparison install) or, when the device
// keeps none, the full copy. The first byte picks whether the device keeps a list and which
// caller (menu or check) installs; then the package's list and the device's, "@@@@" between them.
// Whatever the lists name, only the device's track-map folder may change.
#include "NewPaths.h"

#include "DevTrackMapInstall.h"

#include <fstream>

namespace
{
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const std::string packageList = in.part("@@@@");
    const std::string deviceList(reinterpret_cast<const char*>(in.rest()), in.restSize());

    const std::string root = fuzz::scratch() + "/trackmap";
    const std::string work = root + "/data/DevAutoMap";
    const std::string drive = root + "/a/b/drive/";
    const std::string maps = drive + "C_BEACON/TRACKMAP";
    fuzz::resetFolder(root);
    fuzz::resetFolder(work + "/TrackMap");
    fuzz::resetFolder(maps);
    put(work + "/TrackMap/UpdateList.csv", packageList);
    for (const char* name : {"table.tbl", "Release.txt", "A.bin", "A.map", "B.bin", "B.map"})
        put(work + "/TrackMap/" + name, std::string("new ") + name);
    for (const char* name : {"table.tbl", "A.bin", "A.map", "old.bin"})
        put(maps + "/" + name, std::string("old ") + name);
    put(root + "/a/b/A.bin", "beside the drive");
    put(root + "/a/A.bin", "beside the drive");
    if (flags & 1)
        put(maps + "/UpdateList.csv", deviceList);

    TrackMapInstallEnv_S env;
    env.workFolder = fuzz::wide(work);
    env.deviceRoot = fuzz::wide(drive);
    env.checkFlow = (flags & 2) != 0;
    env.unpack = false;
    fuzz::NewPaths paths;
    paths.begin();
    const TrackMapInstallResult_S result = installDevTrackMaps(env);
    paths.check("the track-map installation", {maps});

    if (flags & 1)
    {
        if (result.outcome != kInstallDone && result.outcome != kInstallDeviceListUnreadable &&
            result.outcome != kInstallPackageListUnreadable)
            fuzz::fail("a comparison install ended otherwise");
        if (result.count != static_cast<int>(result.changed.size()))
            fuzz::fail("the count is not the changed tracks");
        for (const std::wstring& name : result.changed)
            if (!name.empty() && !isPlainTrackName(name))
                fuzz::fail("a changed track that is no file name");
    }
    else if (result.outcome == kInstallDone && !result.fullCopy)
        fuzz::fail("no device list, yet no full copy");
    return 0;
}
