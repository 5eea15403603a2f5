#pragma once
// The device configuration window of loggers with extra options: a "General" page (the
// settings view with 5 Hz, vibration detector, buzzer and speed alarm) and a "Schedule" page.
// The opener sets deviceRead and the record it read; OK collects the schedules (a refused row
// keeps the window open, nothing written) and writes everything, then closes whatever the
// write returned (the page reports its own failures). A logger whose memory is full cannot be
// configured: OK stays disabled, the General page's Clear Log remains.

#include <wx/dialog.h>

class CConfigDeviceScheduleDlg;
class CDeviceInfo;
class CGPSConfigTXDlg;
class CThinFrame;
class wxNotebook;

class CConfigDeviceTXDlg : public wxDialog
{
public:
    enum
    {
        IDC_TABS = 1375,
        IDC_SEPARATOR = 1002,
    };

    explicit CConfigDeviceTXDlg(wxWindow* parent);

    bool m_bDeviceRead = false;
    CDeviceInfo* m_pDeviceInfo = nullptr;

    CGPSConfigTXDlg* generalPage() const { return m_pGeneral; }
    CConfigDeviceScheduleDlg* schedulePage() const { return m_pSchedule; }
    wxNotebook* tabs() const { return m_pTabs; }

private:
    void onInitDialog(wxInitDialogEvent& event);
    void onOk(wxCommandEvent& event);

    wxNotebook* m_pTabs = nullptr;
    CGPSConfigTXDlg* m_pGeneral = nullptr;
    CConfigDeviceScheduleDlg* m_pSchedule = nullptr;
};
