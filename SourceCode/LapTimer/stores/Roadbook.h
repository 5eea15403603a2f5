#pragma once
// One row of the roadbook table: one gate of a session's roadbook, fields in column order.

#include "Platform/mfc/CString.h"

#include <cstdint>

struct Roadbook_S
{
    int32_t id = 0;
    int32_t sessId = 0;
    int32_t beaconType = 0; // the gate type codes of Beacon_S
    double splitDist = 0;   // km from the first gate, never negative in the table
    double sectorDist = 0;  // km from the previous gate, never negative in the table
    double lat = 0;
    double lon = 0;
    double heading = 0;
    int32_t width = 0;
    CString name;
    CString note;
};
