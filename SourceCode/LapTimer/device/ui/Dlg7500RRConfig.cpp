/*
 * Edits the settings record of a logger reached as a drive. setDrive reads CONFIG/SYSTEM.CFG into
 * m_cfg and refreshControls spreads it over the controls; saveSettings puts the controls' values
 * back into that same record and writes it, so fields without a control return as they were read.
 * m_bHasRecord says whether a record was read, and editing and saving depend on it. factoryReset
 * copies a default file over the record and reads it again, which also works when there was no
 * record. setDrive must be called before the dialog is shown.
 */
#include "Dlg7500RRConfig.h"

#include "DialogReturn.h"
#include "DlgNumPad.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LoggerSettingsRules.h"
#include "RemovableDrives.h"
#include "WriteFailure.h"
#include "WxText.h"
#include "zqFileSys.h"

#include "Platform/FormatW.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <filesystem>

namespace
{
// "The device could not be written (%s)."
const int kStrDeviceNotWrittenWithCause = 2560;

// An err of 0 means no cause is known and gives the plain message; otherwise the reason is put
// into the text.
void reportWriteFailure(int err)
{
    CString text;
    if (err == 0)
        text = langString(676);
    else
        text.Format(plat::runtimeFormat(langString(kStrDeviceNotWrittenWithCause).GetString()),
                    writeFailureReason(err).GetString());
    guiServices().messageBox(text, kGuiMessageError);
}

// In the order of the rate list (1Hz, 5Hz, 10Hz), so the list index picks the code: 5Hz is index 1
// and is stored as 2.
const int kRateCodes[3] = {10, 2, 1};
} // namespace

