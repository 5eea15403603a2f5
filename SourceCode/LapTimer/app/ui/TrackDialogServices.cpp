#include "TrackDialogServices.h"

#include "AddMarkName.h"
#include "BeaconDeviceExport.h"
#include "BeaconLines.h"
#include "BrowserServices.h"
#include "DlgInputRefCoordinate.h"
#include "DlgManageTrackMap.h"
#include "DlgPmjUserTrack.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "FrameDialogHost.h"
#include "FrameServices.h"
#include "RacingTraceCore.h"
#include "SessListDb.h"
#include "TrackCommandUi.h"
#include "hxlLib.h"

#include <wx/app.h>

#include <algorithm>

namespace
{
// The data folder handed down by whoever opens a dialog the frame does not open itself (the
// session browser's, the trace window's); empty: the program's.
CString dataFolderOr(const CString& handed)
{
    return handed.IsEmpty() ? getHxlLib().getDataFolder() : handed;
}

} // namespace

CString exportGatesToAttachedDevice(frameDialogHost_V& frame, bool showMessage, std::vector<Beacon_S> gates)
{
    // The current track's gates as the frame shows them: the analysis's set may hold another
    // session's after a batch.
    if (gates.empty())
        gates = beaconsFromLines(frame.trackBeaconLines());
    // One copy of what 308 last said, taken now.
    const DeviceFields_S fields = frame.attachedDevice();
    const SessList_S* current = frame.sessListDb() ? frame.sessListDb()->getCurSession() : nullptr;
    const bool roadbook = current && current->raceType == 6;
    return exportBeaconsToDevice(DeviceTarget_S{fields.type, fields.drive}, roadbook, showMessage, gates);
}

void installTrackDialogServices(ProgramServices_S& program)
{
    TrackCommandServices_S& tracks = program.trackCommands;
    tracks.exportBeaconToDevice = [](frameDialogHost_V& frame) {
        exportGatesToAttachedDevice(frame, true, {});
    };
    tracks.runPmjUserTracks = [](frameDialogHost_V& frame) {
        runPmjUserTracks(frame.dialogParent(), frame.dataFolder(),
                         [&frame](const std::vector<Beacon_S>& gates) {
                             return exportGatesToAttachedDevice(frame, false, gates);
                         });
    };
    tracks.inputRefCoordinate = [](frameDialogHost_V& frame) {
        return runInputRefCoordinate(frame.dialogParent());
    };
    tracks.refreshBeaconPage = [](frameDialogHost_V& frame) { frame.refreshBeaconPage(); };
    tracks.reloadChartSession = [](frameDialogHost_V& frame) { frame.reloadChartSession(); };
    tracks.manageUserTracks = [](frameDialogHost_V& frame) {
        runUserTrackManager(frame.dataFolder(),
                            [&frame](int sessId) { frame.reCalculateAndRefresh(sessId); });
    };

    BrowserServices_S& browser = program.browser;
    browser.selectTrack = [](browserFrame_V& frame, int sessId, bool forced) {
        CSessListDb* store = CSessListDb::getInstance();
        if (!store)
            return false;
        const CString folder = dataFolderOr(frame.dataFolder());
        // The current session is chosen for in place, so its record shows the new track at once.
        SessList_S* current = store->getCurSession();
        if (current && current->id == sessId)
            return runTrackSelector(current, forced, folder);
        SessList_S session;
        store->querySessionById(sessId, &session);
        return session.id == sessId && runTrackSelector(&session, forced, folder);
    };
    browser.askMarkName = [](int raceType, CString& name) { return askMarkName(raceType, name); };
    // The beacon page's trace names the track of a session that has none when gates are saved on it.
    tracks.nameUserTrack = [](CString* name, const CString& dataFolder) {
        return runUserTrackNameDialog(name, true, dataFolderOr(dataFolder),
                                      wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    };
}
