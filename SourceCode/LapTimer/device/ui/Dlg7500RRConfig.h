#pragma once
// The HB-7500RR's settings, read from CONFIG/SYSTEM.CFG on its drive: time zone, buzzer, BLE,
// sleep and log start speed, with the firmware versions from CONFIG/DEVICE.SYS and the memory in
// use. OK writes the edited record back (every other byte as read); Factory Reset copies the
// program's default record over the file at once. Without a readable record only Factory Reset
// and Cancel are offered. Failed writes and copies are reported.

#include "SystemCfg.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxSlider;
class wxStaticText;

class Dlg7500RRConfig : public wxDialog
{
public:
    enum
    {
        IDC_FW_VERSION = 6152,
        IDC_BL_VERSION = 6153,
        IDC_BLE_VERSION = 6154,
        IDC_BLE_SN = 6163,
        IDC_START_SPEED = 6093,
        IDC_RATE = 6076,
        IDC_TIME_ZONE = 6081,
        IDC_BUZZER = 6077,
        IDC_BLE = 6112,
        IDC_SLEEP = 6114,
        IDC_SLEEP_MINUTES = 6158,
        IDC_MINS = 6164,
        IDC_SLEEP_SLIDER = 6156,
        IDC_FACTORY_RESET = 6162,
        IDC_MEMORY_LABEL = 6147,
        IDC_MEMORY_BAR = 6145,
    };

    explicit Dlg7500RRConfig(wxWindow* parent);

    // The drive root (ending in '/'); reads the record. Call before ShowModal.
    void setDrive(const CString& root);
    bool hasRecord() const { return m_bHasRecord; }

    // The keypads of the two number labels, their result applied as on OK.
    void applyStartSpeed(double kmh);
    void applySleepMinutes(double minutes);
    // OK's work: false (and reported) when the record cannot be written.
    bool saveSettings();
    // Factory Reset after the question was answered yes.
    void factoryReset();

private:
    void refreshControls();
    void enableSleepControls();
    void openStartSpeedPad();
    void openSleepPad();
    CString systemCfgPath() const;

    CString m_strRoot;
    SystemCfg_S m_cfg;
    bool m_bHasRecord = false;
    double m_dStartSpeed = 0;

    wxStaticText* m_pVersions[4] = {};
    // The two number fields are flat buttons: a click opens the keypad (a GTK label gets no
    // mouse events).
    wxButton* m_pStartSpeed = nullptr;
    wxChoice* m_pRate = nullptr;
    wxChoice* m_pTimeZone = nullptr;
    wxCheckBox* m_pBuzzer = nullptr;
    wxCheckBox* m_pBle = nullptr;
    wxCheckBox* m_pSleep = nullptr;
    wxButton* m_pSleepMinutes = nullptr;
    wxStaticText* m_pMins = nullptr;
    wxSlider* m_pSlider = nullptr;
    wxStaticText* m_pMemoryLabel = nullptr;
    wxGauge* m_pMemoryBar = nullptr;
};
