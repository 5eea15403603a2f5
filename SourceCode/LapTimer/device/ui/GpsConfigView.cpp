/*
 * Builds and runs a settings panel for a GPS logger. Its state lives in three places: the
 * controls, the member flags with the m_options table, and the logger behind CGPSCmdObj. The
 * constructor loads the stored mode and table and creates the controls; initView must follow, as
 * it gives them their texts and first state. showDeviceInfo carries a logger record into flags,
 * table and controls, and showLogCriteria then fills the edits from the table entry of m_nLogMode.
 * The way back runs through saveLogCriteria, buildRequest and writeSettings.
 */
#include "GpsConfigView.h"

#include "WindowFit.h"

#include "CmdResult.h"
#include "GPSCmdObj.h"
#include "GpsConfigRequest.h"
#include "LangString.h"
#include "Platform/serial/SerialDiscovery.h"
#include "Platform/serial/SerialPortRegistry.h"
#include "RegistrySetting.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <set>
#include <string>
#include <cstdint>

namespace
{
// The two slider ranges do not overlap (14 is below 20), so the low speed stays under the high one
// and the middle rule, which is given both, gets them in rising order.
constexpr int kLowSpeedMin = 3;
constexpr int kLowSpeedMax = 14;
constexpr int kHighSpeedMin = 20;
constexpr int kHighSpeedMax = 119;
// Sent in place of an alarm value that is empty or 0, see buildRequest.
constexpr int kDefaultAlarmSpeed = 100;
constexpr int kDefaultAlarmSeconds = 1;

// The nine log modes the list offers; the item data is the index into the criteria table.
constexpr int kLogModeTexts[] = {260, 262, 263, 264, 265, 266, 268, 626, 269};

// Controls that appear, vanish or grey out together are named in lists. At namespace scope the
// array behind an initializer_list lives as long as the list itself. A control added to a criteria
// row must join this list, or it would stay visible when the speed rules take its place.
const std::initializer_list<int> kCriteriaControls = {
    CGpsConfigView::IDC_PERIOD_CHECK,    CGpsConfigView::IDC_DISTANCE_CHECK,
    CGpsConfigView::IDC_SPEED_CHECK,     CGpsConfigView::IDC_PERIOD,
    CGpsConfigView::IDC_PERIOD_UNIT,     CGpsConfigView::IDC_DISTANCE,
    CGpsConfigView::IDC_DISTANCE_UNIT,   CGpsConfigView::IDC_SPEED,
    CGpsConfigView::IDC_SPEED_UNIT,      CGpsConfigView::IDC_STATUS_LABEL,
    CGpsConfigView::IDC_STATUS_PERIOD,   CGpsConfigView::IDC_STATUS_PERIOD_UNIT,
    CGpsConfigView::IDC_STATUS_DISTANCE, CGpsConfigView::IDC_STATUS_DISTANCE_UNIT,
    CGpsConfigView::IDC_STATUS_SPEED,    CGpsConfigView::IDC_STATUS_SPEED_UNIT,
};
// Takes the place of the criteria: showSpeedRuleView switches the two lists against each other.
const std::initializer_list<int> kSpeedRuleControls = {
    CGpsConfigView::IDC_RULE_LOW,    CGpsConfigView::IDC_RULE_MIDDLE, CGpsConfigView::IDC_RULE_HIGH,
    CGpsConfigView::IDC_LOW_LABEL,   CGpsConfigView::IDC_HIGH_LABEL,  CGpsConfigView::IDC_LOW_SLIDER,
    CGpsConfigView::IDC_HIGH_SLIDER, CGpsConfigView::IDC_LOW_VALUE,   CGpsConfigView::IDC_HIGH_VALUE,
};
// The alarm's edits and captions without its check box, which has to stay enabled so that the user
// can turn the row on again.
const std::initializer_list<int> kAlarmRow = {
    CGpsConfigView::IDC_ALARM_OVER, CGpsConfigView::IDC_ALARM_SPEED,   CGpsConfigView::IDC_ALARM_KMH,
    CGpsConfigView::IDC_ALARM_FOR,  CGpsConfigView::IDC_ALARM_SECONDS, CGpsConfigView::IDC_ALARM_SECONDS_UNIT,
};

wxString number(int value)
{
    return wxString::Format("%d", value);
}

// The integer of an edit; empty text (or none) gives 0.
int editInt(wxWindow* window)
{
    // The cast gives null for a null pointer and for another kind of control, so both end in 0
    // like an empty edit.
    auto* edit = dynamic_cast<wxTextCtrl*>(window);
    long value = 0;
    if (!edit || !edit->GetValue().ToLong(&value))
        return 0;
    return static_cast<int>(value);
}

// String 261 with the percentage and "%".
wxString memoryText(int percent)
{
    // The translated text is the format string itself, so it has to take an integer first and a
    // wide string second. With the percent sign passed as an argument, the translation needs no
    // doubled one.
    CString text;
    text.Format(plat::runtimeFormat(langString(261).GetString()), percent, L"%");
    return wxString(text.GetString());
}

// One text with one number put in, such as string 434 with the low speed. The text must hold no
// second placeholder, as only one argument is passed; string 435 takes two speeds and is formatted
// in updateSpeedRuleTexts.
wxString ruleText(int id, int first)
{
    CString text;
    text.Format(plat::runtimeFormat(langString(id).GetString()), first);
    return wxString(text.GetString());
}
} // namespace

