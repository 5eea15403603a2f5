#pragma once
// The tracks page's official track maps: the package the program keeps ("TrackMap.zip" in the
// WiFi work folder) unpacked into its own folder "DevAutoMap", its UpdateList.csv against the
// one just fetched from the device, and the tags to send.

#include "Platform/mfc/CString.h"

#include <vector>

class CWifiTrackMaps
{
public:
    // Every file below <work>/DevAutoMap, then its folder TrackMap; DevAutoMap itself stays.
    // Nothing for an empty work folder.
    static void clearPackageFolder(const CString& workFolder);
    // Unpacks the package afresh and compares its list with the device's (<work>/UpdateList.csv,
    // removed here once read): the tags the device lacks or has older, in ordinal order of their
    // names. A tag that could not be part of a device path is left out and logged. False, with the
    // reason logged, when either list is missing or unreadable.
    static bool partialUpdateList(const CString& workFolder, std::vector<CString>& tags);
};
