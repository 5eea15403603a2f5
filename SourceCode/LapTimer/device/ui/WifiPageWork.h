#pragma once
// What a page of the WiFi device window tells the window about its transfers, and how a failed
// transfer ends its message. The window greys itself while any page works and comes back as
// soon as the last one ends, not at its next rescan; a transfer that found the logger silent
// has dropped the link, and the window then shows the logger as gone.

#include "Platform/mfc/CString.h"

#include <wx/event.h>

class CTcpSocketConnect;
class wxWindow;

// A command event, so it rises from the page through the notebook to the window.
wxDECLARE_EVENT(EVT_WIFI_PAGE_WORK, wxCommandEvent);

// On the GUI thread, right after the page's transfer began or its result was taken (the busy
// flag already changed), before the page says anything about it.
void tellWifiPageWork(wxWindow& page);

// A failed transfer's cause followed by what the user can do next: connect again when the link
// to the logger has gone, else try once more.
CString wifiFailureText(const CString& cause, const CTcpSocketConnect& client);