// The page flag is fixed for the life of the view and decides which controls exist. Test m_bPage
// before looking up a page-only id directly in m_controls, where operator[] would insert a null
// entry for it.
CGpsConfigView::CGpsConfigView(wxWindow* parent, bool page) : wxPanel(parent, wxID_ANY), m_bPage(page)
{
    m_nLogMode = CRegistrySetting::g_GetGPSLogMode();
    if (const std::vector<DataLogOption_S>* options = CRegistrySetting::g_GetGPSLogOptions())
        m_options = *options;
    // Brings the table to its fixed size whether the stored one was absent, shorter or longer, so
    // a mode below that count can serve as an index.
    m_options.resize(CRegistrySetting::kDataLogOptionCount);
    buildControls();
}

// Files the window under its id and hands it back, so creating, registering and placing it fit in
// one expression. The map only borrows the pointer: the panel is the parent and destroys its
// children.
wxWindow* CGpsConfigView::add(int id, wxWindow* window)
{
    m_controls[id] = window;
    return window;
}

// Ids without a control are passed over, so a list may name one that this variant did not create.
// The count test comes first because operator[] alone would add a null entry for the missing id.
void CGpsConfigView::show(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (wxWindow* w = m_controls.count(id) ? m_controls[id] : nullptr)
            w->Show(on);
}

// Greys controls out without hiding them; buildRequest looks at both states of an option box.
// Missing ids are passed over as in show.
void CGpsConfigView::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (wxWindow* w = m_controls.count(id) ? m_controls[id] : nullptr)
            w->Enable(on);
}

void CGpsConfigView::setLabel(int id, const wxString& text)
{
    if (m_controls.count(id))
        m_controls[id]->SetLabel(text);
}

// Reads check boxes and radio buttons alike; neither class derives from the other, hence the
// second cast. A missing id or another kind of control counts as not checked.
bool CGpsConfigView::checkedBox(int id) const
{
    const auto it = m_controls.find(id);
    if (it == m_controls.end())
        return false;
    if (auto* box = dynamic_cast<wxCheckBox*>(it->second))
        return box->GetValue();
    auto* radio = dynamic_cast<wxRadioButton*>(it->second);
    return radio && radio->GetValue();
}

