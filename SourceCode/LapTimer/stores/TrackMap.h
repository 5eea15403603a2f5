#pragma once
// One row of the official track catalogue TrackMap (the 19 columns in order), also one track of
// the web service's track lists, followed by the box that the catalogue's readers decode from
// `boundary`; those four are never written to the table.

#include "Platform/mfc/CString.h"

#include <cstdint>

struct TrackMap_S
{
    int32_t mapId = 0;
    int32_t uid = 0;
    int32_t trackType = 0;
    int32_t status = 0; // 1 offered, 0 taken offline
    int32_t shared = 0;
    CString type;
    CString countryCode;
    int32_t timezone = 0;
    CString sName;
    CString fName; // JSON object of names per language code
    double lat = 0;
    double lon = 0;
    double trackHeading = 0;
    CString bcnxUrl;
    CString boundary; // JSON object {LBLat, LBLon, RTLat, RTLon}
    CString description;
    int32_t updateDate = 0;
    int32_t offlineDate = 0;
    int32_t createDate = 0;

    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;
};
