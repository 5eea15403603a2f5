/*
 * Alternates two greys by row parity, so row 0 is the lighter 238 and row 1 the darker 221.
 */
#include "ListCtrlLight.h"

wxColour CListCtrlLight::rowBackground(long row) const
{
    return row % 2 ? wxColour(221, 221, 221) : wxColour(238, 238, 238);
}