Dlg7500RRConfig::Dlg7500RRConfig(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::Format("%s %s", "HB-7500RR", langText(161)), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The order is fixed: refreshControls sets these labels by index, 0 firmware, 1 boot loader, 2
    // BLE version, 3 serial number.
    const int versionIds[4] = {IDC_FW_VERSION, IDC_BL_VERSION, IDC_BLE_VERSION, IDC_BLE_SN};
    const wxString versionTexts[4] = {_("FW Version:"), _("Bootloader Version:"), _("BLE Version:"), langText(834)};
    for (int i = 0; i < 4; ++i)
    {
        m_pVersions[i] = new wxStaticText(this, versionIds[i], versionTexts[i]);
        top->Add(m_pVersions[i], 0, wxLEFT | wxRIGHT | wxTOP, 6);
    }

    auto* logBox = new wxStaticBoxSizer(new wxStaticBox(this, 6095, langText(836)), wxVERTICAL);
    auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
    speedRow->Add(new wxStaticText(this, 6092, langText(837)), 1, wxALIGN_CENTER_VERTICAL);
    // A button made to look like an input field: the value is its label, and a click opens the
    // number pad.
    m_pStartSpeed = new wxButton(this, IDC_START_SPEED, wxString(), wxDefaultPosition, wxSize(60, -1),
                                 wxBU_RIGHT | wxBORDER_SIMPLE);
    m_pStartSpeed->SetBackgroundColour(*wxWHITE);
    speedRow->Add(m_pStartSpeed, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    speedRow->Add(new wxStaticText(this, 6094, "km/h"), 0, wxALIGN_CENTER_VERTICAL);
    logBox->Add(speedRow, 0, wxEXPAND | wxALL, 4);
    auto* rateLabel = new wxStaticText(this, 6075, langText(838));
    m_pRate = new wxChoice(this, IDC_RATE);
    // Hidden but still in use: refreshControls selects the record's rate in it and saveSettings
    // reads that selection back.
    rateLabel->Hide();
    m_pRate->Hide();
    logBox->Add(rateLabel);
    logBox->Add(m_pRate);
    auto* zoneRow = new wxBoxSizer(wxHORIZONTAL);
    zoneRow->Add(new wxStaticText(this, 6080, langText(835)), 1, wxALIGN_CENTER_VERTICAL);
    m_pTimeZone = new wxChoice(this, IDC_TIME_ZONE);
    zoneRow->Add(m_pTimeZone, 0);
    logBox->Add(zoneRow, 0, wxEXPAND | wxALL, 4);
    top->Add(logBox, 0, wxEXPAND | wxALL, 6);

    auto* optionBox = new wxStaticBoxSizer(new wxStaticBox(this, 1012, wxString()), wxVERTICAL);
    m_pBuzzer = new wxCheckBox(this, IDC_BUZZER, langText(839));
    m_pBle = new wxCheckBox(this, IDC_BLE, langText(840));
    optionBox->Add(m_pBuzzer, 0, wxALL, 2);
    optionBox->Add(m_pBle, 0, wxALL, 2);
    top->Add(optionBox, 0, wxEXPAND | wxALL, 6);

    auto* sleepBox = new wxStaticBoxSizer(new wxStaticBox(this, 6160, wxString()), wxVERTICAL);
    auto* sleepRow = new wxBoxSizer(wxHORIZONTAL);
    m_pSleep = new wxCheckBox(this, IDC_SLEEP, langText(841));
    m_pSleepMinutes = new wxButton(this, IDC_SLEEP_MINUTES, "0", wxDefaultPosition, wxSize(40, -1),
                                   wxBU_RIGHT | wxBORDER_SIMPLE);
    m_pSleepMinutes->SetBackgroundColour(*wxWHITE);
    m_pMins = new wxStaticText(this, IDC_MINS, _("Mins"));
    sleepRow->Add(m_pSleep, 1, wxALIGN_CENTER_VERTICAL);
    sleepRow->Add(m_pSleepMinutes, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    sleepRow->Add(m_pMins, 0, wxALIGN_CENTER_VERTICAL);
    sleepBox->Add(sleepRow, 0, wxEXPAND | wxALL, 2);
    auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
    auto* low = new wxStaticText(this, 6165, "5");
    // The limits of 5 and 15 minutes are repeated in the pad of openSleepPad and in the two end
    // labels; change them together.
    m_pSlider = new wxSlider(this, IDC_SLEEP_SLIDER, 5, 5, 15);
    auto* high = new wxStaticText(this, 6166, "15");
    low->Disable();
    high->Disable();
    sliderRow->Add(low, 0, wxALIGN_CENTER_VERTICAL);
    sliderRow->Add(m_pSlider, 1, wxEXPAND);
    sliderRow->Add(high, 0, wxALIGN_CENTER_VERTICAL);
    sleepBox->Add(sliderRow, 0, wxEXPAND | wxALL, 2);
    top->Add(sleepBox, 0, wxEXPAND | wxALL, 6);

    auto* memoryBox = new wxStaticBoxSizer(new wxStaticBox(this, 6146, langText(682)), wxVERTICAL);
    m_pMemoryLabel = new wxStaticText(this, IDC_MEMORY_LABEL, _("0% Memory Used"), wxDefaultPosition,
                                      wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    // Counts tenths of a percent, so 1000 is a full memory.
    m_pMemoryBar = new wxGauge(this, IDC_MEMORY_BAR, 1000);
    memoryBox->Add(m_pMemoryLabel, 0, wxEXPAND | wxALL, 2);
    memoryBox->Add(m_pMemoryBar, 0, wxEXPAND | wxALL, 2);
    top->Add(memoryBox, 0, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_FACTORY_RESET, langText(842)), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    ok->SetDefault();
    returnPressesDefault(*this);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, langText(91)), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);

    m_pSleep->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { enableSleepControls(); });
    // Moving the slider updates the label; the other way round, applySleepMinutes sets both.
    m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        m_pSleepMinutes->SetLabel(wxString::Format("%d", m_pSlider->GetValue()));
    });
    m_pStartSpeed->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { openStartSpeedPad(); });
    m_pSleepMinutes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { openSleepPad(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (guiServices().askYesNo(langString(994)))
            factoryReset();
    }, IDC_FACTORY_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A failed save leaves the dialog open with the entries as they are.
        if (saveSettings())
            EndModal(wxID_OK);
    }, wxID_OK);
}

CString Dlg7500RRConfig::systemCfgPath() const
{
    return deviceFileForWrite(m_strRoot, L"CONFIG/SYSTEM.CFG");
}

