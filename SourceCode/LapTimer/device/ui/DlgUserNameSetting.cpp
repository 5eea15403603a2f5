/*
 * Shows a device's name, log memory and three options in a panel and offers the actions on them.
 * What it shows comes from notices: onNotice stores the device type, drive root, used memory and
 * option bytes in members, and the refresh methods copy those into the controls. Reading the log,
 * clearing it and resetting go to the host, while renaming, changing options and the settings
 * dialog are handled here. Texts come from the language table and are set again on a language
 * change.
 */
#include "DlgUserNameSetting.h"

#include "DevicePanelRules.h"
#include "Dlg7500RRConfig.h"
#include "DeviceNameFile.h"
#include "DlgDeviceConf.h"
#include "GuiServices.h"
#include "LangString.h"
#include "RemovableDrives.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgUserNameSetting::CDlgUserNameSetting(wxWindow* parent, devicePanelHost_V* host, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), m_pHost(host)
{
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Each group: its box, the controls in a row or column beside it, the buttons at the right.
    m_pNameGroup = new wxStaticBox(this, IDC_NAME_GROUP, "Device Model");
    auto* nameBox = new wxStaticBoxSizer(m_pNameGroup, wxHORIZONTAL);
    m_pNameLabel = new wxStaticText(this, IDC_NAME_LABEL, "Device Name:");
    m_pName = new wxTextCtrl(this, IDC_NAME);
    // The buttons start without words; applyTexts fills them in below and again on each language
    // change.
    m_pRename = addButton(IDC_RENAME);
    m_pSettings = addButton(IDC_SETTINGS);
    nameBox->Add(m_pNameLabel, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    nameBox->Add(m_pName, 2, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    nameBox->Add(m_pRename, 0, wxALL, 4);
    nameBox->Add(m_pSettings, 0, wxALL, 4);
    top->Add(nameBox, 0, wxEXPAND | wxALL, 6);

    m_pMemoryGroup = new wxStaticBox(this, IDC_MEMORY_GROUP, "Data Log Memory");
    auto* memoryBox = new wxStaticBoxSizer(m_pMemoryGroup, wxHORIZONTAL);
    auto* memoryColumn = new wxBoxSizer(wxVERTICAL);
    m_pMemoryLabel = new wxStaticText(this, IDC_MEMORY_LABEL, "Used Memory: ?? %", wxDefaultPosition,
                                      wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pMemoryBar = new wxGauge(this, IDC_MEMORY_BAR, 100);
    memoryColumn->Add(m_pMemoryLabel, 0, wxEXPAND | wxALL, 2);
    memoryColumn->Add(m_pMemoryBar, 0, wxEXPAND | wxALL, 2);
    m_pReadLog = addButton(IDC_READ_LOG);
    m_pClearLog = addButton(IDC_CLEAR_LOG);
    auto* logButtons = new wxBoxSizer(wxVERTICAL);
    logButtons->Add(m_pReadLog, 0, wxALL, 2);
    logButtons->Add(m_pClearLog, 0, wxALL, 2);
    memoryBox->Add(memoryColumn, 1, wxEXPAND | wxALL, 4);
    memoryBox->Add(logButtons, 0, wxALL, 4);
    top->Add(memoryBox, 0, wxEXPAND | wxALL, 6);

    m_pConfigGroup = new wxStaticBox(this, IDC_CONFIG_GROUP, "Device Configure");
    auto* configBox = new wxStaticBoxSizer(m_pConfigGroup, wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    // The order vibration, buzzer, overwrite when full is shared with the arrays in
    // refreshConfigLabels; change them together.
    const int labelIds[3] = {IDC_VIBRATION_LABEL, IDC_BUZZER_LABEL, IDC_FULL_LABEL};
    const int valueIds[3] = {IDC_VIBRATION_VALUE, IDC_BUZZER_VALUE, IDC_FULL_VALUE};
    for (int i = 0; i < 3; ++i)
    {
        m_pOptionLabels[i] = new wxStaticText(this, labelIds[i], wxString());
        m_pOptionValues[i] = new wxStaticText(this, valueIds[i], wxString());
        grid->Add(m_pOptionLabels[i], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_pOptionValues[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    m_pReset = addButton(IDC_RESET);
    m_pChange = addButton(IDC_CHANGE);
    auto* configButtons = new wxBoxSizer(wxVERTICAL);
    configButtons->Add(m_pReset, 0, wxALL, 2);
    configButtons->Add(m_pChange, 0, wxALL, 2);
    configBox->Add(grid, 1, wxEXPAND | wxALL, 4);
    configBox->Add(configButtons, 0, wxALL, 4);
    top->Add(configBox, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);

    // The memory text stands without a number until setUsedMemory or a language change adds the
    // percentage.
    m_pMemoryLabel->SetLabel(langText(680));
    m_pOptionLabels[0]->SetLabel(langText(684));
    m_pOptionLabels[1]->SetLabel(langText(685));
    applyTexts();
    // Hidden before refreshControls, which touches visibility just when the rules for the device
    // type ask for it; otherwise these controls stay hidden.
    m_pName->Hide();
    m_pRename->Hide();
    m_pSettings->Hide();
    // No device yet: nothing to act on.
    refreshControls();

    m_pRename->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRename(); });
    m_pReadLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The panel may be made without a host, and the log and reset buttons then do nothing.
        if (m_pHost)
            m_pHost->readLog();
    });
    m_pClearLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_pHost)
            m_pHost->clearLog();
    });
    m_pReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_pHost)
            m_pHost->resetDevice();
    });
    m_pChange->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedChange(); });
    m_pSettings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSettings(); });

    // Subscribed last, so that a notice finds all the controls made.
    m_subscription.subscribe([this](const CNotice& notice) { onNotice(notice); });
}

