#pragma once
// What the session tree shows, without the tree: the counts per race type and of marked
// sessions, the mark names of each marked group, and the texts of the group nodes and of the
// current-session node. Read from the session list store in one scope.

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;
class CSportProjMgr;
class CSportTrack;
class CTrackMapDb;
struct SessList_S;

// The four marked groups: circuit (race types 0 to 3), drag, data log, roadbook.
enum MarkedGroup_E : int
{
    kMarkedCircuit = 0,
    kMarkedDrag = 1,
    kMarkedDataLog = 2,
    kMarkedRoadbook = 3,
    kMarkedGroupCount = 4,
};

struct SessionTreeCounts_S
{
    int perRaceType[7] = {};
    int marked[kMarkedGroupCount] = {};
    // Per group: the mark names with the number of marked sessions of the group under each.
    std::vector<CString> markNames[kMarkedGroupCount];
    std::vector<int> markNameCounts[kMarkedGroupCount];
    // Race type of the session that started last (0 for an empty store).
    int newestRaceType = 0;

    int circuitTotal() const { return perRaceType[0] + perRaceType[1] + perRaceType[2] + perRaceType[3]; }
};

// False (counts as they were) when the store cannot be opened.
bool countTreeGroups(CSessListDb& store, SessionTreeCounts_S& counts);

// The old sport documents, shown while the legacy conversion has still to run: every user's
// tracks, users in the manager's order and each user's tracks in the user's sorted order.
std::vector<CSportTrack*> collectLegacyTracks(CSportProjMgr& mgr);
// The counts from the old documents. A track of a racing type outside 0 to 6 counts nowhere.
// A mark-name count is the number of marked tracks of the group's racing types under that name;
// a track filter (a catalogue map id, 0 for all) keeps only tracks whose used beacon is that
// catalogue track's short name, and keeps none when the catalogue lacks the track. The filter
// narrows nothing else.
void countLegacyTreeGroups(const std::vector<CSportTrack*>& tracks, int trackFilter, CTrackMapDb* catalogue,
                           SessionTreeCounts_S& counts);

// "%s (%d)", or the name alone for a count below 1.
CString groupNodeText(const CString& name, int count);
// The list kind a marked group stands for (0, 5, 6, 7) and its display name.
int markedGroupListKind(int group);
CString markedGroupName(int group, const std::vector<CString>& categoryNames);
// The group a race type belongs to as the tree names it (category name or string 651, 850, 1002).
CString raceTypeGroupName(int raceType, const std::vector<CString>& categoryNames);
// The list kind of the group node of race type 0..6 (category or drag/data log/roadbook node);
// -1 for any other.
int groupListKindOfRaceType(int raceType);
// "%s - %s (%s)": driver, start date and time, group name; empty without a session.
CString currentSessionNodeText(const SessList_S* session, const std::vector<CString>& categoryNames);
// The image of a session's group: 1 circuit, 2 drag, 3 data log, 7 roadbook, 5 none.
int raceTypeImage(const SessList_S* session);