void Dlg7500RRConfig::setDrive(const CString& root)
{
    m_strRoot = root;
    // "/media/x" becomes "/media/x/", as paths are made by appending to the root. An empty root
    // stays empty, since a slash would turn it into the root of the file system.
    if (!m_strRoot.IsEmpty() && m_strRoot.Right(1) != L"/")
        m_strRoot += L"/";
    // The result is kept before the controls are refreshed, because refreshControls enables them
    // by it.
    m_bHasRecord = readSystemCfg(systemCfgPath(), m_cfg);
    refreshControls();
}

void Dlg7500RRConfig::refreshControls()
{
    std::vector<CString> lines;
    const CString sys = findDeviceFile(m_strRoot, L"CONFIG/DEVICE.SYS");
    // A missing file or entry leaves the label with the text it already had.
    if (!sys.IsEmpty() && readDeviceTextLines(sys, lines))
    {
        const DeviceSysVersions_S v = parseDeviceSysVersions(lines);
        if (v.hasFirmware)
            m_pVersions[0]->SetLabel(wxString::Format(_("FW Ver.: %s"), v.firmware.GetString()));
        if (v.hasBootLoader)
            m_pVersions[1]->SetLabel(wxString::Format(_("BL Ver.: %s"), v.bootLoader.GetString()));
        if (v.hasBle)
            m_pVersions[2]->SetLabel(wxString::Format(_("BLE Ver.: %s"), v.ble.GetString()));
        if (v.hasSerial)
            m_pVersions[3]->SetLabel(wxString::Format(_("BLE SN: %s"), v.serial.GetString()));
    }

    // One entry per value, however often the record is read again.
    m_pRate->Clear();
    const char* rates[3] = {"1Hz", "5Hz", "10Hz"};
    for (int i = 0; i < 3; ++i)
    {
        m_pRate->Append(rates[i]);
        // A code that matches none of the three leaves the list without a selection, and saving
        // then keeps the rate fields.
        if (uint32_t(kRateCodes[i]) == m_cfg.getLogRate())
            m_pRate->SetSelection(i);
    }
    m_pTimeZone->Clear();
    // 27 entries from -12 to +14, so the index is the zone plus 12: zone +8 is entry 20, and
    // saveSettings takes the 12 off again.
    for (int zone = -12; zone <= 14; ++zone)
        m_pTimeZone->Append(wxString::Format("%+2d", zone));
    const int zone = m_cfg.getTimeZone();
    // A zone outside the list selects nothing, so saving does not change it.
    m_pTimeZone->SetSelection(zone >= -12 && zone <= 14 ? zone + 12 : wxNOT_FOUND);

    m_pBle->SetValue(m_cfg.isBleEnabled());
    m_pSleep->SetValue(m_cfg.isSleepEnabled());
    m_pBuzzer->SetValue(m_cfg.isBuzzerEnabled());
    // Whole minutes, the rest is dropped: 630 seconds show as 10.
    const int minutes = int(m_cfg.getSleepSeconds() / 60);
    m_pSleepMinutes->SetLabel(wxString::Format("%d", minutes));
    m_pSlider->SetValue(minutes);
    m_dStartSpeed = m_cfg.getLogStartSpeed();
    m_pStartSpeed->SetLabel(wxString::FromCDouble(m_dStartSpeed, 1));

    const double share = driveUsedShare(m_strRoot);
    m_pMemoryLabel->SetLabel(wxString::Format("%s %3.0f %%", langText(680), share));
    // A share of 37.5 percent sets the bar to 375 of 1000.
    m_pMemoryBar->SetValue(int(share * 10));

    // Without a record there is nothing to show or save: only Factory Reset and Cancel.
    for (wxWindow* w : GetChildren())
    {
        const int id = w->GetId();
        if (id != IDC_FACTORY_RESET && id != wxID_CANCEL && id != 6165 && id != 6166)
            w->Enable(m_bHasRecord);
    }
    // Must follow the loop, which has just enabled the sleep controls whatever the tick says.
    if (m_bHasRecord)
        enableSleepControls();
}

void Dlg7500RRConfig::enableSleepControls()
{
    const bool on = m_pSleep->GetValue();
    m_pSleepMinutes->Enable(on);
    m_pMins->Enable(on);
    m_pSlider->Enable(on);
}