// Creates most controls with empty labels, which loadTexts fills later; the page's extras get
// their texts here. The handlers are bound last, once the controls they belong to are in
// m_controls.
void CGpsConfigView::buildControls()
{
    // Refuses anything but digits as they are typed. Each control makes its own copy of the
    // validator, so this local one may go out of scope.
    const wxTextValidator digits(wxFILTER_DIGITS);
    auto label = [this](int id) { return add(id, new wxStaticText(this, id, "")); };
    auto check = [this](int id) { return add(id, new wxCheckBox(this, id, "")); };
    auto numberEdit = [this, &digits](int id) {
        return add(id, new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(70, -1), 0, digits));
    };
    auto row = [](std::initializer_list<wxWindow*> items) {
        auto* s = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* w : items)
            s->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        return s;
    };

    // Connection.
    auto* connection = new wxStaticBoxSizer(wxVERTICAL, this);
    add(IDC_CONNECTION_GROUP, connection->GetStaticBox());
    // wxRB_GROUP starts a radio group that the next radio button joins, so selecting one clears
    // the other. The overwrite and stop buttons further down form their own group the same way.
    auto* autoScan = add(IDC_AUTO_SCAN, new wxRadioButton(this, IDC_AUTO_SCAN, "", wxDefaultPosition,
                                                          wxDefaultSize, wxRB_GROUP));
    auto* manual = add(IDC_MANUAL_PORT, new wxRadioButton(this, IDC_MANUAL_PORT, ""));
    auto* comList = add(IDC_COM_PORT, new wxComboBox(this, IDC_COM_PORT, "", wxDefaultPosition, wxSize(260, -1)));
    auto* connect = add(IDC_CONNECT, new wxButton(this, IDC_CONNECT, ""));
    auto* reset = add(IDC_RESET, new wxButton(this, IDC_RESET, ""));
    // Two columns, filled left to right: auto scan beside Connect, manual port beside Reset, then
    // the port row on the left. The left column takes the spare width, so the buttons keep theirs.
    auto* connectionGrid = new wxFlexGridSizer(2, 10, 10);
    connectionGrid->AddGrowableCol(0);
    connectionGrid->Add(autoScan);
    connectionGrid->Add(connect, 0, wxEXPAND);
    connectionGrid->Add(manual);
    connectionGrid->Add(reset, 0, wxEXPAND);
    connectionGrid->Add(row({label(IDC_COM_LABEL), comList}), 0, wxLEFT, 16);
    connection->Add(connectionGrid, 0, wxEXPAND | wxALL, 4);

    auto* nameRow =
        row({label(IDC_NAME_LABEL),
             add(IDC_NAME, new wxTextCtrl(this, IDC_NAME, "", wxDefaultPosition, wxSize(220, -1)))});

    // Logging.
    auto* logging = new wxStaticBoxSizer(wxVERTICAL, this);
    add(IDC_LOG_GROUP, logging->GetStaticBox());
    logging->Add(add(IDC_LOG_MODE, new wxChoice(this, IDC_LOG_MODE)), 0, wxEXPAND | wxALL, 4);
    logging->Add(label(IDC_CRITERIA_LABEL), 0, wxLEFT, 4);
    // Six columns: check box, edit, unit, a gap, the logger's value and its unit. Each row has to
    // add exactly six items, or the cells after it shift.
    auto* criteria = new wxFlexGridSizer(6, 4, 8);
    auto criteriaRow = [&](int box, int edit, int unit, int status, int statusUnit) {
        criteria->Add(check(box), 0, wxALIGN_CENTER_VERTICAL);
        criteria->Add(numberEdit(edit));
        criteria->Add(label(unit), 0, wxALIGN_CENTER_VERTICAL);
        criteria->AddSpacer(20);
        criteria->Add(add(status, new wxStaticText(this, status, "??", wxDefaultPosition, wxSize(40, -1),
                                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE)),
                      0, wxALIGN_CENTER_VERTICAL);
        criteria->Add(label(statusUnit), 0, wxALIGN_CENTER_VERTICAL);
    };
    // Heading row: four empty cells put the label in the fifth column, above the logger's values,
    // and one more completes the row.
    criteria->AddSpacer(0);
    criteria->AddSpacer(0);
    criteria->AddSpacer(0);
    criteria->AddSpacer(0);
    criteria->Add(label(IDC_STATUS_LABEL));
    criteria->AddSpacer(0);
    criteriaRow(IDC_PERIOD_CHECK, IDC_PERIOD, IDC_PERIOD_UNIT, IDC_STATUS_PERIOD, IDC_STATUS_PERIOD_UNIT);
    criteriaRow(IDC_DISTANCE_CHECK, IDC_DISTANCE, IDC_DISTANCE_UNIT, IDC_STATUS_DISTANCE,
                IDC_STATUS_DISTANCE_UNIT);
    criteriaRow(IDC_SPEED_CHECK, IDC_SPEED, IDC_SPEED_UNIT, IDC_STATUS_SPEED, IDC_STATUS_SPEED_UNIT);
    logging->Add(criteria, 0, wxALL, 4);
    logging->Add(label(IDC_RULE_LOW), 0, wxLEFT, 4);
    logging->Add(label(IDC_RULE_MIDDLE), 0, wxLEFT, 4);
    logging->Add(label(IDC_RULE_HIGH), 0, wxLEFT, 4);
    auto slider = [this](int id, int low, int high) {
        return add(id, new wxSlider(this, id, low, low, high, wxDefaultPosition, wxSize(260, -1),
                                    wxSL_HORIZONTAL | wxSL_AUTOTICKS));
    };
    logging->Add(
        row({label(IDC_LOW_LABEL), slider(IDC_LOW_SLIDER, kLowSpeedMin, kLowSpeedMax), label(IDC_LOW_VALUE)}),
        0, wxLEFT, 4);
    logging->Add(row({label(IDC_HIGH_LABEL), slider(IDC_HIGH_SLIDER, kHighSpeedMin, kHighSpeedMax),
                      label(IDC_HIGH_VALUE)}),
                 0, wxLEFT, 4);
    if (m_bPage)
    {
        logging->Add(
            add(IDC_SWITCH_AT_5HZ, new wxStaticText(this, IDC_SWITCH_AT_5HZ, _("Switch is at 5Hz mode."))), 0,
            wxLEFT, 4);
        logging->Add(add(IDC_FIVE_HZ, new wxCheckBox(this, IDC_FIVE_HZ, _("Turn on 5 Hz log"))), 0, wxALL, 4);
    }

    // Memory.
    auto* memory = new wxStaticBoxSizer(wxVERTICAL, this);
    add(IDC_MEMORY_GROUP, memory->GetStaticBox());
    memory->Add(
        add(IDC_MEMORY_USED, new wxStaticText(this, IDC_MEMORY_USED, "", wxDefaultPosition, wxDefaultSize,
                                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE)),
        0, wxEXPAND | wxALL, 4);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(add(IDC_MEMORY_BAR, new wxGauge(this, IDC_MEMORY_BAR, 100)), 1,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bar->Add(add(IDC_CLEAR_LOG, new wxButton(this, IDC_CLEAR_LOG, "")));
    memory->Add(bar, 0, wxEXPAND | wxALL, 4);
    memory->Add(label(IDC_FULL_LABEL), 0, wxALL, 4);
    memory->Add(row({add(IDC_OVERWRITE, new wxRadioButton(this, IDC_OVERWRITE, "", wxDefaultPosition,
                                                          wxDefaultSize, wxRB_GROUP)),
                     add(IDC_STOP_LOG, new wxRadioButton(this, IDC_STOP_LOG, ""))}),
                0, wxALL, 4);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(connection, 0, wxEXPAND | wxALL, 6);
    top->Add(nameRow, 0, wxLEFT | wxRIGHT, 8);
    top->Add(logging, 0, wxEXPAND | wxALL, 6);
    top->Add(memory, 0, wxEXPAND | wxALL, 6);
    if (m_bPage)
    {
        top->Add(add(IDC_VIBRATION, new wxCheckBox(this, IDC_VIBRATION, _("Turn on Vibration Detector"))), 0,
                 wxLEFT, 8);
        top->Add(add(IDC_BUZZER, new wxCheckBox(this, IDC_BUZZER, _("Turn on Buzzer"))), 0, wxLEFT | wxTOP, 8);
        auto alarmLabel = [this](int id, const wxString& text) {
            return add(id, new wxStaticText(this, id, text));
        };
        auto alarmEdit = [this, &digits](int id) {
            return add(id, new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(50, -1), 0, digits));
        };
        top->Add(row({add(IDC_ALARM, new wxCheckBox(this, IDC_ALARM, _("alarm when:"))),
                      alarmLabel(IDC_ALARM_OVER, _("speed over")), alarmEdit(IDC_ALARM_SPEED),
                      alarmLabel(IDC_ALARM_KMH, "km/h"), alarmLabel(IDC_ALARM_FOR, _("continue for ")),
                      alarmEdit(IDC_ALARM_SECONDS), alarmLabel(IDC_ALARM_SECONDS_UNIT, _("seconds"))}),
                 0, wxALL, 8);
        // Stays out of sight until showDeviceInfo gets a record with the switch at 5 Hz.
        m_controls[IDC_SWITCH_AT_5HZ]->Hide();
    }
    SetSizer(top);

    // Setting a radio button from code raises no event, so updateEnableState can select the button
    // again without calling this handler in a loop.
    autoScan->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_bAutoScan = true;
        updateEnableState();
    });
    manual->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_bAutoScan = false;
        updateEnableState();
    });
    // m_nLogFullMode is 0 for overwriting and 1 for stopping, the reverse of overwriteWhenFull in
    // the logger's record, where 1 means overwrite.
    m_controls[IDC_OVERWRITE]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_nLogFullMode = 0;
        showLogCriteria();
    });
    m_controls[IDC_STOP_LOG]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_nLogFullMode = 1;
        showLogCriteria();
    });
    m_controls[IDC_LOG_MODE]->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onModeChange(); });
    m_controls[IDC_LOW_SLIDER]->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { updateSpeedRuleTexts(); });
    m_controls[IDC_HIGH_SLIDER]->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { updateSpeedRuleTexts(); });
    connect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onConnect(); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReset(); });
    m_controls[IDC_CLEAR_LOG]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClearLog(); });
    if (m_bPage)
    {
        m_controls[IDC_FIVE_HZ]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onFiveHz(); });
        m_controls[IDC_ALARM]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onAlarm(); });
    }
}

