#include "WifiPageWork.h"

#include "LangString.h"
#include "TcpSocketConnect.h"

#include <wx/window.h>

wxDEFINE_EVENT(EVT_WIFI_PAGE_WORK, wxCommandEvent);

namespace
{
// "The logger no longer answers: ... choose "Connect" again."
constexpr int kStrReconnectToLogger = 2672;
// "Try again; if it fails again, ..."
constexpr int kStrTryTransferAgain = 2673;
} // namespace

void tellWifiPageWork(wxWindow& page)
{
    wxCommandEvent event(EVT_WIFI_PAGE_WORK, page.GetId());
    event.SetEventObject(&page);
    page.ProcessWindowEvent(event);
}

CString wifiFailureText(const CString& cause, const CTcpSocketConnect& client)
{
    CString next;
    loadLangString(client.isConnected() ? kStrTryTransferAgain : kStrReconnectToLogger, next);
    return cause + L"\n\n" + next;
}
