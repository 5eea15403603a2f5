/*
 * Supplies the numbers, captions, list kinds and image indexes for a tree of sessions grouped by
 * race type and by mark. The counts come either from the session store or, for older documents,
 * from a list of track objects gathered beforehand; both ways fill the same counts structure, so
 * the text helpers need not know the source. Race types 0 to 3 share one marked group, while 4, 5
 * and 6 have a group each. The helpers keep no state and answer out-of-range input with a fallback
 * value.
 */
#include "SessionTreeModel.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "utList.h"

#include <algorithm>

// Returns false and leaves counts as it was when the store cannot be opened. The result is built
// in a local and moved out at the end, so the caller gets a complete set or none.
bool countTreeGroups(CSessListDb& store, SessionTreeCounts_S& counts)
{
    CSessListDb::COpenScope scope(store);
    if (!scope)
        return false;
    SessionTreeCounts_S c;
    for (int r = 0; r < 7; ++r)
        c.perRaceType[r] = store.countSessionsOfRaceType(r, 0, false, CString(), CString());
    c.marked[kMarkedCircuit] = store.countMarkedCircuitSessions(CString());
    // 3 + g turns a marked group back into its race type, the reverse of markedGroupOfRaceType:
    // group 1 is race type 4, group 3 is race type 6.
    for (int g = kMarkedDrag; g < kMarkedGroupCount; ++g)
        c.marked[g] = store.countMarkedSessions(3 + g, CString());
    SessList_S latest;
    // Preset because the query's outcome is not checked: if it fills nothing in, the newest race
    // type is 0.
    latest.raceType = 0;
    store.queryLatestSession(latest);
    c.newestRaceType = latest.raceType;
    store.queryCircuitMarkNames(&c.markNames[kMarkedCircuit]);
    for (int g = kMarkedDrag; g < kMarkedGroupCount; ++g)
        store.queryMarkNames(3 + g, &c.markNames[g]);
    // Runs after the names are loaded, since markNameCounts[g][i] belongs to markNames[g][i]; the
    // two lists must keep the same order and length.
    for (int g = 0; g < kMarkedGroupCount; ++g)
    {
        for (const CString& name : c.markNames[g])
        {
            c.markNameCounts[g].push_back(g == kMarkedCircuit ? store.countMarkedCircuitSessions(name)
                                                              : store.countMarkedSessions(3 + g, name));
        }
    }
    counts = std::move(c);
    return true;
}

std::vector<CSportTrack*> collectLegacyTracks(CSportProjMgr& mgr)
{
    std::vector<CSportTrack*> out;
    utList_C users;
    mgr.queryUsers(L"", users);
    // getNext moves the position on, so the loop header has no step of its own.
    for (utListNode_S* pos = users.headPosition(); pos;)
    {
        auto* user = static_cast<CSportUser*>(users.getNext(pos));
        const TrackFilter_S all;
        utList_C tracks;
        user->queryTracks(&all, tracks, true);
        for (utListNode_S* t = tracks.headPosition(); t;)
            out.push_back(static_cast<CSportTrack*>(tracks.getNext(t)));
    }
    return out;
}

namespace
{
int markedGroupOfRaceType(int raceType)
{
    if (raceType >= 0 && raceType <= 3)
        return kMarkedCircuit;
    if (raceType >= 4 && raceType <= 6)
        return raceType - 3;
    return -1;
}
} // namespace

// First pass: totals, newest race type and distinct mark names. Second pass: sessions per name.
// Only the second heeds trackFilter, so the group totals stay unfiltered.
void countLegacyTreeGroups(const std::vector<CSportTrack*>& tracks, int trackFilter, CTrackMapDb* catalogue,
                           SessionTreeCounts_S& counts)
{
    SessionTreeCounts_S c;
    bool anyTrack = false;
    int64_t newest = 0;
    for (CSportTrack* track : tracks)
    {
        const int type = track->getRacingType();
        const int group = markedGroupOfRaceType(type);
        if (group < 0)
            continue;
        ++c.perRaceType[type];
        const int64_t start = track->getStartEndTime(false).start;
        // anyTrack lets the first track win whatever its start time is; on equal times the earlier
        // one in the list stays.
        if (!anyTrack || start > newest)
        {
            anyTrack = true;
            newest = start;
            c.newestRaceType = type;
        }
        if (!track->isMarked())
            continue;
        ++c.marked[group];
        const CString& name = track->getMarkedTrackName();
        std::vector<CString>& names = c.markNames[group];
        // A marked track without a name still counts in marked[group] but gets no name entry, so
        // the name counts can add up to less than the group total.
        if (!name.IsEmpty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }

    // The filter names a catalogue track; the documents know it by its short name only.
    bool filterKnown = true;
    CString filterName;
    if (trackFilter != 0)
    {
        TrackMap_S map;
        // With no catalogue or an unknown id, every name stays listed with a count of 0.
        filterKnown = catalogue && catalogue->queryTrackMapById(trackFilter, &map, false);
        filterName = map.sName;
    }
    for (int g = 0; g < kMarkedGroupCount; ++g)
    {
        for (const CString& name : c.markNames[g])
        {
            int n = 0;
            for (CSportTrack* track : tracks)
            {
                if (!filterKnown)
                    break;
                if (markedGroupOfRaceType(track->getRacingType()) != g || !track->isMarked() ||
                    track->getMarkedTrackName() != name)
                    continue;
                if (trackFilter != 0 && track->getUsedBcn() != filterName)
                    continue;
                ++n;
            }
            c.markNameCounts[g].push_back(n);
        }
    }
    counts = std::move(c);
}

CString groupNodeText(const CString& name, int count)
{
    if (count < 1)
        return name;
    CString text;
    text.Format(L"%s (%d)", name, count);
    return text;
}

// Kinds 5 to 7 are the ones groupListKindOfRaceType gives for race types 4 to 6; 0 serves the
// circuit group and any group out of range.
int markedGroupListKind(int group)
{
    static const int kKinds[kMarkedGroupCount] = {0, 5, 6, 7};
    return group >= 0 && group < kMarkedGroupCount ? kKinds[group] : 0;
}

CString markedGroupName(int group, const std::vector<CString>& names)
{
    switch (group)
    {
    case kMarkedCircuit:
        return names.empty() ? defaultCategoryName(0) : names[0];
    case kMarkedDrag:
        return langString(651);
    case kMarkedDataLog:
        return langString(850);
    default:
        return langString(1002);
    }
}

CString raceTypeGroupName(int raceType, const std::vector<CString>& names)
{
    const int category = categoryOfRaceType(raceType);
    // names is indexed by category, and a list too short for this one falls back to the default
    // name. Category 0 or below goes on to the switch, which knows only race types 4 to 6.
    if (category > 0)
        return category < static_cast<int>(names.size()) ? names[category] : defaultCategoryName(category);
    switch (raceType)
    {
    case 4:
        return langString(651);
    case 5:
        return langString(850);
    case 6:
        return langString(1002);
    default:
        return CString();
    }
}

int groupListKindOfRaceType(int raceType)
{
    return raceType >= 0 && raceType <= 6 ? raceType + 1 : -1;
}

CString currentSessionNodeText(const SessList_S* session, const std::vector<CString>& names)
{
    if (!session)
        return CString();
    CString text;
    text.Format(L"%s - %s (%s)", session->driver, session->startDateTime,
                raceTypeGroupName(session->raceType, names));
    return text;
}

// No session and an unknown race type share image 5.
int raceTypeImage(const SessList_S* session)
{
    if (!session)
        return 5;
    switch (session->raceType)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 7;
    default:
        return 5;
    }
}
