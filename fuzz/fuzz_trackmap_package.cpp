// The WiFi tracks page's list of tracks to send: the package TrackMap.zip unpacked into the work
// folder's DevAutoMap and its UpdateList.csv compared with the one the device sent. The input is
// "<TrackMap.zip>@@@@<the device's UpdateList.csv>". Whatever the archive names, nothing is
// written outside DevAutoMap, the device's list is gone afterwards, and every tag is one the
// device may take as part of a path.
#include "FuzzSupport.h"

#include "WifiPageRules.h"
#include "WifiTrackMaps.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::Input in(data, size);
    const std::string package = in.part("@@@@");
    const std::string deviceList(reinterpret_cast<const char*>(in.rest()), in.restSize());
    const std::string work = fuzz::scratch() + "/wifi";
    fuzz::resetFolder(work);
    std::ofstream(work + "/TrackMap.zip", std::ios::binary) << package;
    std::ofstream(work + "/UpdateList.csv", std::ios::binary) << deviceList;
    const std::set<std::string> before = fuzz::listTree(fuzz::home());

    std::vector<CString> tags;
    const bool listed = CWifiTrackMaps::partialUpdateList(CString(fuzz::wide(work)), tags);
    if (!listed && !tags.empty())
        fuzz::fail("tags from a failed comparison");
    for (const CString& tag : tags)
        if (!CWifiPageRules::isSafeTrackTag(tag))
            fuzz::fail("a tag that cannot be part of a device path: " + plat::wideToUtf8(tag.str()));
    if (listed && fs::exists(work + "/UpdateList.csv"))
        fuzz::fail("the device's list kept after it was read");
    const std::string unpacked = work + "/DevAutoMap";
    const std::string config = fuzz::home() + "/.config/";
    for (const std::string& path : fuzz::listTree(fuzz::home()))
        if (!before.count(path) && path != unpacked && path.rfind(unpacked + "/", 0) != 0 &&
            path.rfind(config, 0) != 0)
            fuzz::fail("a file outside the package folder: " + path);
    return 0;
}
