#include "AccountWindows.h"

#include "BrowserServices.h"
#include "DlgDevOption.h"
#include "DlgLogin.h"
#include "DlgSessionSync.h"
#include "DlgUserDashboard.h"
#include "DlgWebBrowser.h"
#include "WebApiClient.h"
#include "WebServiceImpl.h"

void installAccountWindows(CWebServiceImpl& service)
{
    service.m_fnLoginDialog = [] { runLoginDialog(); };
    service.m_fnNewsDialog = [] { runNewsDialog(); };
    service.m_fnSessionSyncDialog = [] { runSessionSyncDialog(); };
    service.m_fnDevOptionDialog = [] { runDevOptionDialog(); };
    browserServices().runDashboard = [](int x, int y) {
        CDlgUserDashboard panel(nullptr, CWebApiClient::getInstance(), x, y, accountPictureFolder());
        panel.ShowModal();
    };
}
