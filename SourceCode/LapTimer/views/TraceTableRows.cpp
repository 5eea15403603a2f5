/*
 * Lays out labels and lap texts as table rows, for three laps at most.
 */
#include "TraceTableRows.h"

TraceTable_S buildTraceTable(int lapCount, const std::vector<CString>& labels,
                             const std::vector<CString>* const* values)
{
    TraceTable_S t;
    if (lapCount <= 0)
        return t;
    if (lapCount > 3)
        lapCount = 3;
    t.columns = 1 + lapCount;
    for (size_t r = 0; r < labels.size(); ++r)
    {
        std::vector<CString> row{labels[r]};
        // A null or short lap adds no cell, so a row can hold fewer cells than columns.
        for (int lap = 0; lap < lapCount; ++lap)
            if (values && values[lap] && r < values[lap]->size())
                row.push_back((*values[lap])[r]);
        t.rows.push_back(row);
    }
    return t;
}