// saveSettings takes the speed from the label and not from the member, so both are set here.
void Dlg7500RRConfig::applyStartSpeed(double kmh)
{
    m_dStartSpeed = kmh;
    m_pStartSpeed->SetLabel(wxString::FromCDouble(kmh, 1));
}

// The slider is what gets saved. Setting it from code sends no slider event, so the label is
// written here as well.
void Dlg7500RRConfig::applySleepMinutes(double minutes)
{
    m_pSlider->SetValue(int(minutes));
    m_pSleepMinutes->SetLabel(wxString::FromCDouble(minutes, 0));
}

void Dlg7500RRConfig::openStartSpeedPad()
{
    // Checked here too, so that a call that does not come from a click opens no pad without a
    // record.
    if (!m_bHasRecord)
        return;
    CDlgNumPad pad(this);
    pad.setValue(0);
    // Decimals are allowed to match the one decimal place of the label; the sleep pad takes whole
    // minutes.
    pad.setAllowDecimal(true);
    pad.setRange(0.0, 999.9);
    if (pad.ShowModal() == wxID_OK)
        applyStartSpeed(pad.getValue());
}

void Dlg7500RRConfig::openSleepPad()
{
    // Sleep has to be ticked as well, the same condition under which enableSleepControls enables
    // the button.
    if (!m_bHasRecord || !m_pSleep->GetValue())
        return;
    CDlgNumPad pad(this);
    pad.setValue(0);
    pad.setAllowDecimal(false);
    pad.setRange(5, 15);
    if (pad.ShowModal() == wxID_OK)
        applySleepMinutes(pad.getValue());
}

bool Dlg7500RRConfig::saveSettings()
{
    if (!m_bHasRecord)
        return false;
    // A list with no selection leaves its field as read.
    const int rate = m_pRate->GetSelection();
    if (rate != wxNOT_FOUND)
    {
        // The one list sets all three rate fields. As it is hidden, the selection is the one made
        // from the record's first rate, and the other two follow it.
        m_cfg.setLogRate(uint32_t(kRateCodes[rate]));
        m_cfg.setLogRate2(uint32_t(kRateCodes[rate]));
        m_cfg.setLogRate3(uint32_t(kRateCodes[rate]));
    }
    m_cfg.setSleepEnabled(m_pSleep->GetValue() ? 1 : 0);
    m_cfg.setBleEnabled(m_pBle->GetValue() ? 1 : 0);
    m_cfg.setBuzzerEnabled(m_pBuzzer->GetValue() ? 1 : 0);
    // The speed as shown, one decimal.
    double shown = 0;
    // Read in the C format that FromCDouble wrote, so a system language with a decimal comma does
    // not spoil the number. Text that is no number leaves 0.
    m_pStartSpeed->GetLabel().ToCDouble(&shown);
    m_cfg.setLogStartSpeed(float(shown));
    const int zone = m_pTimeZone->GetSelection();
    if (zone != wxNOT_FOUND)
        m_cfg.setTimeZone(zone - 12);
    // Taken from the slider in whole minutes: 10 is stored as 600 seconds.
    m_cfg.setSleepSeconds(uint32_t(m_pSlider->GetValue() * 60));
    int err = 0;
    // m_cfg already holds the new values here and keeps them if the write fails, so another press
    // of OK tries the same settings again.
    if (!writeSystemCfg(m_cfg, systemCfgPath(), &err))
    {
        reportWriteFailure(err);
        return false;
    }
    return true;
}

void Dlg7500RRConfig::factoryReset()
{
    // The default file lies below the program's folder; the name is appended directly, so the
    // folder text has to end with a separator.
    const std::string source = plat::wideToUtf8(getModuleFolder()) + "DevDefaultConfig/7500RR-Default.CFG";
    const std::string target = plat::wideToUtf8(systemCfgPath().str());
    // Whole or not at all: a copy cut short would leave the logger without its settings.
    int err = 0;
    if (!plat::replaceFileWithCopy(target, source, &err))
    {
        reportWriteFailure(err);
        return;
    }
    // Read back from the drive instead of assumed, so the controls show what is really there and
    // become usable if no record could be read before.
    m_bHasRecord = readSystemCfg(systemCfgPath(), m_cfg);
    refreshControls();
}
