/*
 * Writes the user's tracks as beacon files into a temporary work folder and deletes them again.
 * makeFiles reads the .bcns text of a track, keeps the valid gate lines and saves their beacons in
 * binary form; the caller hands the returned list to removeFiles when done with it. A track
 * without usable gates is skipped, whereas a failed write discards the whole set.
 */
#include "WifiUserTracks.h"

#include "DevBcnFile.h"
#include "GateLine.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "WifiPageRules.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

std::vector<WifiUserTrackFile_S> CWifiUserTracks::makeFiles(const std::vector<LocalTrack_S>& tracks,
                                                            const CString& bcnsFolder, int64_t nowSeconds,
                                                            WifiUserTrackFailure_S* failure)
{
    std::vector<WifiUserTrackFile_S> files;
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
    {
        // Without tracks nothing was left unwritten, so no failure is reported; the test also
        // guards front(), which needs an element.
        if (failure && !tracks.empty())
            *failure = {tracks.front().fName, folderWriteCause(tempWorkBaseFolder(), EIO)};
        return files;
    }
    const std::vector<int> numbers = CWifiPageRules::beaconFileNumbers(nowSeconds, tracks.size());
    // The number list is capped and can be shorter than the tracks, so both sizes bound the loop.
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
        // Numbers go by the track's position, so a skipped track leaves a gap: BCN500 may be
        // followed by BCN502.
        file.deviceName.Format(L"BCN%d", numbers[i]);
        file.path = joinPath(folder, (file.deviceName + L".BIN").GetString());
        file.trackName = tracks[i].fName;
        if (const int err = saveBcnBinFile(plat::wideToUtf8(file.path.str()), false,
                                           static_cast<int>(beacons.size()), beacons.data()))
        {
            // A set with a track left out would reach the logger as if it were whole.
            if (failure)
                *failure = {file.trackName, err};
            // Emptying the list also triggers the folder removal below, which takes the files
            // already written with it.
            files.clear();
            break;
        }
        files.push_back(file);
    }
    // An empty list gives the caller no path to clean up by, so the folder has to go here.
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
        // This remove takes a directory only when it is empty: while files are left it fails
        // quietly into error, and the call after the last file removes the folder.
        std::filesystem::remove(path.parent_path(), error);
    }
}
