/*
 * Drives the logger window: it lists nearby logger networks, joins one, opens the TCP link and
 * hands what was read to four tab pages. Two workers do the slow calls, m_scan for the list and
 * m_link for joining and reading, and each posts its answer through m_alive to a method on the GUI
 * thread that calls finish() before anything else. A connection runs onListClick, connectRow,
 * joinDone, startLink, linkDone, applySnapshot. The pages share m_client with the window, so
 * connectRow refuses while a page or m_link is busy. The SSID strings decide what each row shows
 * and whether it offers Connect.
 */
#include "DlgWiFiConnect.h"

#include "DevClock.h"
#include "DlgWiFiDevInfo.h"
#include "DlgWiFiFirmware.h"
#include "DlgWiFiPassword.h"
#include "DlgWiFiSession.h"
#include "DlgWiFiTrack.h"
#include "GuiServices.h"
#include "TcpSocketConnect.h"
#include "WiFiListCtrl.h"
#include "WifiDeviceSnapshot.h"
#include "WifiPageWork.h"
#include "WxText.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace
{
constexpr int kConnectCommand = 1057;
// What to check before choosing "Connect" again after a failed one.
constexpr int kStrConnectAdvice = 2671;
// The status of a logger's row once it stopped answering.
constexpr int kStrNoAnswer = 2674;

// The rescan picture: a ring of dots.
wxBitmap rescanIcon()
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(60, 60, 60)));
    // Eight points about 6 pixels from the centre (8, 8): {8, 2} lies 6 above it, {12, 4} lies 4
    // across and 4 up.
    const wxPoint dots[] = {{8, 2}, {12, 4}, {14, 8}, {12, 12}, {8, 14}, {4, 12}, {2, 8}, {4, 4}};
    for (const wxPoint& dot : dots)
        dc.DrawCircle(dot, 1);
    // A bitmap still selected into a memory DC must not be used elsewhere, so it is released
    // before it is returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Shows string id in a message; a nonzero nextId adds a second string after a blank line, and 0
// means there is none.
void tell(int id, int nextId = 0)
{
    CString text;
    loadLangString(id, text);
    if (nextId)
    {
        CString next;
        loadLangString(nextId, next);
        text += L"\n\n" + next;
    }
    guiServices().messageBox(text, kGuiMessageInformation);
}
} // namespace

CDlgWiFiConnect::CDlgWiFiConnect(wxWindow* parent, CWlanManager& wlan, CTcpSocketConnect& client,
                                 wifiSessionImport_V* importer, const CString& bcnsFolder)
    : wxDialog(parent, wxID_ANY, "Lapmira Wi-Fi", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_wlan(wlan), m_client(client), m_pImporter(importer), m_rescanTimer(this, WIFI_RESCAN_TIMER)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(this, IDC_TITLE, langText(1059)), 1, wxALIGN_CENTER_VERTICAL);
    m_pRescan = new wxStaticBitmap(this, IDC_RESCAN, rescanIcon());
    m_pRescan->SetCursor(wxCursor(wxCURSOR_HAND));
    head->Add(m_pRescan, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(head, 0, wxEXPAND | wxALL, 4);
    m_pList = new CWiFiListCtrl(this, IDC_DEVICE_LIST, wxDefaultPosition, FromDIP(wxSize(240, 360)),
                                wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    left->Add(m_pList, 1, wxEXPAND | wxALL, 4);
    top->Add(left, 0, wxEXPAND);

    m_pTabs = new wxNotebook(this, IDC_TABS);
    m_pSession = new CDlgWiFiSession(m_pTabs, m_client, m_pImporter);
    m_pTrack = new CDlgWiFiTrack(m_pTabs, m_client, bcnsFolder);
    m_pFirmware = new CDlgWiFiFirmware(m_pTabs, m_client);
    m_pInfo = new CDlgWiFiDevInfo(m_pTabs, m_client);
    m_pTabs->AddPage(m_pSession, langText(1060), true);
    m_pTabs->AddPage(m_pTrack, langText(1061));
    m_pTabs->AddPage(m_pFirmware, langText(1062));
    m_pTabs->AddPage(m_pInfo, langText(246));
    // The pages wait for a device.
    m_pTabs->Disable();
    top->Add(m_pTabs, 1, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);

    m_pRescan->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { rescanDevices(true); });
    // The list passes the clicks on its rows to itself: bound once, one click asks once.
    m_pList->Bind(wxEVT_LEFT_UP, &CDlgWiFiConnect::onListClick, this);
    // The id must match the one m_rescanTimer was constructed with, or its ticks would not get
    // here.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onRescanTick(); }, WIFI_RESCAN_TIMER);
    Bind(EVT_WIFI_PAGE_WORK, [this](wxCommandEvent&) { followPages(); });

    // The first scan starts at once, so the list need not wait 2.5 seconds for the first tick;
    // false keeps an empty result quiet.
    rescanDevices(false);
    if (!m_rescanTimer.Start(kRescanMs))
        wxMessageBox("Error: SetTimer WIFI_RESCAN_TIMER ... [fail]", "Lapmira", wxOK);
}

