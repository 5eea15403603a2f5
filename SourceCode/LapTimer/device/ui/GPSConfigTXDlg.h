#pragma once
// The "General" page of the device configuration window: the settings view with the extra
// options of loggers that have them (5 Hz, vibration detector, buzzer, speed alarm). Clear Log
// and Reset Device end the owner window with OK.

#include "GpsConfigView.h"

class wxDialog;

class CGPSConfigTXDlg : public CGpsConfigView
{
public:
    explicit CGPSConfigTXDlg(wxWindow* parent);

    void setOwner(wxDialog* owner);
    void initPage(bool connected, const CDeviceInfo* info) { initView(connected, info); }
    // Validates the page and writes the settings with the schedules; closes nothing. False
    // (nothing written) when the device name was refused.
    bool applyToDevice(const CDevScheduleList* schedules) { return writeSettings(schedules); }
};
