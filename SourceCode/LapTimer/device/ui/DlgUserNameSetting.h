#pragma once
// The device panel, the "User Setting" page of the lap main page: the attached device's name
// (drive-based devices), how full its memory is, and its actions (read and clear the log, reset,
// the serial receivers' three options, the HB-7500RR's settings). It learns about devices from
// notifications 308 and 314, which reach it on the GUI thread as copies; the device commands
// belong to the frame (devicePanelHost_V).

#include "DeviceInfo.h"
#include "NoticeSubscription.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

class wxButton;
class wxGauge;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class devicePanelHost_V
{
public:
    virtual ~devicePanelHost_V() = default;
    virtual void readLog() = 0;
    virtual void clearLog() = 0;
    virtual void resetDevice() = 0;
    // The device was renamed: its node in the session tree follows.
    virtual void deviceRenamed(const CString& name) = 0;
};

class CDlgUserNameSetting : public wxPanel
{
public:
    enum
    {
        IDC_NAME_GROUP = 1412,
        IDC_NAME_LABEL = 1383,
        IDC_NAME = 1411,
        IDC_RENAME = 1389,
        IDC_MEMORY_GROUP = 1413,
        IDC_MEMORY_LABEL = 1414,
        IDC_MEMORY_BAR = 1387,
        IDC_READ_LOG = 1388,
        IDC_CLEAR_LOG = 1265,
        IDC_CONFIG_GROUP = 1464,
        IDC_VIBRATION_LABEL = 1458,
        IDC_BUZZER_LABEL = 1459,
        IDC_FULL_LABEL = 1460,
        IDC_VIBRATION_VALUE = 1461,
        IDC_BUZZER_VALUE = 1462,
        IDC_FULL_VALUE = 1463,
        IDC_RESET = 1391,
        IDC_CHANGE = 1390,
        IDC_SETTINGS = 1457,
    };

    // host: the frame's device commands (null: the three command buttons do nothing).
    CDlgUserNameSetting(wxWindow* parent, devicePanelHost_V* host, const wxString& name);

    int deviceType() const { return m_nDeviceType; }
    int usedMemory() const { return m_nUsedMemory; }
    const CString& driveRoot() const { return m_strDriveRoot; }
    const CString& deviceName() const { return m_strDeviceName; }
    const CDeviceInfo& deviceInfo() const { return m_deviceInfo; }

    void setUsedMemory(int percent);
    void refreshControls();
    void refreshConfigLabels();
    void retranslate();

    void OnBnClickedRename();
    void OnBnClickedChange();
    void OnBnClickedSettings();

private:
    void onNotice(const CNotice& notice);
    void applyTexts();
    void showMemoryLabel();
    wxButton* addButton(int id);

    devicePanelHost_V* m_pHost;
    int m_nDeviceType = -1;
    int m_nUsedMemory = 0;
    CDeviceInfo m_deviceInfo;
    CString m_strDriveRoot;
    CString m_strDeviceName;
    CNoticeSubscription m_subscription;

    wxStaticBox* m_pNameGroup = nullptr;
    wxStaticText* m_pNameLabel = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxStaticBox* m_pMemoryGroup = nullptr;
    wxStaticText* m_pMemoryLabel = nullptr;
    wxGauge* m_pMemoryBar = nullptr;
    wxStaticBox* m_pConfigGroup = nullptr;
    wxStaticText* m_pOptionLabels[3] = {};
    wxStaticText* m_pOptionValues[3] = {};
    wxButton* m_pRename = nullptr;
    wxButton* m_pReadLog = nullptr;
    wxButton* m_pClearLog = nullptr;
    wxButton* m_pReset = nullptr;
    wxButton* m_pChange = nullptr;
    wxButton* m_pSettings = nullptr;
};
