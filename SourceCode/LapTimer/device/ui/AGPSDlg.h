#pragma once
// How long the connected device's assisted-GPS data stay valid, with Download and (serial
// loggers) Clear. A lap timer on a drive has its window read from CONFIG/Device.sys and gets the
// fresh file on the drive, loaded at its next power-on; a serial logger is read, cleared and
// updated over the logger link behind the progress window. A device that keeps no such data is
// told so and the dialog does not open.

#include "AgpsDrive.h"
#include "GpsCmdUi.h"
#include "GpsDevice.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <functional>

class wxStaticText;

class CAGPSDlg : public wxDialog
{
public:
    enum
    {
        IDC_START = 1578,
        IDC_END = 1579,
        IDC_STATE = 1580,
        IDC_CLEAR = 1265,
    };

    explicit CAGPSDlg(wxWindow* parent);

    bool m_bDriveMode = false;
    CString m_strDrivePath; // ends with '/'
    // The download storage and the clock; the program's by default (tests replace them).
    AgpsDownloadServices_S m_services;
    // What the serial logger's CGpsDevice is handed, and where its failures are told: the serial
    // commands' (CGPSCmdObj) by default.
    GpsDeviceParts_S m_deviceParts;
    gpsCmdUi_V* m_pGpsUi = nullptr;

    // Reads the validity first; wxID_CANCEL without showing when it cannot be read.
    int ShowModal() override;

    void showValidity(const AgpsValidity_S& window);
    bool readAgpsFromDrive(AgpsValidity_S& window);
    bool readAgpsFromDevice(AgpsValidity_S& window);
    void onDownload();
    void onClear();

    // The serial logger's update behind a progress window of the serial commands' UI whose
    // Cancel stops it (the "Config device..." download); no message either way.
    static int updateSerialAgps();

private:
    wxStaticText* m_pStart = nullptr;
    wxStaticText* m_pEnd = nullptr;
    wxStaticText* m_pState = nullptr;
};