CDlgWiFiConnect::~CDlgWiFiConnect()
{
    // Stopping the timer comes first, so no tick starts another scan while the workers are being
    // joined.
    m_rescanTimer.Stop();
    m_alive.end();
    // No worker outlives the pages or the link: the window's own, then the pages' (their
    // destructors join them).
    m_scan.join();
    // If the answer never reached joinDone or linkDone, their wxEndBusyCursor did not run; the
    // begin and end calls must pair, so it is made up for here.
    m_link.join();
    if (m_link.busy())
        wxEndBusyCursor();
    // Done here rather than left to the base class, so that the pages' workers have ended before
    // the socket they use is closed below.
    DestroyChildren();
    if (m_strJoinedSsid.Find(CWlanManager::kDevicePrefix) == 0)
    {
        m_client.socketDisconnect();
        m_wlan.disconnect();
    }
}

bool CDlgWiFiConnect::pagesBusy() const
{
    return m_pSession->busy() || m_pTrack->busy() || m_pFirmware->busy() || m_pInfo->busy();
}

// Works out the busy state afresh, so the same call serves the start and the end of a transfer. A
// busy m_link also ends it early: connectRow closes the socket itself, and that must not be taken
// for a logger gone silent.
void CDlgWiFiConnect::followPages()
{
    const bool busy = pagesBusy();
    Enable(!busy);
    // A transfer that met a silent logger dropped the link: its row says so, and the pages wait
    // for the next Connect instead of offering what would only fail again.
    if (busy || m_strConnectedSsid.IsEmpty() || m_link.busy() || m_client.isConnected())
        return;
    // Moving the SSID from connected to silent makes offersConnect accept this row again and gives
    // it the no-answer status.
    m_strSilentSsid = m_strConnectedSsid;
    m_strConnectedSsid.Empty();
    m_pTabs->Disable();
    refreshDeviceList();
}

void CDlgWiFiConnect::onRescanTick()
{
    if (pagesBusy())
    {
        Disable();
        return;
    }
    Enable();
    // A join holds the wireless service for its whole poll time: no scan waits for it here.
    if (!m_link.busy() && !m_scan.busy())
        rescanDevices(false);
}

void CDlgWiFiConnect::rescanDevices(bool tellNone)
{
    // The request is only ever added here, so a quiet timer scan cannot cancel a user's wish to be
    // told; scanDone clears it.
    m_bTellNone = m_bTellNone || tellNone;
    // Both closures share this vector: the worker fills it, then scanDone takes its contents on
    // the GUI thread. m_networks itself is thus touched on the GUI thread alone.
    auto found = std::make_shared<std::vector<DeviceNetwork_S>>();
    CWlanManager& wlan = m_wlan;
    m_scan.start("CDlgWiFiConnect::rescanDevices", [&wlan, found] { return wlan.scanNetworks(*found); },
                 m_alive.post().deliver<int>([this, found](int) { scanDone(std::move(*found)); }));
}

void CDlgWiFiConnect::scanDone(std::vector<DeviceNetwork_S> networks)
{
    m_scan.finish();
    m_networks = std::move(networks);
    refreshDeviceList();
    // Copied and cleared before the message, so another scan answered while it is showing does not
    // repeat it.
    const bool tellNone = m_bTellNone;
    m_bTellNone = false;
    if (tellNone && m_networks.empty())
        tell(1077);
}

// Rebuilds the list from m_networks in order, so a row number is also an index into that vector;
// offersConnect and connectRow depend on this.
void CDlgWiFiConnect::refreshDeviceList()
{
    m_pList->DeleteAllItems();
    m_pList->DeleteAllColumns();
    m_pList->AppendColumn("SSID", wxLIST_FORMAT_LEFT);
    m_pList->AppendColumn("STATUS", wxLIST_FORMAT_RIGHT);
    for (const DeviceNetwork_S& network : m_networks)
    {
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxText(network.ssid));
        wxString status;
        if (network.ssid == m_strConnectedSsid)
            status = langText(1058);
        else if (network.ssid == m_strSilentSsid)
            status = langText(kStrNoAnswer);
        m_pList->SetItem(row, 1, status);
    }
    m_pList->SetColumnWidth(0, FromDIP(150));
    m_pList->SetColumnWidth(1, FromDIP(80));
    m_pList->Refresh();
}

