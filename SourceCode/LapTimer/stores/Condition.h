#pragma once
// One row of the drag condition table Condition, fields in column order.

#include "Platform/mfc/CString.h"

#include <cstdint>

struct Condition_S
{
    int32_t id = 0;
    int32_t conditionId = 0; // 0 in every row the program writes
    int32_t uid = 0;         // 0 in every row the program writes
    int32_t type = 0; // 0 speed range (v1 > v2 brakes), 1 distance, 2 up and back down, 3 Christmas tree
    int32_t unit = 0; // display unit: 0 metric, 1 imperial
    CString name;     // what sessions and the analysis refer to
    double v1 = 0;    // km/h for speeds, metres for distances, whatever the unit
    double v2 = 0;
    double v3 = 0;
};
