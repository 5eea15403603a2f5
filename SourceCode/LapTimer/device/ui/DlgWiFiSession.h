#pragma once
// The WiFi device window's "Session" page: the sessions the logger holds for one race kind, the
// device's last session at the top. Download fetches the ticked ones on the page's worker into
// the transient folder of the workspace while the shared progress bar follows; the import
// chooser then picks what the frame imports, and the folder goes.

#include "GuiServices.h"
#include "WifiPageWorker.h"
#include "WifiSessionDownload.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <vector>

class CTcpSocketConnect;
class wxButton;
class wxListCtrl;
class wxRadioButton;

// The frame's import of the downloaded logs (three parallel lists, as the chooser leaves them).
class wifiSessionImport_V
{
public:
    virtual ~wifiSessionImport_V() = default;
    virtual void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                              const std::vector<CString>* drivers, const std::vector<CString>* descs) = 0;
};

// Names and summaries by race kind: 0 drag, 1 circuit, 2 data log.
struct WifiSessionLists_S
{
    std::vector<CString> names[3];
    std::vector<CString> summaries[3];
};

class CDlgWiFiSession : public wxPanel
{
public:
    enum
    {
        IDC_CIRCUIT = 1755,
        IDC_DRAG = 1375,
        IDC_DATA_LOG = 1756,
        IDC_DOWNLOAD = 1265,
        IDC_LIST = 1757,
        WIFI_DOWNLOAD_SESS_TIMER = 333,
    };
    static constexpr int kTimerMs = 800;

    // importer: the frame's import (null: nothing is imported and the files go).
    CDlgWiFiSession(wxWindow* parent, CTcpSocketConnect& client, wifiSessionImport_V* importer);
    ~CDlgWiFiSession() override;

    void setDeviceInfo(const std::vector<CString>& info);
    void setDeviceName(const CString& name);
    // Replaces every list, shows the circuit sessions and enables the page.
    void setSessionLists(const WifiSessionLists_S& lists);
    void refreshSessionList();
    void OnBnClickedDownload();

    bool busy() const { return m_worker.busy(); }
    bool chooserOpen() const { return m_bChooserOpen.load(); }
    wxListCtrl* list() const { return m_pList; }

private:
    // The race kind of the checked radio, -1 when none is.
    int checkedKind() const;
    void enableAllControls(bool enable);
    void onTimer();
    void showProgress();
    void downloadDone(int ok);
    void importDownloadedSessions();

    CTcpSocketConnect& m_client;
    wifiSessionImport_V* m_pImporter;
    // The workers' results reach the page through it; dropped once the page has gone.
    CGuiAlive m_alive;
    CWifiPageWorker m_worker;
    CWifiSessionDownload m_download;
    wxTimer m_timer;
    std::atomic<bool> m_bChooserOpen{false};

    WifiSessionLists_S m_lists;
    CString m_strFirmware;
    int m_nModel = -1;
    CString m_strDeviceName;
    int m_nRaceKind = 1;
    std::vector<CString> m_chosenNames;
    std::vector<CString> m_chosenTexts;
    CString m_strFolder;

    wxRadioButton* m_pCircuit = nullptr;
    wxRadioButton* m_pDrag = nullptr;
    wxRadioButton* m_pDataLog = nullptr;
    wxButton* m_pDownload = nullptr;
    wxListCtrl* m_pList = nullptr;
};
