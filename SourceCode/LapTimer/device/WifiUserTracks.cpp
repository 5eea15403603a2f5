#include "WifiUserTracks.h"

#include "DevBcnFile.h"
#include "GateLine.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "WifiPageRules.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::vector<WifiUserTrackFile_S> CWifiUserTracks::makeFiles(const std::vector<LocalTrack_S>& tracks,
                                                            const CString& bcnsFolder, int64_t nowSeconds)
{
    std::vector<WifiUserTrackFile_S> files;
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
        return files;
    const std::vector<int> numbers = CWifiPageRules::beaconFileNumbers(nowSeconds, tracks.size());
    for (size_t i = 0; i < tracks.size() && i < numbers.size(); ++i)
    {
        CString name;
        name.Format(L"%d.bcns", tracks[i].id);
        std::vector<CString> lines;
        if (!readTextLines(joinPath(bcnsFolder, name.GetString()), lines) || lines.empty())
            continue;
        // A line that is no whole gate on the globe would reach the logger as a gate at 0 N 0 E.
        const std::vector<Beacon_S> beacons = beaconsFromLines(validGateLines(lines));
        if (beacons.empty())
            continue;
        WifiUserTrackFile_S file;
        file.deviceName.Format(L"BCN%d", numbers[i]);
        file.path = joinPath(folder, (file.deviceName + L".BIN").GetString());
        file.trackName = tracks[i].fName;
        FILE* out = std::fopen(plat::wideToUtf8(file.path.str()).c_str(), "wb");
        bool written = out && writeBcnBinFile(out, static_cast<int>(beacons.size()), beacons.data());
        if (out)
            written = std::fclose(out) == 0 && written;
        if (written)
            files.push_back(file);
        else
            std::remove(plat::wideToUtf8(file.path.str()).c_str());
    }
    if (files.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(plat::wideToUtf8(folder.str()), error);
    }
    return files;
}

void CWifiUserTracks::removeFiles(const std::vector<WifiUserTrackFile_S>& files)
{
    std::error_code error;
    for (const WifiUserTrackFile_S& file : files)
    {
        const std::filesystem::path path = plat::wideToUtf8(file.path.str());
        std::filesystem::remove(path, error);
        std::filesystem::remove(path.parent_path(), error);
    }
}
