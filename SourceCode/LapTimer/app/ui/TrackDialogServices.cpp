#include "TrackDialogServices.h"

#include "AddMarkName.h"
#include "BeaconDeviceExport.h"
#include "BeaconLines.h"
#include "BrowserServices.h"
#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgInputRefCoordinate.h"
#include "DlgManageTrackMap.h"
#include "DlgPmjUserTrack.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "LapMainPage.h"
#include "MainFrame.h"
#include "RacingTraceCore.h"
#include "SessListDb.h"
#include "TrackCommandUi.h"
#include "hxlLib.h"

#include <wx/app.h>

#include <algorithm>

namespace
{
CMainFrame* mainFrame()
{
    CMainFrame* frame = runningMainFrame();
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

CString dataFolder()
{
    CMainFrame* frame = mainFrame();
    return frame ? frame->dataFolder() : getHxlLib().getDataFolder();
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

CString exportGatesToAttachedDevice(bool showMessage, std::vector<Beacon_S> gates)
{
    CMainFrame* frame = mainFrame();
    if (!frame)
        return CString();
    // The current track's gates as the frame shows them: the analysis's set may hold another
    // session's after a batch.
    if (gates.empty())
        gates = beaconsFromLines(frame->trackBeaconLines());
    // One copy of what 308 last said, taken now.
    const CDeviceImportController::DeviceFields_S fields = frame->deviceImport().deviceFields();
    const SessList_S* current = frame->sessListDb() ? frame->sessListDb()->getCurSession() : nullptr;
    const bool roadbook = current && current->raceType == 6;
    return exportBeaconsToDevice(DeviceTarget_S{fields.type, fields.drive}, roadbook, showMessage, gates);
}

void installTrackDialogServices()
{
    trackCommandServices().exportBeaconToDevice = [] { exportGatesToAttachedDevice(true, {}); };
    trackCommandServices().runPmjUserTracks = [] {
        runPmjUserTracks(
            wxTheApp ? wxTheApp->GetTopWindow() : nullptr, dataFolder(),
            [](const std::vector<Beacon_S>& gates) { return exportGatesToAttachedDevice(false, gates); });
    };
    trackCommandServices().inputRefCoordinate = [] {
        return runInputRefCoordinate(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    };
    trackCommandServices().refreshBeaconPage = [] {
        CMainFrame* frame = mainFrame();
        if (!frame)
            return;
        if (auto* page = dynamic_cast<CDlgBeacon*>(frame->lapMainPage().page(kPageBeacon)))
            page->refreshContent();
    };
    trackCommandServices().reloadChartSession = [] {
        CMainFrame* frame = mainFrame();
        if (!frame)
            return;
        if (auto* charts = dynamic_cast<CDlgCurveGraph*>(frame->lapMainPage().page(kPageCharts)))
            charts->loadSession(false);
    };
    trackCommandServices().manageUserTracks = [] {
        runUserTrackManager(dataFolder(), [](int sessId) {
            if (CMainFrame* frame = mainFrame())
                frame->reCalculateAndRefresh(sessId);
        });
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
