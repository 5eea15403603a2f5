#pragma once
// The WiFi device window's "Info" page: the connected logger's model, SSID and name, a new name
// for it, and how full its storage is. The rename runs on the page's worker.

#include "GuiServices.h"
#include "WifiPageWorker.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

#include <vector>

class CTcpSocketConnect;
class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

class CDlgWiFiDevInfo : public wxPanel
{
public:
    enum
    {
        IDC_MODEL = 1737,
        IDC_SSID = 1738,
        IDC_LINE = 1758,
        IDC_NAME_GROUP = 1733,
        IDC_CURRENT_LABEL = 1734,
        IDC_CURRENT_NAME = 1736,
        IDC_NEW_LABEL = 1735,
        IDC_NEW_NAME = 1411,
        IDC_RENAME = 1265,
        IDC_MEMORY_GROUP = 1739,
        IDC_MEMORY_LABEL = 1759,
        IDC_MEMORY_BAR = 1760,
    };

    CDlgWiFiDevInfo(wxWindow* parent, CTcpSocketConnect& client);
    ~CDlgWiFiDevInfo() override;

    // GUI thread. An empty list changes nothing; a firmware below the name gate (or a reply
    // without one) turns renaming off and leaves the storage line as it was.
    void setDeviceInfo(const std::vector<CString>& info);
    void setDeviceName(const CString& name);
    bool busy() const { return m_worker.busy(); }

    void OnBnClickedRename();

private:
    void renameDone(int result, const CString& name);
    void showMemory(int percent);

    CTcpSocketConnect& m_client;
    // The workers' results reach the page through it; dropped once the page has gone.
    CGuiAlive m_alive;
    CWifiPageWorker m_worker;
    wxStaticText* m_pModel = nullptr;
    wxStaticText* m_pSsid = nullptr;
    wxStaticText* m_pCurrentName = nullptr;
    wxTextCtrl* m_pNewName = nullptr;
    wxButton* m_pRename = nullptr;
    wxStaticText* m_pMemoryLabel = nullptr;
    wxGauge* m_pMemoryBar = nullptr;
};
