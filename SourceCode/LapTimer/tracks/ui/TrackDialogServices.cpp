/*
 * Fills the hooks through which other code opens the track dialogs. Installing only stores
 * callbacks; frame, data folder and session store are fetched each time one runs.
 */
#include "TrackDialogServices.h"

#include "AddMarkName.h"
#include "BrowserServices.h"
#include "DlgManageTrackMap.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "MainFrame.h"
#include "RacingTraceCore.h"
#include "SessListDb.h"
#include "TrackCommandUi.h"
#include "hxlLib.h"

#include <wx/app.h>

namespace
{
// Null without an application, with a top window of another type, or once the frame is being
// deleted. Callers must allow for that: dataFolder() falls back to the library's folder and the
// refresh after a track change is skipped.
CMainFrame* mainFrame()
{
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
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

void installTrackDialogServices()
{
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
        // Any other session is worked on in a local copy. The id comparison tells whether the
        // query filled it, so the selector does not run on a record that was not found.
        SessList_S session;
        store->querySessionById(sessId, &session);
        return session.id == sessId && runTrackSelector(&session, forced, dataFolder());
    };
    browser.askMarkName = [](int raceType, CString& name) { return askMarkName(raceType, name); };

    // Static because its address is handed over and must stay valid after this function returns.
    static CDialogTrackNamer namer;
    setUserTrackNamer(&namer);
}
