#pragma once
// What the beacon editor page decides without a window: which controls the session's race type
// and track leave usable, which gate tools the track's gates leave, the trace title, the
// data-log summary, the roadbook layout and the sessions drawn.

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

// Gate tools in their order on the page (and the trace window's mouse tool values 0..3).
enum BeaconTool_E
{
    kToolStartFinish = 0,
    kToolStart = 1,
    kToolFinish = 2,
    kToolSplit = 3,
    kToolDragView = 7,
};

// The page's controls after a refresh.
struct BeaconPageControls_S
{
    bool showComparisonEnabled = true;
    bool showComparisonChecked = true;
    bool adjustTraceEnabled = true;
    bool recoverTraceEnabled = true;
    bool recoverTraceShown = true;
    bool dragViewEnabled = true;
    bool editSessionEnabled = true;
    bool setTrackImageShown = false;
    bool setTrackImageEnabled = true;
    bool exportRoadbookEnabled = true;
    bool gateTools[4] = {true, true, true, true};
    bool officialTrack = false; // the trace window shows the hint
};

// What the refresh reads beside the session.
struct BeaconPageFacts_S
{
    bool hasSession = false;
    bool showComparisonChecked = true; // the box as it is now (kept for race types above 6)
    // The local track whose fName is the session's track name has a catalogue map.
    bool namedTrackHasMap = false;
    // Catalogue maps near the session (asked only for circuit sessions on user tracks).
    bool nearbyTrackMaps = false;
    std::vector<CString> gateLines; // the current track's gate lines
};

// The gate type of a gate line: the integer before its first ", "; -1 when there is none.
int gateTypeOfLine(const CString& line);
// Gate tools usable with these gates: none for drag, data log and roadbook sessions or without a
// session; a start/finish leaves only the split, a start blocks start/finish and start, a finish
// blocks start/finish and finish.
void gateToolAvailability(bool hasSession, int raceType, const std::vector<CString>& lines, bool out[4]);
// The controls after a refresh of the session.
BeaconPageControls_S beaconPageControls(const SessList_S& session, const BeaconPageFacts_S& facts);
// Whether the session's track name is a user track's (empty or "*...").
bool isUserTrackName(const CString& sName);

// The trace title: drag sessions their condition (drag type 0) or "0-1/4 mile" (drag type 3),
// roadbook sessions their roadbook name, official tracks the catalogue name, else the track name.
CString beaconTraceTitle(const SessList_S& session, bool officialTrack, const CString& conditionText,
                         const CString& roadbookName, const CString& catalogueName);

// The data-log summary's four labels and values (start, end, total time, distance).
void beaconDataLogSummary(const SessList_S& session, bool metric, std::vector<CString>* labels,
                          std::vector<CString>* values);

struct PageRect_S
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct BeaconPageLayout_S
{
    PageRect_S trace;
    PageRect_S grid;
    PageRect_S container;
    bool roadbookShown = false;
};
constexpr int kRoadbookGridWidth = 430;
// Where the trace, the roadbook grid and the cell editor's container go in a client area of
// W x H: a roadbook session gets the grid at the right (430 px) and the container below the
// trace; any other the whole area below the top rows for the trace.
BeaconPageLayout_S beaconPageLayout(bool roadbook, int width, int height, int gridTop, int containerLeft,
                                    int containerHeight);

// The ids of the sessions the trace draws: the session, then while Show Comparison is checked
// comp1 and comp2 when set.
std::vector<int> beaconTraceSessionIds(const SessList_S& session, bool showComparison);
