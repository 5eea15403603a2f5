#pragma once
// What the chart panel decides without a window: the texts of its lap and gate choosers, how
// the three lap choices close up, the row labels and value cells of its SPLIT and SECTOR
// tables, the rows of the analysis modes' computed gates, the equal-sector count it accepts,
// the lap the replay ends with, the trace caption and the data-log summary lines.

#include "Beacon.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

namespace chartpanel
{
constexpr int kSlots = 3;
constexpr int kMaxGates = 200;
constexpr int kMaxEqualSectors = 30;
constexpr int kQuarterMileRows = 5;

// "Lap %02d  (%s)" for the session (comp 0), "C%d - Lap %02d  (%s)" for comparison 1 or 2;
// "----" for a failed lap and " - BEST" behind the session's best lap.
CString lapChooserText(int comp, const LapRecord_S& lap, bool best);

// The chosen items of the three choosers (0 = no lap) move up so that the chosen laps fill
// slots 1, 2, 3 from the top.
void compactLapChoices(int choice[kSlots]);

// The gate chooser's texts: "S/F" for a start/finish, "S" for a start, "S%d" for the splits
// numbered from 1; finishes are not listed.
std::vector<CString> gateChooserTexts(const Beacon_S* gates, int count);
std::vector<CString> gateChooserTexts(const std::vector<int>& types);

// Rows of the analysis tables for g computed gates: one fewer when the first is a start.
int gateSegments(const Beacon_S* gates, int count);

// Row labels of a circuit: "S-1", "S-2", ..., "S-F" and "S-1", "1-2", ..., "n-F".
std::vector<CString> circuitSplitLabels(int rows);
std::vector<CString> circuitSectorLabels(int rows);
// "60 ft", "330 ft", "1/8 mi", "1000 ft", "1/4 mi".
std::vector<CString> quarterMileLabels();
// Drag runs in the general mode by dragType (0 distance, 3 quarter mile, other speeds); unit
// non-zero is imperial. rows records of the run's splits (sectors).
std::vector<CString> dragSplitLabels(int dragType, int unit, const SplitRecord_S* splits, int rows);
std::vector<CString> dragSectorLabels(int dragType, int unit, const SplitRecord_S* sectors, int rows);

// The value cells of n laps: lap times; with diff the second and third lap show their
// difference to the first lap's value of the same row ("00.000" when equal).
void formatValueColumns(const std::vector<double> values[kSlots], int n, bool diff,
                        std::vector<CString> out[kSlots]);

// SPLIT and SECTOR values of the analysis modes from each lap's split records through s
// computed gates (record r of lap k; a short list leaves the rest 0). Sectors are taken between
// millisecond-rounded durations.
void gateTableValues(const std::vector<SplitRecord_S>* lists, int n, int s, std::vector<double> split[kSlots],
                     std::vector<double> sector[kSlots]);

// The equal-sector counts the dialog takes: 1 to 30.
bool equalSectorsAccepted(int value);

// One shown lap for the replay end: its total (s or km) and the part before the chosen gate.
struct ReplayLapPart_S
{
    bool found = false;
    double total = 0;
    double beforeGate = 0;
};
// The lap with the largest positive remaining part, -1 when none; remaining gets that part.
int longestRemainingLap(const ReplayLapPart_S* parts, int n, double* remaining);

// The trace caption: the catalogue name for a catalogue track unless sName starts with "*";
// otherwise a drag session's condition caption (dragType 0) or "0-1/4 mile" (dragType 3).
// languageChange: the drag forms win over the catalogue name.
CString traceCaption(const SessList_S& session, const CString& catalogueName, const CString& conditionCaption,
                     bool languageChange);
// "%d %s - %s": the first condition's first speed (km/h; mph when that condition is imperial),
// the session's speed unit and sName.
CString sessionConditionCaption(const SessList_S& session, const DragCondition_S* first);

// The data-log summary: labels and values for start, end (UTC), total time, distance and Hz.
void dataLogSummary(const SessList_S& session, bool metric, std::vector<CString>* labels,
                    std::vector<CString>* values);

// A beacon line "%d, %.10f, ..." of a computed gate: its two ends from centre, heading, width.
CString computedGateLine(const Beacon_S& gate);
} // namespace chartpanel
