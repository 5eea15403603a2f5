#pragma once
// The ignored-lap choice of the current session: one line per lap of the session and of its two
// comparison sessions, each with its ignore flag; the flags written back into the analysis
// files and the best-lap figures worked out again from the laps that still count.

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;
struct CompareSessInfo_S;
struct SessList_S;

struct IgnoredLapRow_S
{
    int slot = 0;  // 0 the session, 1 and 2 its comparisons
    int lapId = 0; // the lap's id in its analysis file
    CString text;
    bool failed = false;
};

// "Lap %02d,%f,%.2f" or "C%d - Lap %02d,%f,%.2f": lap number, seconds, distance in metres
// (feet unless metric); a negative distance shows 0.
CString ignoredLapLine(int slot, int lapNo, double durationSec, double distanceKm, bool metric);

// The rows of the current session and its comparisons (a comparison only with its id and its
// summary). Laps of a file that cannot be read are left out.
std::vector<IgnoredLapRow_S> buildIgnoredLapRows(const SessList_S& current, const CompareSessInfo_S* info1,
                                                 const CompareSessInfo_S* info2, bool metric);

// Clears every flag in the three files, then sets the rows' flags, then writes the best laps
// again: the session's row in the store, the comparisons' summaries in memory.
void applyIgnoredLaps(CSessListDb& store, const SessList_S& current, CompareSessInfo_S* info1,
                      CompareSessInfo_S* info2, const std::vector<IgnoredLapRow_S>& rows);
