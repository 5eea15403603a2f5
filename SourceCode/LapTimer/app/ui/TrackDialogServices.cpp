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
// The data folder a frame takes when it is made, for the dialogs that the frame does not open
// itself (the session browser's, the trace window's).
CString dataFolder()
{
    const CString& chosen = frameServices().dataFolder;
    return chosen.IsEmpty() ? getHxlLib().getDataFolder() : chosen;
}

// The trace window names the track of a session that has none when gates are saved on it.
class CDialogTrackNamer : public userTrackNamer_V
{
public:
    bool askUserTrackName(CString* name) override
    {
        return runUserTrackNameDialog(name, true, dataFolder(),
                                      wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    }
};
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

void installTrackDialogServices()
{
    trackCommandServices().exportBeaconToDevice = [](frameDialogHost_V& frame) {
        exportGatesToAttachedDevice(frame, true, {});
    };
    trackCommandServices().runPmjUserTracks = [](frameDialogHost_V& frame) {
        runPmjUserTracks(frame.dialogParent(), frame.dataFolder(),
                         [&frame](const std::vector<Beacon_S>& gates) {
                             return exportGatesToAttachedDevice(frame, false, gates);
                         });
    };
    trackCommandServices().inputRefCoordinate = [](frameDialogHost_V& frame) {
        return runInputRefCoordinate(frame.dialogParent());
    };
    trackCommandServices().refreshBeaconPage = [](frameDialogHost_V& frame) { frame.refreshBeaconPage(); };
    trackCommandServices().reloadChartSession = [](frameDialogHost_V& frame) { frame.reloadChartSession(); };
    trackCommandServices().manageUserTracks = [](frameDialogHost_V& frame) {
        runUserTrackManager(frame.dataFolder(),
                            [&frame](int sessId) { frame.reCalculateAndRefresh(sessId); });
    };

    BrowserServices_S& browser = browserServices();
    browser.selectTrack = [](int sessId, bool forced) {
        CSessListDb* store = CSessListDb::getInstance();
        if (!store)
            return false;
        // The current session is chosen for in place, so its record shows the new track at once.
        SessList_S* current = store->getCurSession();
        if (current && current->id == sessId)
            return runTrackSelector(current, forced, dataFolder());
        SessList_S session;
        store->querySessionById(sessId, &session);
        return session.id == sessId && runTrackSelector(&session, forced, dataFolder());
    };
    browser.askMarkName = [](int raceType, CString& name) { return askMarkName(raceType, name); };

    static CDialogTrackNamer namer;
    setUserTrackNamer(&namer);
}
