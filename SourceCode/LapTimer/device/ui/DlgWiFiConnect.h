#pragma once
// The WiFi device window: the loggers' access points nearby on the left, the connected device's
// pages on the right (sessions, tracks, firmware, information). Connect joins the device's
// network (saved connection, else a typed pass phrase), opens the TCP link and reads what the
// pages show. Joining, connecting and reading run on the window's worker; the pages are filled
// on the GUI thread. While a page transfers, the whole window is disabled; it comes back when the
// page's transfer ends (the page tells it), and a logger the transfer found silent is shown as
// no longer answering.

#include "GuiServices.h"
#include "WifiDeviceSnapshot.h"
#include "WifiPageWorker.h"
#include "WlanManager.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <vector>

class CDlgWiFiDevInfo;
class CDlgWiFiFirmware;
class CDlgWiFiSession;
class CDlgWiFiTrack;
class CTcpSocketConnect;
class CWiFiListCtrl;
class wxNotebook;
class wxStaticBitmap;
class wifiSessionImport_V;

class CDlgWiFiConnect : public wxDialog
{
public:
    enum
    {
        IDC_DEVICE_LIST = 1727,
        IDC_TABS = 1728,
        IDC_TITLE = 1729,
        IDC_RESCAN = 1730,
        WIFI_RESCAN_TIMER = 666,
    };
    static constexpr int kRescanMs = 2500;
    // The device's pause after the join before it takes a TCP connection.
    static constexpr int kJoinSettleMs = 1000;

    // bcnsFolder: the user tracks' gate files (the data folder's maps/bcns).
    CDlgWiFiConnect(wxWindow* parent, CWlanManager& wlan, CTcpSocketConnect& client,
                    wifiSessionImport_V* importer, const CString& bcnsFolder);
    ~CDlgWiFiConnect() override;

    // Scans on the scan worker (the wireless service may take seconds to answer) and refreshes
    // the list when the answer is back on the GUI thread; `tellNone`: string 1077 when nothing
    // was found. While a scan runs, its answer serves this call too.
    void rescanDevices(bool tellNone);
    void refreshDeviceList();
    // A click on the list: a rescan on an empty list, else whether row offers "Connect".
    bool offersConnect(int row);
    // "Connect" chosen on row: ends the old link, joins (asking for the pass phrase when the
    // saved connection fails) and connects on the worker. False when refused (a transfer runs).
    bool connectRow(int row);
    // The rescan timer's tick: disabled while a page is busy, else enabled and rescanned.
    void onRescanTick();
    // A page's transfer began or ended: disabled while any page is busy, else enabled; a link
    // the transfer lost ends the connection.
    void followPages();

    bool linkBusy() const { return m_link.busy(); }
    bool scanBusy() const { return m_scan.busy(); }
    bool pagesBusy() const;
    const CString& connectedSsid() const { return m_strConnectedSsid; }
    CWiFiListCtrl* deviceList() const { return m_pList; }
    wxNotebook* tabs() const { return m_pTabs; }
    CDlgWiFiSession* sessionPage() const { return m_pSession; }
    CDlgWiFiTrack* trackPage() const { return m_pTrack; }
    CDlgWiFiFirmware* firmwarePage() const { return m_pFirmware; }
    CDlgWiFiDevInfo* infoPage() const { return m_pInfo; }

private:
    void onListClick(wxMouseEvent& event);
    void scanDone(std::vector<DeviceNetwork_S> networks);
    void joinDone(int joined, const CString& ssid);
    void startLink(const CString& ssid, const CString& passPhrase, bool join);
    void linkDone(int connected, const CString& ssid);
    void applySnapshot();

    CWlanManager& m_wlan;
    CTcpSocketConnect& m_client;
    wifiSessionImport_V* m_pImporter;
    CWifiPageWorker m_link;
    CWifiPageWorker m_scan;
    bool m_bTellNone = false;
    // Answers posted to the GUI thread find the window through this; it goes with the window.
    CGuiAlive m_alive;
    wxTimer m_rescanTimer;
    std::vector<DeviceNetwork_S> m_networks;
    CString m_strConnectedSsid;
    // The network the window joined for a connected device: left when the window closes, even
    // after the device stopped answering.
    CString m_strJoinedSsid;
    // The device whose link a transfer lost, until a Connect succeeds.
    CString m_strSilentSsid;
    bool m_bPasswordOpen = false;
    // Written by the worker before it delivers; read after the join.
    WifiDeviceSnapshot_S m_snapshot;

    CWiFiListCtrl* m_pList = nullptr;
    wxNotebook* m_pTabs = nullptr;
    wxStaticBitmap* m_pRescan = nullptr;
    CDlgWiFiSession* m_pSession = nullptr;
    CDlgWiFiTrack* m_pTrack = nullptr;
    CDlgWiFiFirmware* m_pFirmware = nullptr;
    CDlgWiFiDevInfo* m_pInfo = nullptr;
};
