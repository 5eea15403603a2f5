#pragma once
// What the frame's track and beacon commands ask of windows. The file choices are the main
// window's own (trackCommandUi_V); the dialogs and pages of later subsystems (the track and
// beacon editor, the lap chooser of the lap reports, the web service's user tracks) are
// functions those subsystems install in the program's TrackCommandServices_S: an empty one does
// nothing, and an empty chooser counts as Cancel. Tests put scripted ones in their own set.

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class frameDialogHost_V;

class trackCommandUi_V
{
public:
    virtual ~trackCommandUi_V() = default;
    // The open-file dialog of "Import track...": a .bcns, .bcn or .bin file. False on Cancel.
    virtual bool chooseTrackFileToImport(CString& path) = 0;
    // The save-file dialog of "Export track...": a .bcns, or for a roadbook a .bcn. False on
    // Cancel.
    virtual bool chooseTrackExportPath(bool roadbook, CString& path) = 0;
};

struct TrackCommandServices_S
{
    // The track and beacon editor: the reference coordinate dialog (true on OK), the beacon
    // page's reload, the chart panel's reload of the current session (without reset), the
    // user-track manager, the roadbook name dialog and the export of the current track's gates
    // to the attached lap timer (which tells the user itself). Each is handed the frame that
    // runs the command (its dialogs open over it).
    std::function<bool(frameDialogHost_V& frame)> inputRefCoordinate;
    std::function<void(frameDialogHost_V& frame)> refreshBeaconPage;
    std::function<void(frameDialogHost_V& frame)> reloadChartSession;
    std::function<void(frameDialogHost_V& frame)> manageUserTracks;
    std::function<void(frameDialogHost_V& frame, const SessList_S& session)> editRoadbookName;
    std::function<void(frameDialogHost_V& frame)> exportBeaconToDevice;
    // The web service's list of the user's tracks, modal; run only while logged in.
    std::function<void(frameDialogHost_V& frame)> runPmjUserTracks;
    // The lap chooser in its two-laps mode over the lap lines (all unticked): true and the
    // ticks in row order on OK.
    std::function<bool(frameDialogHost_V& frame, const std::vector<CString>& lines, std::vector<bool>& flags)>
        chooseLaneLaps;
    // Names a new user track (and creates it with its empty gate file) for the beacon page's
    // trace when gates are saved on a session without a track, in the track stores of
    // `dataFolder` (empty: the program's). False on Cancel; empty counts as a Cancel.
    std::function<bool(CString* name, const CString& dataFolder)> nameUserTrack;
};
