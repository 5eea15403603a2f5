/*
 * Fills the callbacks through which other code opens the account windows; the client instance is
 * fetched when a window opens, not when the callbacks are installed.
 */
#include "AccountWindows.h"

#include "BrowserServices.h"
#include "DlgLogin.h"
#include "DlgUserDashboard.h"
#include "DlgWebBrowser.h"
#include "WebApiClient.h"
#include "WebServiceImpl.h"

void installAccountWindows(CWebServiceImpl& service)
{
    service.m_fnLoginDialog = [] { runLoginDialog(); };
    service.m_fnNewsDialog = [] { runNewsDialog(); };
    browserServices().runDashboard = [](int x, int y) {
        CDlgUserDashboard panel(nullptr, CWebApiClient::getInstance(), x, y, accountPictureFolder());
        panel.ShowModal();
    };
}
