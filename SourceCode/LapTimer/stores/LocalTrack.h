#pragma once
// One row of the local track table LocalTracks, fields in column order under the columns' names.

#include "Platform/mfc/CString.h"

#include <cstdint>

// Track type codes of both track records.
enum TrackType_E : int32_t
{
    TRACK_OFFICIAL = 1,    // gates from the catalogue's gate file
    TRACK_SHARED = 2,      // another user's shared track from the web service
    TRACK_USER = 3,        // the user's own track
};

struct LocalTrack_S
{
    int32_t id = 0;
    int32_t mapId = 0;
    int32_t trackType = 0;
    // 0 in a new record although the column's default is -1: inserts always write it.
    int32_t status = 0;
    CString type; // "CT" closed circuit, "OT" open track
    CString countryCode;
    int32_t timezone = 0;
    CString sName;
    CString fName;
    double lat1 = 0; // lat1 and lon1 both 0: the track has no position
    double lon1 = 0;
    double trackHeading = 0;
    CString desc;
    int32_t updateDate = 0;
    double maxBoundaryLat = 0;
    double minBoundaryLat = 0;
    double maxBoundaryLon = 0;
    double minBoundaryLon = 0;
    int32_t officialEdit = 0;

    bool hasPosition() const { return lat1 != 0 || lon1 != 0; }
};
