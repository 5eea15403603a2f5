/*
 * Connects the web client's window hooks and the session browser's user panel to real dialogs.
 * installAccountWindows only stores callbacks; a dialog is built when its callback runs and is
 * gone when the modal loop ends. The user panel and the developer window share the process's one
 * CWebApiClient. The developer window also reaches back into the frame that opened it, through
 * hooks that hold a reference to that frame.
 */
#include "AccountWindows.h"

#include "AppStartup.h"
#include "BrowserServices.h"
#include "DlgAdminLogin.h"
#include "DlgDevOption.h"
#include "DlgLogin.h"
#include "DlgSessionSync.h"
#include "DlgUserDashboard.h"
#include "DlgWebBrowser.h"
#include "FrameDialogHost.h"
#include "NewsPage.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "TrackDialogServices.h"
#include "WebAccountController.h"
#include "WebApiClient.h"
#include "WebServiceImpl.h"

namespace
{
// The news window for this user's location and display language, modal, without parent.
void runNewsDialog()
{
    // The address is put together at each opening, so a changed site address or display language
    // counts the next time the window is shown.
    const CString address = newsPageAddress(CRegistrySetting::g_GetWebSiteAddress(), userNewsLocation(),
                                            CRegistrySetting::g_GetDisplayLanguage(), kAppVersionText);
    CDlgWebBrowser dialog(nullptr, address);
    dialog.ShowModal();
}

// The developer window over the process's web client, modal and without parent. A downloaded
// session becomes the current one of the frame that opened the window.
void runDevOptionDialog(frameDialogHost_V& frame)
{
    CDlgDevOption::Hooks_S hooks;
    hooks.dataFolder = documentsDataFolder();
    hooks.adminLogin = [](wxWindow* owner, CString& userId, CString& token) {
        CDlgAdminLogin login(owner, CWebApiClient::getInstance(), userId, token);
        return login.ShowModal() == wxID_OK;
    };
    // Capturing the frame by reference works because ShowModal blocks below: the hooks die with
    // the dialog, before this function returns.
    hooks.sessionDownloaded = [&frame](int sessId) {
        if (!frame.sessListDb())
            return;
        // The list's current session is set before the frame is notified, so whoever reacts to the
        // notice finds the new session there.
        frame.sessListDb()->setCurSession(sessId);
        frame.notifySessionSelected();
    };
    hooks.exportGates = [&frame](const std::vector<Beacon_S>& gates) {
        return exportGatesToAttachedDevice(frame, true, gates);
    };
    CDlgDevOption dialog(nullptr, CWebApiClient::getInstance(), std::move(hooks));
    dialog.ShowModal();
}
} // namespace

void installAccountWindows(CWebServiceImpl& service, BrowserServices_S& browser)
{
    service.m_fnLoginDialog = [] { runLoginDialog(); };
    service.m_fnNewsDialog = [] { runNewsDialog(); };
    service.m_fnSessionSyncDialog = [] { runSessionSyncDialog(); };
    service.m_fnDevOptionDialog = [](frameDialogHost_V& frame) { runDevOptionDialog(frame); };
    browser.runDashboard = [](int x, int y) {
        CDlgUserDashboard panel(nullptr, CWebApiClient::getInstance(), x, y, accountPictureFolder());
        panel.ShowModal();
    };
}
