#pragma once
// Three settings of a connected serial logger: the vibration detector, the buzzer and what the
// logger does when its memory is full. The opener copies in the record read from the logger
// and the three starting values; OK writes the whole record back (on a worker, the dialog
// staying responsive) and, once the write succeeded, tells the program that the device data
// changed (314). A failed write keeps the dialog open for another try.

#include "DeviceInfo.h"
#include "GpsDevice.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

class DlgDeviceConf : public wxDialog
{
public:
    enum
    {
        IDC_VIBRATION = 1320,
        IDC_BUZZER = 1465,
        IDC_FULL_LABEL = 1467,
        IDC_OVERWRITE = 1466,
        IDC_STOP_LOG = 1375,
    };

    explicit DlgDeviceConf(wxWindow* parent);

    CDeviceInfo m_device;
    // What the write's CGpsDevice is handed: the serial commands' (CGPSCmdObj) by default.
    GpsDeviceParts_S m_deviceParts;
    bool m_bVibration = false;
    bool m_bBuzzer = false;
    bool m_bOverwrite = false;

private:
    void onInitDialog(wxInitDialogEvent& event);
    void onOk(wxCommandEvent& event);

    wxCheckBox* m_pVibration = nullptr;
    wxCheckBox* m_pBuzzer = nullptr;
    wxRadioButton* m_pOverwrite = nullptr;
    wxRadioButton* m_pStopLog = nullptr;
};
