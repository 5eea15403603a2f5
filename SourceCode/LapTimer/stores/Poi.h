#pragma once
// One mark a user set on a point of a session: a row of the POI table of the session's point
// file, addressed by the point it is attached to.

#include "Platform/mfc/CString.h"

#include <cstdint>

struct Poi_S
{
    int32_t id = 0;
    CString name; // the trace view's colour words "red", "green", "white"
    int32_t wp_id = 0;
};
