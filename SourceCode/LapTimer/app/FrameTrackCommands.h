#pragma once
// The "Beacon" menu's commands and the web service's user tracks, over the frame's current
// session and its local track: importing and exporting the track's gate file, deleting all
// gates, the inner and outer lanes, recovering an official track's gates, and the editor's
// dialogs. Each command runs on the GUI thread and leaves the analysis consistent by analysing
// the affected sessions again.
//
// The track's gate file T is <data>/maps/bcns/<local track id>.bcns, the local track found by
// the session's track name for a user track (mapId below 1), else by its mapId. A session with
// no such track has no T: import and export refuse it (logged) rather than write 0.bcns.

#include "LocalTrack.h"
#include "SessList.h"
#include "TrackCommandUi.h"

#include "Platform/mfc/CString.h"

#include <optional>
#include <string>

class CMainFrameCore;

// What the enable rules read.
struct TrackCommandState_S
{
    bool sessListDb = false;
    bool localTrackDb = false;
    bool hasSession = false;
    int raceType = 0;
    int mapId = 0;
    int deviceType = -1;
    bool closing = false;
    bool networkAvailable = false;
    // A local track named as the session's track exists and is a user track (mapId below 1).
    bool userTrackOfName = false;
};

// The enable rule of a track command id (true for any other id). Without the session list
// store the commands that leave their item alone stay enabled; they do nothing then.
bool isTrackCommandEnabled(int commandId, const TrackCommandState_S& state);
// The frame's state as the rule of commandId needs it (the track store is asked only for the
// lanes).
TrackCommandState_S trackCommandState(const CMainFrameCore& frame, int commandId);

class CFrameTrackCommands
{
public:
    CFrameTrackCommands(CMainFrameCore& frame, trackCommandUi_V& dialogs);

    void beaconImport();
    void beaconExport();
    void beaconExportToDevice();
    void pmjUserTracks();
    void deleteAllBeacons();
    void setRefCoordinate();
    void manageUserTracks();
    void setInnerOuterLanes();
    void deleteInnerOuterLanes();
    void recoverOfficialBeacon();

    // The session's local track and its gate file; false when no local track matches.
    bool findLocalTrack(const SessList_S& session, LocalTrack_S* track, CString* bcnsPath) const;
    // A gate file's whole content, and the track's type, centre and, for a user track, box from
    // its lines (unchanged when it has none); false when the file cannot be read.
    static bool gatesFromFile(const CString& path, LocalTrack_S* track, std::string* bytes);

private:
    // The MyBeacon .bcn of a track name: the first description (in path order) naming it, else
    // one under a fresh local-time stem, whose description's bytes *description gets (nothing is
    // written here). Empty when no stem is free.
    CString myBeaconTarget(const CString& trackName, std::optional<std::string>* description) const;
    CString dataFolder() const;
    int ask(int stringId) const;
    void broadcastLanesChanged() const;

    CMainFrameCore& m_frame;
    trackCommandUi_V& m_dialogs;
};