wxButton* CDlgUserNameSetting::addButton(int id)
{
    // The panel, as the parent window, owns the button and deletes it; the member pointers do not.
    return new wxButton(this, id, wxString());
}

void CDlgUserNameSetting::applyTexts()
{
    m_pNameGroup->SetLabel(langText(675));
    m_pMemoryGroup->SetLabel(langText(682));
    m_pConfigGroup->SetLabel(langText(683));
    m_pNameLabel->SetLabel(langText(675));
    m_pRename->SetLabel(langText(677));
    m_pReadLog->SetLabel(langText(678));
    m_pClearLog->SetLabel(langText(679));
    m_pOptionLabels[2]->SetLabel(langText(686));
    m_pReset->SetLabel(langText(954) + "...");
    m_pChange->SetLabel(langText(691));
    m_pSettings->SetLabel(langText(691));
}

void CDlgUserNameSetting::showMemoryLabel()
{
    m_pMemoryLabel->SetLabel(wxString::Format("%s %d %%", langText(680), m_nUsedMemory));
    m_pMemoryLabel->Refresh();
}

void CDlgUserNameSetting::setUsedMemory(int percent)
{
    // A negative figure counts as 0. Above 100 just the bar is capped: 130 fills it, while the
    // label still reads 130 %.
    m_nUsedMemory = percent < 0 ? 0 : percent;
    m_pMemoryBar->SetValue(m_nUsedMemory > 100 ? 100 : m_nUsedMemory);
    showMemoryLabel();
}

void CDlgUserNameSetting::refreshConfigLabels()
{
    const uint8_t bytes[3] = {m_deviceInfo.vibrationDetector, m_deviceInfo.buzzer, m_deviceInfo.overwriteWhenFull};
    // Vibration and buzzer share one pair of texts, the overwrite option has its own: a buzzer
    // that is off shows text 688 in brackets, overwriting that is on shows 689.
    const int onText[3] = {687, 687, 689};
    const int offText[3] = {688, 688, 690};
    for (int i = 0; i < 3; ++i)
    {
        const int text = devicePanelOptionOn(bytes[i]) ? onText[i] : offText[i];
        m_pOptionValues[i]->SetLabel(wxString::Format("[ %s ]", langText(text)));
    }
}

void CDlgUserNameSetting::retranslate()
{
    // The first two option labels are set here because applyTexts covers just the third one. The
    // memory label is rebuilt from the stored percentage, so no device has to report again.
    m_pOptionLabels[0]->SetLabel(wxString::Format("%s:", langText(684)));
    m_pOptionLabels[1]->SetLabel(wxString::Format("%s:", langText(685)));
    showMemoryLabel();
    applyTexts();
    refreshConfigLabels();
    Layout();
}

