#pragma once
// The tracks page's user tracks as device beacon files: each ticked track's gate lines (its
// "<id>.bcns" file) become one BCN<n>.BIN in a private temporary folder, numbered from the time
// so that files of one click never share a number. The folder goes once the upload has ended.

#include "Beacon.h"
#include "LocalTrack.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

struct WifiUserTrackFile_S
{
    CString path;       // the made file
    CString trackName;  // the track's fName
    CString deviceName; // "BCN<n>", the file's name on the device without ".BIN"
};

// A track whose file could not be made, and the errno that stopped it.
struct WifiUserTrackFailure_S
{
    CString trackName;
    int err = 0;
};

class CWifiUserTracks
{
public:
    // The files of tracks (a track without a whole gate line is skipped; lines that are no whole
    // gate on the globe are left out) in a new private
    // folder; bcnsFolder holds the tracks' "<id>.bcns" files. Empty when nothing was made. A file
    // that cannot be made whole (or no private folder) makes none: nothing is left, and *failure
    // names the track and the cause.
    static std::vector<WifiUserTrackFile_S> makeFiles(const std::vector<LocalTrack_S>& tracks,
                                                      const CString& bcnsFolder, int64_t nowSeconds,
                                                      WifiUserTrackFailure_S* failure = nullptr);
    // Removes the made files and their folder.
    static void removeFiles(const std::vector<WifiUserTrackFile_S>& files);
};
