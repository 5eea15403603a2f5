#pragma once
// The trace value table's contents without a list control: a label column and one value column
// per shown lap; a lap with no text for a row is skipped there, so later laps move left.

#include "Platform/mfc/CString.h"

#include <vector>

struct TraceTable_S
{
    int columns = 0;                        // 0 with no laps: no rows either
    std::vector<std::vector<CString>> rows; // per row: label, then the laps' texts
};

TraceTable_S buildTraceTable(int lapCount, const std::vector<CString>& labels,
                             const std::vector<CString>* const* values);
