#pragma once
// Data records carried by the application notifications that the lap main page and the frame
// read. The broadcaster owns the record; a subscriber copies what it keeps.

#include "Platform/mfc/CString.h"

// 305: a node of the session tree was selected.
struct TreeSelection_S
{
    int kind = 0;     // 0 session group, 1 device node; also the page to show
    int listKind = 0; // what the session list shows
    bool marked = false;
    CString markName; // empty: any mark
    int usedPercent = 0;
    int trackFilter = 0; // map id of the track filter, 0 all
};

// 306 and 307: the page to show (306 may carry more after it).
struct PageChoice_S
{
    int page = 0;
};

// 319: the trace's rotation changed.
struct TrackRotation_S
{
    int heading = 0;       // degrees 0 to 360
    bool fromUser = false; // the rotation bar moved
};

// 329: the pointer's position on a trace.
struct TracePosition_S
{
    double lat = 0;
    double lon = 0;
};

struct SessList_S;

// 301: a session was selected (or none).
struct SessionSelection_S
{
    int reserved = 0;
    SessList_S* session = nullptr;
};

// 308: a device was attached or removed.
struct DeviceStateInfo_S
{
    int devModel = -1; // device type, -1 none
    CString modelName;
    CString drivePath; // drive root, empty for a serial device
    int usedPercent = 0;
    bool attached = false;
    CString deviceName; // drive devices: the user's name for the device (its name file), may be empty
};

// 332 as the frame reads it: re-analyse one session, perhaps as part of a batch.
struct ReanalyseRequest_S
{
    int sessId = 0;
    bool batch = false;
};

// One displayed roadbook row (distances in km as stored); also the row that 324 of kind 0 carries.
struct RoadbookRow_S
{
    int id = 0;   // Roadbook row id
    int unit = 0; // the session's own unit field, carried along
    CString label;
    CString name;
    double splitDist = 0;  // stage total
    double sectorDist = 0; // trip
    double lat = 0;
    double lon = 0;
    double heading = 0;
    CString note;
};

// 324: between the roadbook grid and its cell editor.
struct RoadbookNotify_S
{
    enum Kind_E
    {
        kSelected = 0,
        kNameEdited = 1,
        kNoteEdited = 2,
    };
    int kind = kSelected;
    CString text; // the new name or note (kinds 1 and 2)
    RoadbookRow_S row; // the selected row (kind 0)
};