void CGpsConfigView::loadTexts()
{
    // Pairs each control with the number of its language string. One string may serve two
    // controls, as 369 does for the period's unit and for the unit of the logger's value beside
    // it.
    const std::pair<int, int> texts[] = {
        {IDC_CONNECTION_GROUP, 175},
        {IDC_AUTO_SCAN, 176},
        {IDC_MANUAL_PORT, 177},
        {IDC_COM_LABEL, 178},
        {IDC_CONNECT, 179},
        {IDC_RESET, 375},
        {IDC_NAME_LABEL, 334},
        {IDC_LOG_GROUP, 358},
        {IDC_CRITERIA_LABEL, 359},
        {IDC_PERIOD_CHECK, 367},
        {IDC_PERIOD_UNIT, 369},
        {IDC_DISTANCE_CHECK, 366},
        {IDC_DISTANCE_UNIT, 370},
        {IDC_SPEED_CHECK, 368},
        {IDC_SPEED_UNIT, 144},
        {IDC_STATUS_LABEL, 371},
        {IDC_STATUS_PERIOD_UNIT, 369},
        {IDC_STATUS_DISTANCE_UNIT, 370},
        {IDC_STATUS_SPEED_UNIT, 144},
        {IDC_LOW_LABEL, 437},
        {IDC_HIGH_LABEL, 438},
        {IDC_MEMORY_GROUP, 267},
        {IDC_CLEAR_LOG, 2815},
        {IDC_FULL_LABEL, 360},
        {IDC_OVERWRITE, 363},
        {IDC_STOP_LOG, 365},
    };
    for (const auto& [id, text] : texts)
        setLabel(id, langText(text));
    auto* modes = static_cast<wxChoice*>(m_controls[IDC_LOG_MODE]);
    // Cleared first, so a repeated initView does not list the modes twice. Each entry carries its
    // table index as client data, stored in the pointer value itself: it points to nothing and
    // must not be dereferenced or freed.
    modes->Clear();
    for (size_t i = 0; i < std::size(kLogModeTexts); ++i)
        modes->Append(langText(kLogModeTexts[i]), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    // Mode 9 is in no list entry: the list then shows nothing selected.
    if (m_nLogMode >= 0 && m_nLogMode < static_cast<int>(std::size(kLogModeTexts)))
        modes->SetSelection(m_nLogMode);
    else if (m_nLogMode != GpsConfigRequest_S::kSpeedRuleMode)
        modes->SetSelection(0);
}

void CGpsConfigView::fillComList()
{
    // The manual port is a serial device path: the ones met before and the ones plugged in now
    // are offered, any other (a bridge the discovery does not know, a pseudo-terminal) can be typed.
    auto* list = static_cast<wxComboBox*>(m_controls[IDC_COM_PORT]);
    list->Clear();
    // A set, so a path found both by the scan and among the numbered ports is offered once, and
    // the list comes out sorted.
    std::set<std::string> paths;
    for (const SerialDevice_S& device : plat::scanSerialDevices())
        paths.insert(device.stablePath());
    for (std::string& path : plat::numberedSerialPortPaths())
        paths.insert(std::move(path));
    for (const std::string& path : paths)
        list->Append(wxString::FromUTF8(path));
    // The stored port is put in as text, so it shows even when its device is not plugged in and
    // the list lacks it.
    list->SetValue(wxString::FromUTF8(plat::serialPortPath(CRegistrySetting::g_GetGPSComPort())));
    static_cast<wxGauge*>(m_controls[IDC_MEMORY_BAR])->SetRange(100);
}

// Turns the typed path into the port number that the settings keep; fillComList goes the other way
// with serialPortPath. Callers must stop on 0 and need no message of their own.
int CGpsConfigView::manualPort()
{
    const std::string path = static_cast<wxComboBox*>(m_controls[IDC_COM_PORT])->GetValue().utf8_string();
    if (plat::isSerialDevice(path))
        return plat::serialPortNumber(path);
    wxMessageBox(langText(126), "Lapmira", wxOK | wxICON_ERROR, this);
    return 0;
}

// info may be null and is read only when connected is set. The dialog keeps the pointer, so its
// record must stay alive until a later showDeviceInfo call replaces it.
void CGpsConfigView::initView(bool connected, const CDeviceInfo* info)
{
    loadTexts();
    m_bAutoScan = CRegistrySetting::g_GetGPSAutoScan();
    // Has to be known before showDeviceInfo, which calls showSpeedRuleView, where this flag keeps
    // the criteria hidden. It is false in the dialog and whenever there is no record.
    m_bSwitchAt5Hz = m_bPage && connected && info && info->switchAtFiveHz == 1;
    showDeviceInfo(connected, info);
    fillComList();
    showLogCriteria();
    updateEnableState();
    Layout();
}

void CGpsConfigView::showDeviceInfo(bool connected, const CDeviceInfo* info)
{
    m_bConnected = connected && info;
    // The page keeps no pointer because its onConnect passes a local record that is gone once the
    // handler returns.
    m_pDevice = m_bPage ? nullptr : info;
    if (!m_bConnected)
    {
        updateEnableState();
        // Formats a 0 and swaps the digit, so the translated sentence keeps its shape around the
        // question marks.
        wxString text = memoryText(0);
        text.Replace("0", "??");
        setLabel(IDC_MEMORY_USED, text);
        show({IDC_NAME_LABEL, IDC_NAME}, false);
        show(kSpeedRuleControls, false);
        if (m_bPage)
            show({IDC_FIVE_HZ}, false);
        fitWindow();
        return;
    }
    // Must come before showLogCriteria below, which fills the edits from the table entry updated
    // here.
    adoptLoggerCriteria(*info);
    const int percent = info->memoryUsedPercent;
    // The bar takes 0 to 100 only, so a report of 104 fills it completely while the text still
    // says 104.
    static_cast<wxGauge*>(m_controls[IDC_MEMORY_BAR])->SetValue(std::clamp(percent, 0, 100));
    setLabel(IDC_MEMORY_USED, memoryText(percent));
    setLabel(IDC_STATUS_PERIOD, number(info->logSeconds));
    setLabel(IDC_STATUS_DISTANCE, number(info->logMetres));
    setLabel(IDC_STATUS_SPEED, number(info->logSpeedKmh));
    // Without a name read from the logger the name controls vanish, and buildRequest neither
    // checks the edit nor puts a name in the request.
    m_bSupportsName = info->deviceNameRead == 1;
    show({IDC_NAME_LABEL, IDC_NAME}, m_bSupportsName);
    if (m_bSupportsName)
        static_cast<wxTextCtrl*>(m_controls[IDC_NAME])
            ->ChangeValue(
                wxString(info->deviceName.c_str() ? info->deviceName.c_str() : "", wxConvISO8859_1));
    // A logger without speed rules has this option not set, which hides the sliders whichever mode
    // is chosen. With it, the rules appear in mode 0 on the page and in kSpeedRuleMode in the
    // dialog.
    m_bSpeedRules = info->speedDependentLog != CDeviceInfo::kOptionNotSet;
    if (!m_bSpeedRules)
        showSpeedRuleView(false);
    else
    {
        auto* low = static_cast<wxSlider*>(m_controls[IDC_LOW_SLIDER]);
        auto* high = static_cast<wxSlider*>(m_controls[IDC_HIGH_SLIDER]);
        low->SetRange(kLowSpeedMin, kLowSpeedMax);
        high->SetRange(kHighSpeedMin, kHighSpeedMax);
        low->SetTickFreq(1);
        high->SetTickFreq(1);
        low->SetValue(info->lowSpeedKmh);
        high->SetValue(info->highSpeedKmh);
        updateSpeedRuleTexts();
        showSpeedRuleView(m_nLogMode == (m_bPage ? 0 : GpsConfigRequest_S::kSpeedRuleMode));
    }
    if (!m_bPage && m_captionSink && info->modelName.length() > 0)
        m_captionSink(langText(174) + ": " + wxString(info->modelName.c_str()));
    m_nLogFullMode = info->overwriteWhenFull == 1 ? 0 : 1;
    if (m_bPage)
    {
        auto* fiveHz = static_cast<wxCheckBox*>(m_controls[IDC_FIVE_HZ]);
        // The box is ticked and locked here. buildRequest turns a disabled box into -1, so what
        // the switch dictates is not sent as if the user had chosen it.
        if (info->switchAtFiveHz == 1)
        {
            fiveHz->Show();
            fiveHz->SetValue(true);
            fiveHz->Disable();
            show({IDC_SWITCH_AT_5HZ}, true);
            show({IDC_CRITERIA_LABEL}, false);
            show(kCriteriaControls, false);
        }
        else
        {
            // Three cases: not set hides the box, 1 ticks it, another value leaves it clear.
            // SetValue raises no event, so onFiveHz is called by hand to grey out or free the
            // criteria.
            fiveHz->Show(info->fiveHzLog != CDeviceInfo::kOptionNotSet);
            fiveHz->SetValue(info->fiveHzLog == 1);
            onFiveHz();
        }
        // A logger without the option gets no box, and buildRequest turns a hidden box into -1
        // rather than 0.
        auto optionBox = [this](int id, uint8_t value) {
            auto* box = static_cast<wxCheckBox*>(m_controls[id]);
            box->Show(value != CDeviceInfo::kOptionNotSet);
            box->SetValue(value == 1);
        };
        optionBox(IDC_VIBRATION, info->vibrationDetector);
        optionBox(IDC_BUZZER, info->buzzer);
        auto* alarm = static_cast<wxCheckBox*>(m_controls[IDC_ALARM]);
        if (info->speedAlarm == CDeviceInfo::kOptionNotSet)
        {
            alarm->Hide();
            show(kAlarmRow, false);
        }
        else if (info->speedAlarm == 1)
        {
            alarm->SetValue(true);
            static_cast<wxTextCtrl*>(m_controls[IDC_ALARM_SPEED])->ChangeValue(number(info->alarmSpeedKmh));
            static_cast<wxTextCtrl*>(m_controls[IDC_ALARM_SECONDS])->ChangeValue(number(info->alarmSeconds));
        }
        else
        {
            alarm->SetValue(false);
            enable(kAlarmRow, false);
        }
    }
    showLogCriteria();
    updateEnableState();
    fitWindow();
}

void CGpsConfigView::adoptLoggerCriteria(const CDeviceInfo& info)
{
    // At 5 Hz the switch or the rate sets the interval; the criteria the logger reports then are
    // not the user's.
    if (info.fiveHzLog == 1 || info.switchAtFiveHz == 1)
        return;
    // A mode outside the table has no entry that could take the values.
    if (m_nLogMode < 0 || m_nLogMode >= static_cast<int>(m_options.size()))
        return;
    DataLogOption_S& e = m_options[static_cast<size_t>(m_nLogMode)];
    // 0 is a criterion the logger does not use; a value it did not report leaves the table's.
    auto take = [](int held, bool& on, int32_t& value) {
        if (held == CDeviceInfo::kNotSet)
            return;
        // A report of 5 ticks the criterion and stores 5. A report of 0 unticks it but keeps the
        // old value, so the edit still offers that number when the user ticks the box again.
        on = held > 0;
        if (held > 0)
            value = held;
    };
    take(info.logSeconds, e.periodChecked, e.period);
    take(info.logMetres, e.distanceChecked, e.distance);
    take(info.logSpeedKmh, e.speedChecked, e.speed);
}

// The record is a member because the dialog's m_pDevice points to it afterwards. It is reset first
// so that nothing from an earlier read remains in it if this one fails.
bool CGpsConfigView::showLoggerAgain()
{
    CGPSCmdObj::getInstance();
    m_readBack.reset();
    const bool read = CGPSCmdObj::gpsConnectAndReadConfig(&m_readBack);
    showDeviceInfo(read, &m_readBack);
    return read;
}

void CGpsConfigView::fitWindow()
{
    // Best sizes are cached, so without this the layout could still reckon with the controls as
    // they were before some were shown, hidden or relabelled.
    InvalidateBestSize();
    Layout();
    // What the logger brings (its name, its speed rules) is shown after the window was sized:
    // without more room the sizers squeeze the memory group's label under its radio buttons.
    if (wxWindow* top = wxGetTopLevelParent(this))
        growToFitSizer(*top);
}

// Works from m_bConnected and m_bAutoScan alone, so it can be called after either changes and as
// often as needed. Connect and the logging controls are not in the list and stay usable without a
// logger.
void CGpsConfigView::updateEnableState()
{
    enable({IDC_MEMORY_USED, IDC_MEMORY_BAR, IDC_RESET, IDC_NAME_LABEL, IDC_NAME, IDC_FULL_LABEL,
            IDC_OVERWRITE, IDC_STOP_LOG},
           m_bConnected);
    static_cast<wxRadioButton*>(m_controls[m_bAutoScan ? IDC_AUTO_SCAN : IDC_MANUAL_PORT])->SetValue(true);
    enable({IDC_COM_LABEL, IDC_COM_PORT}, !m_bAutoScan);
}

// Fills the controls from m_nLogFullMode and the table, the opposite of saveLogCriteria. Edits not
// yet saved are overwritten, which is why onModeChange saves first. A mode outside the table
// leaves the criteria controls as they are.
void CGpsConfigView::showLogCriteria()
{
    static_cast<wxRadioButton*>(m_controls[m_nLogFullMode == 0 ? IDC_OVERWRITE : IDC_STOP_LOG])
        ->SetValue(true);
    if (m_nLogMode >= 0 && m_nLogMode < static_cast<int>(m_options.size()))
    {
        const DataLogOption_S& e = m_options[static_cast<size_t>(m_nLogMode)];
        static_cast<wxCheckBox*>(m_controls[IDC_PERIOD_CHECK])->SetValue(e.periodChecked);
        static_cast<wxCheckBox*>(m_controls[IDC_DISTANCE_CHECK])->SetValue(e.distanceChecked);
        static_cast<wxCheckBox*>(m_controls[IDC_SPEED_CHECK])->SetValue(e.speedChecked);
        static_cast<wxTextCtrl*>(m_controls[IDC_SPEED])->ChangeValue(number(e.speed));
        static_cast<wxTextCtrl*>(m_controls[IDC_PERIOD])->ChangeValue(number(e.period));
        static_cast<wxTextCtrl*>(m_controls[IDC_DISTANCE])->ChangeValue(number(e.distance));
    }
    // The speed rules belong to different modes: mode 0, the first list entry, on the page, and
    // kSpeedRuleMode, which has no list entry, in the dialog. Both also need a logger that
    // supports them.
    if (m_bPage)
        showSpeedRuleView(m_bSpeedRules && m_nLogMode == 0);
    else
        showSpeedRuleView(m_bSpeedRules && m_nLogMode == GpsConfigRequest_S::kSpeedRuleMode);
}

// Must run while m_nLogMode still names the mode on screen, or the values land in another mode's
// entry. It changes only the table in memory, and an emptied edit is kept as 0.
void CGpsConfigView::saveLogCriteria()
{
    if (m_nLogMode < 0 || m_nLogMode >= static_cast<int>(m_options.size()))
        return;
    DataLogOption_S& e = m_options[static_cast<size_t>(m_nLogMode)];
    e.periodChecked = checkedBox(IDC_PERIOD_CHECK);
    e.distanceChecked = checkedBox(IDC_DISTANCE_CHECK);
    e.speedChecked = checkedBox(IDC_SPEED_CHECK);
    e.speed = editInt(m_controls[IDC_SPEED]);
    e.period = editInt(m_controls[IDC_PERIOD]);
    e.distance = editInt(m_controls[IDC_DISTANCE]);
}

void CGpsConfigView::showSpeedRuleView(bool on)
{
    // With the switch at 5 Hz the logger's own rate rules: the criteria stay hidden.
    show(kCriteriaControls, !on && !m_bSwitchAt5Hz);
    show(kSpeedRuleControls, on);
    fitWindow();
}

// Rewrites the rule texts from the slider positions. With the sliders at 5 and 60, string 434 gets
// 5, string 435 gets 5 and 60, string 436 gets 60, and string 433 is used once for each value
// beside its slider.
void CGpsConfigView::updateSpeedRuleTexts()
{
    const int low = static_cast<wxSlider*>(m_controls[IDC_LOW_SLIDER])->GetValue();
    const int high = static_cast<wxSlider*>(m_controls[IDC_HIGH_SLIDER])->GetValue();
    setLabel(IDC_LOW_LABEL, langText(437));
    setLabel(IDC_HIGH_LABEL, langText(438));
    setLabel(IDC_LOW_VALUE, ruleText(433, low));
    setLabel(IDC_HIGH_VALUE, ruleText(433, high));
    setLabel(IDC_RULE_LOW, ruleText(434, low));
    CString middle;
    middle.Format(plat::runtimeFormat(langString(435).GetString()), low, high);
    setLabel(IDC_RULE_MIDDLE, wxString(middle.GetString()));
    setLabel(IDC_RULE_HIGH, ruleText(436, high));
}

void CGpsConfigView::onModeChange()
{
    auto* modes = static_cast<wxChoice*>(m_controls[IDC_LOG_MODE]);
    const int selection = modes->GetSelection();
    // With nothing selected, as in kSpeedRuleMode, there is no client data to read, so the mode
    // stays.
    if (selection == wxNOT_FOUND)
        return;
    // Comes before m_nLogMode changes; the other way round, the old mode's values would be stored
    // in the new mode's entry and then shown there.
    saveLogCriteria();
    m_nLogMode =
        static_cast<int>(reinterpret_cast<intptr_t>(modes->GetClientData(static_cast<unsigned>(selection))));
    showLogCriteria();
}

void CGpsConfigView::onConnect()
{
    // With auto scan a port of 0 is expected. In manual mode it means the typed path was refused,
    // and the handler ends before it stores anything.
    const int port = m_bAutoScan ? 0 : manualPort();
    if (!m_bAutoScan && port == 0)
        return;
    // gpsReconnect is given no arguments, so the choice goes into the settings before the call.
    CRegistrySetting::g_SetGPSAutoScan(m_bAutoScan);
    if (!m_bAutoScan)
        CRegistrySetting::g_SetGPSComPort(port);
    CGPSCmdObj::getInstance();
    CGPSCmdObj::gpsReconnect();
    if (m_bPage)
    {
        // A local record will do, as the page keeps no pointer to it. The switch flag is again set
        // before showDeviceInfo needs it. After a failed read the page stays as it was.
        CDeviceInfo fresh;
        if (CGPSCmdObj::gpsConnectAndReadConfig(&fresh))
        {
            m_bSwitchAt5Hz = fresh.switchAtFiveHz == 1;
            showDeviceInfo(true, &fresh);
        }
        return;
    }
    // One record for the whole run, as the dialog keeps showing it.
    static CDeviceInfo s_record;
    // m_pDevice will point to this record. Being static it outlives the view, so a pointer taken
    // from shownRecord stays valid, but the next Connect changes what it points to.
    s_record.reset();
    const bool read = CGPSCmdObj::gpsConnectAndReadConfig(&s_record);
    showDeviceInfo(read, &s_record);
}

void CGpsConfigView::onReset()
{
    if (wxMessageBox(langText(372), "Lapmira", wxYES_NO, this) != wxYES)
        return;
    // Auto scan falls back on the stored port number here, whereas onConnect passes over the port
    // altogether.
    const int port = m_bAutoScan ? CRegistrySetting::g_GetGPSComPort() : manualPort();
    if (port == 0)
        return;
    CGPSCmdObj::getInstance();
    // The connection flag is passed by address, so the call can change it; updateEnableState then
    // brings the controls in line.
    CGPSCmdObj::gpsResetDevice(m_bAutoScan, port, &m_bConnected);
    updateEnableState();
    // Stays last because the callback may end the window that holds this view. It is empty until
    // setEndWindow is called, and then nothing is closed.
    if (m_endWindow)
        m_endWindow();
}

void CGpsConfigView::onClearLog()
{
    if (wxMessageBox(langText(180), "Lapmira", wxYES_NO, this) != wxYES)
        return;
    CGPSCmdObj::getInstance();
    // Code 1 is the success answer, as in writeSettings. Any other code leaves the bar and the
    // window as they are.
    if (CGPSCmdObj::gpsClearDeviceLog()->code != 1)
        return;
    static_cast<wxGauge*>(m_controls[IDC_MEMORY_BAR])->SetValue(0);
    if (m_endWindow)
        m_endWindow();
}

// The criteria are greyed out, not cleared, so unticking the box gives them back as they were.
// saveLogCriteria reads them even while they are disabled.
void CGpsConfigView::onFiveHz()
{
    enable({IDC_PERIOD_CHECK, IDC_DISTANCE_CHECK, IDC_PERIOD, IDC_DISTANCE, IDC_SPEED_CHECK, IDC_SPEED},
           !checkedBox(IDC_FIVE_HZ));
}

void CGpsConfigView::onAlarm()
{
    enable(kAlarmRow, checkedBox(IDC_ALARM));
}

// Port and name are checked before the first field is assigned, so a refusal leaves the request as
// it came in. Nothing is sent here; that is left to writeSettings.
bool CGpsConfigView::buildRequest(GpsConfigRequest_S& request, CString& name)
{
    const int port = m_bAutoScan ? CRegistrySetting::g_GetGPSComPort() : manualPort();
    if (port == 0)
        return false;
    saveLogCriteria();
    if (m_bSupportsName)
    {
        auto* edit = static_cast<wxTextCtrl*>(m_controls[IDC_NAME]);
        const std::wstring text = edit->GetValue().ToStdWstring();
        // At most 31 characters, each with a code up to 255, matching the ISO 8859-1 conversion in
        // showDeviceInfo: é (233) passes, ł (322) is refused. The cast to unsigned makes a
        // negative wchar_t huge, so it is refused too.
        bool valid = static_cast<int>(text.size()) <= kMaxNameLength;
        for (wchar_t c : text)
            valid = valid && static_cast<unsigned>(c) <= 255;
        if (!valid)
        {
            CString message;
            message.Format(plat::runtimeFormat(langString(373).GetString()), kMaxNameLength);
            wxMessageBox(wxString(message.GetString()), "Lapmira", wxOK, this);
            edit->SelectAll();
            edit->ShowPosition(0);
            edit->SetFocus();
            return false;
        }
        name = CString(text);
        // Spaces become underscores, so "My Car" is sent as "My_Car". An empty name turns into a
        // single space, which has to happen after the replacement or it would become an underscore
        // as well.
        name.Replace(L" ", L"_");
        if (name.IsEmpty())
            name = L" ";
    }
    request.autoScan = m_bAutoScan;
    request.comPort = port;
    request.logMode = m_nLogMode;
    request.logFullMode = m_nLogFullMode;
    // Passed as a pointer, not a copy, so the request must not outlive this view.
    request.options = &m_options;
    request.connected = m_bConnected;
    request.autoHotStart = m_bAutoHotStart;
    request.supportDeviceName = m_bSupportsName;
    if (m_bSupportsName)
        request.deviceName = name;
    request.speedRules = m_bSpeedRules;
    if (m_bSpeedRules)
    {
        request.lowSpeed = static_cast<wxSlider*>(m_controls[IDC_LOW_SLIDER])->GetValue();
        request.highSpeed = static_cast<wxSlider*>(m_controls[IDC_HIGH_SLIDER])->GetValue();
    }
    if (!m_bPage)
    {
        // The dialog shows none of the extra options, so it leaves them as the logger has them
        // (a 0 would switch them off on a logger reached through Connect).
        request.fiveHzLog = request.vibrationDetector = request.buzzer = -1;
        return true;
    }
    // Gives 1 for a ticked box, 0 for a clear one and -1 for a box that is hidden or disabled,
    // where the user could make no choice.
    auto option = [this](int id) {
        wxWindow* w = m_controls[id];
        return w->IsEnabled() && w->IsShown() ? (checkedBox(id) ? 1 : 0) : -1;
    };
    request.fiveHzLog = option(IDC_FIVE_HZ);
    request.vibrationDetector = option(IDC_VIBRATION);
    request.buzzer = option(IDC_BUZZER);
    request.switchAt5Hz = m_bSwitchAt5Hz;
    request.alarm = checkedBox(IDC_ALARM);
    if (request.alarm)
    {
        // The defaults go in first, and each edit replaces its own only if it holds at least 1: an
        // empty speed with 5 seconds gives 100 km/h and 5 seconds.
        request.alarmSpeed = kDefaultAlarmSpeed;
        request.alarmSeconds = kDefaultAlarmSeconds;
        const int speed = editInt(m_controls[IDC_ALARM_SPEED]);
        const int seconds = editInt(m_controls[IDC_ALARM_SECONDS]);
        if (speed >= 1)
            request.alarmSpeed = speed;
        if (seconds >= 1)
            request.alarmSeconds = seconds;
    }
    return true;
}

// kWriteRefused must stay the enum's zero value, since the page's applyToDevice returns this
// outcome as a bool and expects only a refusal to become false.
CGpsConfigView::WriteOutcome_E CGpsConfigView::writeSettings(const CDevScheduleList* schedules)
{
    GpsConfigRequest_S request;
    CString name;
    if (!buildRequest(request, name))
        return kWriteRefused;
    // Only the page passes schedules on; the dialog sends none, whatever the caller gave.
    request.schedules = m_bPage ? schedules : nullptr;
    CGPSCmdObj::getInstance();
    const CmdResult* result = CGPSCmdObj::gpsConfigGPS(request);
    // gpsConfigGPS is called even without a logger. Its result is not looked at in that case, and
    // with a logger a null result counts as a failure.
    if (!request.connected)
        return kWriteStoredOnly;
    return result && result->code == 1 ? kWriteTaken : kWriteFailed;
}