void CDlgUserNameSetting::refreshControls()
{
    // Which buttons work is decided by the device type alone and applied on every call; what is
    // visible changes only when changesVisibility is set, and otherwise stays as the last device
    // left it.
    const DevicePanelControls_S c = devicePanelControls(m_nDeviceType);
    m_pRename->Enable(c.rename);
    m_pReadLog->Enable(c.readLog);
    m_pClearLog->Enable(c.clearLog);
    m_pSettings->Enable(c.settings);
    m_pReset->Enable(c.reset);
    m_pChange->Enable(c.change);
    if (c.changesVisibility)
    {
        // The casts give the list one element type, as the controls are of different classes.
        for (wxWindow* w : {static_cast<wxWindow*>(m_pNameGroup), static_cast<wxWindow*>(m_pNameLabel),
                            static_cast<wxWindow*>(m_pName), static_cast<wxWindow*>(m_pRename)})
            w->Show(c.nameGroupShown);
        m_pSettings->Show(c.settingsShown);
        m_pConfigGroup->Show(c.configGroupShown);
        for (int i = 0; i < 3; ++i)
        {
            m_pOptionLabels[i]->Show(c.configGroupShown);
            m_pOptionValues[i]->Show(c.configGroupShown);
        }
        m_pReset->Show(c.configGroupShown);
        m_pChange->Show(c.configGroupShown);
        // Hidden controls leave their space free until the sizers run again.
        Layout();
    }

    // The name is read afresh from the drive on each refresh, so text typed but not yet written by
    // Rename is replaced. With device type 0, no drive root or no name file the field ends up
    // empty.
    m_strDeviceName.Empty();
    if (m_nDeviceType != 0 && !m_strDriveRoot.IsEmpty())
    {
        const CString file = findDeviceFile(m_strDriveRoot, L"CONFIG/DeviceName.txt");
        if (!file.IsEmpty())
            m_strDeviceName = CDeviceNameFile::readLastLine(file);
    }
    // ChangeValue, unlike SetValue, sends no text event for a change the user did not make.
    m_pName->ChangeValue(wxString(m_strDeviceName.GetString()));
}

void CDlgUserNameSetting::onNotice(const CNotice& notice)
{
    // Notices sent under the panel's own subscription id are ignored.
    if (notice.sender() == m_subscription.id())
        return;
    switch (notice.code())
    {
    case NOTIFY_LANGUAGE_CHANGED:
        retranslate();
        break;
    case NOTIFY_TREE_NODE_SELECTED:
        // Selecting a tree node brings no new data here; the stored percentage is shown again and
        // the name is reread.
        setUsedMemory(m_nUsedMemory);
        refreshControls();
        break;
    case NOTIFY_DEVICE_STATE:
        // A notice without its device state is passed over, and the panel keeps what it shows.
        if (const DeviceStateInfo_S* state = notice.deviceState())
        {
            m_nDeviceType = state->devModel;
            // A serial receiver has no drive: the last drive root stays.
            if (m_nDeviceType != 0)
                m_strDriveRoot = state->drivePath;
            setUsedMemory(state->usedPercent);
            // Runs after the type and the drive root are stored, since it reads both to choose the
            // controls and find the name file.
            refreshControls();
        }
        break;
    case NOTIFY_DEVICE_DATA_CHANGED:
        if (const CDeviceInfo* info = notice.deviceInfo())
        {
            // Data that arrives this way puts the panel into type 0, so the refreshControls below
            // empties the name and does not look at the drive.
            m_nDeviceType = 0;
            m_deviceInfo = *info;
            setUsedMemory(info->memoryUsedPercent);
            refreshConfigLabels();
            refreshControls();
        }
        break;
    default:
        break;
    }
}

void CDlgUserNameSetting::OnBnClickedRename()
{
    const CString name(m_pName->GetValue().ToStdWstring());
    // An unchanged name ends here without a write or a message.
    if (name.str() == m_strDeviceName.str())
        return;
    // A failed write changes neither the name nor the tree.
    if (m_strDriveRoot.IsEmpty() || !CDeviceNameFile::write(deviceFileForWrite(m_strDriveRoot, L"CONFIG/DeviceName.txt"), name))
    {
        CString text;
        loadLangString(676, text);
        guiServices().messageBox(text, kGuiMessageError);
        return;
    }
    // Stored after the write has succeeded, so pressing Rename again with the same text does
    // nothing. The host hears of the new name before the message box opens.
    m_strDeviceName = name;
    if (m_pHost)
        m_pHost->deviceRenamed(name);
    CString done;
    loadLangString(959, done);
    guiServices().messageBox(done, kGuiMessageInformation);
}

void CDlgUserNameSetting::OnBnClickedChange()
{
    DlgDeviceConf dlg(this);
    // The dialog gets a copy of the device data together with the three options as plain on or off
    // values. Unless it ends with OK, m_deviceInfo stays as it was.
    dlg.m_device = m_deviceInfo;
    dlg.m_bVibration = devicePanelOptionOn(m_deviceInfo.vibrationDetector);
    dlg.m_bBuzzer = devicePanelOptionOn(m_deviceInfo.buzzer);
    dlg.m_bOverwrite = devicePanelOptionOn(m_deviceInfo.overwriteWhenFull);
    if (dlg.ShowModal() == wxID_OK)
    {
        // The dialog's 314 may still be on its way; what it wrote is the device's now.
        m_deviceInfo = dlg.m_device;
        refreshConfigLabels();
    }
}

void CDlgUserNameSetting::OnBnClickedSettings()
{
    Dlg7500RRConfig dlg(this);
    // The drive has to be set before the dialog is shown; its result is not used, as nothing in
    // the panel depends on it.
    dlg.setDrive(m_strDriveRoot);
    dlg.ShowModal();
}
