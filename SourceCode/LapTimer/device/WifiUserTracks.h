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

class CWifiUserTracks
{
public:
    // Gate lines "type, lat1, lon1, lat2, lon2, heading" as the device's beacons: the centre of
    // the two ends, the heading, the ends' distance in whole metres. A value a line does not
    // give keeps the line before's (0 for the first line).
    static std::vector<Beacon_S> beaconsFromLines(const std::vector<CString>& lines);
    // The files of tracks (a track without readable gate lines is skipped) in a new private
    // folder; bcnsFolder holds the tracks' "<id>.bcns" files. Empty when nothing was made.
    static std::vector<WifiUserTrackFile_S> makeFiles(const std::vector<LocalTrack_S>& tracks,
                                                      const CString& bcnsFolder, int64_t nowSeconds);
    // Removes the made files and their folder.
    static void removeFiles(const std::vector<WifiUserTrackFile_S>& files);
};
