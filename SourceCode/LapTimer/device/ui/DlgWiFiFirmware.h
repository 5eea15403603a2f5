#pragma once
// The WiFi device window's "Firmware" page: the connected logger's application, boot-loader and
// font versions beside the newest the program knows (table WiFiModelVer), Update for the newer
// parts, and the assisted-GPS upload with the validity the device reports. Uploads run on the
// page's worker; the result comes back to the GUI thread.

#include "WifiPageRules.h"
#include "GuiServices.h"
#include "WifiPageWorker.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

#include <vector>

class CTcpSocketConnect;
class wxButton;
class wxStaticText;

class CDlgWiFiFirmware : public wxPanel
{
public:
    enum
    {
        IDC_MODEL = 1735,
        IDC_SSID = 1736,
        IDC_AP_LABEL = 1738,
        IDC_BL_LABEL = 1739,
        IDC_FONT_LABEL = 1740,
        IDC_AP_DEVICE = 1744,
        IDC_AP_ARROW = 1750,
        IDC_AP_NEWEST = 1745,
        IDC_BL_DEVICE = 1746,
        IDC_BL_ARROW = 1751,
        IDC_BL_NEWEST = 1747,
        IDC_FONT_DEVICE = 1748,
        IDC_FONT_ARROW = 1752,
        IDC_FONT_NEWEST = 1749,
        IDC_UPDATE = 1265,
        IDC_AGPS_LABEL = 1742,
        IDC_AGPS_VALID = 1743,
        IDC_AGPS_UPDATE = 6176,
    };
    // The device's time to take new assisted-GPS data before it reports the new validity.
    static constexpr int kAgpsSettleMs = 5000;

    // client: the WiFi link the uploads use (not owned; outlives the page).
    CDlgWiFiFirmware(wxWindow* parent, CTcpSocketConnect& client);
    ~CDlgWiFiFirmware() override;

    // The device-information strings (GUI thread); an empty list changes nothing.
    void setDeviceInfo(const std::vector<CString>& info);
    void setServerVersions(const WiFiModelVer_S* newest);
    bool busy() const { return m_worker.busy(); }
    const WifiFirmwareFlags_S& updateFlags() const { return m_flags; }

    void OnBnClickedUpdate();
    void OnBnClickedAgpsUpdate();

private:
    void uploadDone(int messageId);
    void agpsDone(int uploaded);
    void setLabel(int id, const CString& text);

    CTcpSocketConnect& m_client;
    // The workers' results reach the page through it; dropped once the page has gone.
    CGuiAlive m_alive;
    CWifiPageWorker m_worker;
    CString m_strModel;
    WiFiModelVer_S m_newest;
    WifiFirmwareFlags_S m_flags;
    // Written by the assisted-GPS worker before it delivers; read after the join.
    std::vector<CString> m_agpsInfo;
    wxButton* m_pUpdate = nullptr;
    wxButton* m_pAgpsUpdate = nullptr;
};
