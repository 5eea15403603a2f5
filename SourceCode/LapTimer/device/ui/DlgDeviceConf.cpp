/*
 * Moves three on/off settings between public members, controls and the device record. The members
 * are read when the dialog initialises, so the opener must set them before showing it. OK puts the
 * controls into the record as 1 or 0, and the rest of the record goes out as the opener left it.
 * The return value of the write decides whether the dialog closes or stays.
 */
#include "DlgDeviceConf.h"

#include "DeviceErrorMessage.h"
#include "GPSCmdObj.h"
#include "GpsDevice.h"
#include "PDlgThread.h"
#include "RegistrySetting.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

DlgDeviceConf::DlgDeviceConf(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(683), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_deviceParts(CGPSCmdObj::getInstance()->deviceParts())
{
    m_pVibration = new wxCheckBox(this, IDC_VIBRATION, langText(684));
    m_pBuzzer = new wxCheckBox(this, IDC_BUZZER, langText(685));
    auto* label = new wxStaticText(this, IDC_FULL_LABEL, langText(686));
    // wxRB_GROUP starts the group and the next radio button, created without it, joins, so the
    // creation order of these two matters.
    m_pOverwrite =
        new wxRadioButton(this, IDC_OVERWRITE, langText(689), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pStopLog = new wxRadioButton(this, IDC_STOP_LOG, langText(690));
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));

    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(m_pOverwrite, 0, wxRIGHT, 16);
    radios->Add(m_pStopLog);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pVibration, 0, wxALL, 10);
    top->Add(m_pBuzzer, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(label, 0, wxLEFT | wxRIGHT, 10);
    top->Add(radios, 0, wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_INIT_DIALOG, &DlgDeviceConf::onInitDialog, this);
    // The handler does not skip the event, so wxDialog's own closing on wxID_OK never runs; the
    // dialog ends only where onOk calls EndModal.
    ok->Bind(wxEVT_BUTTON, &DlgDeviceConf::onOk, this);
    ok->SetDefault();
}

void DlgDeviceConf::onInitDialog(wxInitDialogEvent& event)
{
    m_pVibration->SetValue(m_bVibration);
    m_pBuzzer->SetValue(m_bBuzzer);
    if (m_bOverwrite)
        m_pOverwrite->SetValue(true);
    else
        m_pStopLog->SetValue(true);
    event.Skip();
}

void DlgDeviceConf::onOk(wxCommandEvent&)
{
    m_device.vibrationDetector = m_pVibration->GetValue() ? 1 : 0;
    m_device.buzzer = m_pBuzzer->GetValue() ? 1 : 0;
    m_device.overwriteWhenFull = m_pOverwrite->GetValue() ? 1 : 0;
    showSharedStatus(true);
    // Both settings are read before the worker starts and captured by value, while the record and
    // the parts go by reference and must stay unchanged until run returns.
    const bool autoScan = CRegistrySetting::g_GetGPSAutoScan();
    const int port = CRegistrySetting::g_GetGPSComPort();
    CDeviceInfo& device = m_device;
    const GpsDeviceParts_S& parts = m_deviceParts;
    CPDlgThread progress(*parts.clock);
    progress.hideCancel();
    const int ret = progress.run([autoScan, port, &device, &parts] {
        CGpsDevice gps(CGPSCmdObj::kVendorType, autoScan, port, sharedStatusCallback, nullptr, parts);
        return gps.writeDeviceConfig(device);
    });
    progress.close();
    showSharedStatus(false);
    if (ret != 0)
    {
        // Never translated.
        wxMessageBox("Fail to write into GPS device!!", "Lapmira", wxOK, this);
        return;
    }
    // Listeners get a pointer to this local copy, which is gone once the handler returns.
    CDeviceInfo copy(m_device);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &copy);
    EndModal(wxID_OK);
}
