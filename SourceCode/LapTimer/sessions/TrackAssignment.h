#pragma once
// Which track a session belongs to, and that track's gates as the current beacon set: the
// official track of the session's mapId, the local track of its name, or the gates of a
// MyBeacon, rally or legacy beacon file made into a user track from the gates the session's own
// path crosses.
//
// An assignment works on a set of its own, which starts empty: only gates read for this session
// in this call are used, so one session's gates never become another's track. The result
// replaces the current set and is returned as a copy, which is what the analysis uses.
// Assignments run one at a time (they delete and create tracks).

#include "BeaconViews.h"
#include "CurrentBeaconSet.h"
#include "LocalTrack.h"
#include "SessList.h"
#include "TrackBeaconFiles.h"
#include "TrackMap.h"

#include <atomic>

class CTrackAssignment
{
public:
    CTrackAssignment(CTrackBeaconFiles& files, CCurrentBeaconSet& current);

    // Null: no view is reloaded.
    void setViews(beaconViews_V* views) { m_pViews = views; }
    // The stored program version was older than the gate file form (read at window creation):
    // official tracks rebuild their gate file from the older per-track file first.
    void setOldAppVersion(bool old) { m_bOldAppVersion = old; }
    // The legacy conversion's state; 2 while it runs.
    void setDbConvertState(int state) { m_nDbConvertState = state; }

    // Fills track when the session's mapId names a local track, and the current beacon set.
    // Without a session or a track record nothing changes and the current set is returned.
    BeaconSet_S assignTrackToSession(const SessList_S* session, LocalTrack_S* track, bool refresh);

    // The steps of an assignment, on its working set.
    void loadTrackBeacons(const SessList_S* session, bool refresh, BeaconSet_S* set);
    void loadRallyBeacons(const SessList_S* session, bool refresh, BeaconSet_S* set);
    // Makes or finds the user track of the set's lines as the session's path crosses them and
    // renames the session (row and record) to it.
    void makeUserTrackFromBeacons(SessList_S* session, const TrackMap_S* officialTrack, BeaconSet_S* set);
    // The count and beacon table from the lines.
    static void parseBeaconLines(BeaconSet_S* set);

private:
    // The first MyBeacon description (in listing order) whose track name is `name`: its path
    // and the official track name it gives (empty when none).
    bool findMyBeaconEntry(const CString& name, CString* txtPath, CString* officialName) const;
    // Reads a text beacon file as the circuit source search does.
    void readTextBcnSource(const SessList_S* session, const CString& path, bool refresh, BeaconSet_S* set);
    void reloadViews(bool refresh);

    CTrackBeaconFiles& m_files;
    CCurrentBeaconSet& m_current;
    beaconViews_V* m_pViews = nullptr;
    std::atomic<bool> m_bOldAppVersion{false};
    std::atomic<int> m_nDbConvertState{0};
};