bool CDlgWiFiConnect::offersConnect(int row)
{
    if (m_networks.empty())
    {
        rescanDevices(true);
        return false;
    }
    // HitTest gives -1 when the click is on no row. With three networks, rows 0 to 2 pass, while
    // -1 and 3 are turned down.
    if (row < 0 || static_cast<size_t>(row) >= m_networks.size())
        return false;
    return m_networks[static_cast<size_t>(row)].ssid != m_strConnectedSsid;
}

void CDlgWiFiConnect::onListClick(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    // Taken from the screen position because a mouse event's own coordinates are relative to the
    // window that raised it, which need not be the list.
    const wxPoint at = m_pList->ScreenToClient(wxGetMousePosition());
    const long row = m_pList->HitTest(at, flags);
    if (!offersConnect(static_cast<int>(row)))
        return;
    wxMenu menu;
    menu.Append(kConnectCommand, langText(1057));
    if (m_pList->GetPopupMenuSelectionFromUser(menu) == kConnectCommand)
        connectRow(static_cast<int>(row));
}

bool CDlgWiFiConnect::connectRow(int row)
{
    // One user of the link at a time: nothing reconnects under a running transfer or reading.
    if (pagesBusy() || m_link.busy() || row < 0 || static_cast<size_t>(row) >= m_networks.size())
        return false;
    // A copy, because a scan may replace m_networks while the worker is still joining.
    const CString ssid = m_networks[static_cast<size_t>(row)].ssid;
    if (m_client.isConnected())
        m_client.socketDisconnect();
    // Ended by joinDone, or by the destructor if the window closes first.
    wxBeginBusyCursor();
    return m_link.start(
        "CDlgWiFiConnect::connectWithSavedProfile", [this, ssid] { return m_wlan.connectWithSavedProfile(ssid); },
        m_alive.post().deliver<int>([this, ssid](int joined) { joinDone(joined, ssid); }));
}

// Second step of a connection. A result of 1 means the saved profile joined the network, so
// startLink only has to open the link; otherwise the user types a pass phrase and startLink joins
// with it. Cancelling starts nothing more.
void CDlgWiFiConnect::joinDone(int joined, const CString& ssid)
{
    // Needed before startLink, which uses the same worker for the next step.
    m_link.finish();
    wxEndBusyCursor();
    if (joined == 1)
    {
        startLink(ssid, CString(), false);
        return;
    }
    CString passPhrase;
    m_bPasswordOpen = true;
    CDlgWiFiPassword password(this, ssid, passPhrase);
    const int answer = password.ShowModal();
    m_bPasswordOpen = false;
    if (answer != wxID_OK)
        return;
    startLink(ssid, passPhrase, true);
}

void CDlgWiFiConnect::startLink(const CString& ssid, const CString& passPhrase, bool join)
{
    wxBeginBusyCursor();
    m_link.start(
        "thread_retrieve_device_info",
        [this, ssid, passPhrase, join] {
            // With join false the network is already joined, so connect is skipped and the empty
            // pass phrase is not used. A refused join and a failed reading both return 0 and get
            // the same advice in linkDone.
            if (join && m_wlan.connect(ssid, passPhrase) != 1)
                return 0;
            m_client.clock().sleepMs(kJoinSettleMs);
            return retrieveWifiDevice(m_client, m_snapshot) ? 1 : 0;
        },
        m_alive.post().deliver<int>([this, ssid](int connected) { linkDone(connected, ssid); }));
}

void CDlgWiFiConnect::linkDone(int connected, const CString& ssid)
{
    m_link.finish();
    wxEndBusyCursor();
    if (connected != 1)
    {
        tell(1064, kStrConnectAdvice);
        return;
    }
    // Set before refreshDeviceList, which compares each row with these strings. The tabs are
    // enabled last, once the pages hold the new device's data.
    m_strConnectedSsid = ssid;
    m_strJoinedSsid = ssid;
    m_strSilentSsid.Empty();
    refreshDeviceList();
    applySnapshot();
    m_pTabs->Enable();
}

void CDlgWiFiConnect::applySnapshot()
{
    const WifiDeviceSnapshot_S& device = m_snapshot;
    m_pSession->setDeviceInfo(device.info);
    m_pTrack->setDeviceInfo(device.info);
    m_pFirmware->setDeviceInfo(device.info);
    m_pInfo->setDeviceInfo(device.info);
    m_pSession->setDeviceName(device.name);
    m_pInfo->setDeviceName(device.name);
    // Names and summaries are gathered under the same kind index, 0 or 1, so the page gets both
    // lists in a single call.
    WifiSessionLists_S lists;
    for (int kind : {0, 1})
    {
        lists.names[kind] = device.names[kind];
        lists.summaries[kind] = device.summaries[kind];
    }
    m_pSession->setSessionLists(lists);
}
