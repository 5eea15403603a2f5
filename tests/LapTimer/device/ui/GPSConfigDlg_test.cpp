// The GPS module settings dialog under Xvfb, writing to a simulated logger on a real pty.
#include "GPSConfigDlg.h"

#include "DevClock.h"
#include "DeviceInfo.h"
#include "GpsConfigView.h"
#include "GpsDevice.h"
#include "RegistrySetting.h"
#include "WxGpsCmdUi.h"
#include "support/Files.h"
#include "support/SimLoggerOnPort.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"

#include "LangString.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
using View = CGpsConfigView;

// Opens the settings dialog modally and plays the user from a script. A test queues interact()
// callbacks for dialogs and answer() replies for message boxes, and then ShowModal() blocks while
// the script runs, so everything must be queued beforehand. Tests without a logger hand the dialog
// a filled CDeviceInfo; the others plug in a CSimLogger and compare its settings with what the
// dialog shows and writes. Log mode, port and language are shared by the whole program, so tests
// set the ones they depend on before a dialog is built.
template <class T> T* control(wxWindow& w, int id)
{
    // Null when no window has the id or when it is of another class, so a wrong template argument
    // shows up as a null pointer.
    return dynamic_cast<T*>(w.FindWindow(id));
}

wxString label(wxWindow& w, int id)
{
    return w.FindWindow(id)->GetLabel();
}

// IsShown() tells the control's own flag, whether or not its parents are visible.
bool shown(wxWindow& w, int id)
{
    return w.FindWindow(id)->IsShown();
}

// wx also counts a disabled parent here, so a control can read as disabled without having been
// switched off itself.
bool enabled(wxWindow& w, int id)
{
    return w.FindWindow(id)->IsEnabled();
}

// SetSelection() sends no event, so the dialog would not notice the change; the event a user's
// pick would cause is built by hand and handled before this returns.
void choose(wxWindow& w, int id, int index)
{
    auto* list = control<wxChoice>(w, id);
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(list);
    event.SetInt(index);
    list->HandleWindowEvent(event);
}

// As with choose(), setting the value alone is silent; the hand-made event makes the dialog update
// its texts.
void slide(wxWindow& w, int id, int value)
{
    auto* slider = control<wxSlider>(w, id);
    slider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, id);
    event.SetEventObject(slider);
    event.SetInt(value);
    slider->HandleWindowEvent(event);
}

// A logger's record without any logger behind it. The device name is left unread, which keeps the
// name field hidden, and the overwrite option is marked as not set.
CDeviceInfo loggerRecord()
{
    CDeviceInfo info;
    info.modelName = L"DJ-K2700NV";
    info.memoryUsedPercent = 37;
    info.logSeconds = 1;
    info.logMetres = 0;
    info.logSpeedKmh = 0;
    info.overwriteWhenFull = CDeviceInfo::kOptionNotSet;
    return info;
}
} // namespace

TEST(GPSConfigDlg, NotConnectedAndConnectedStates)
{
    // Mode 0 is a view with time, distance and speed criteria, so the speed-rule sliders stay
    // hidden.
    CRegistrySetting::g_SetGPSLogMode(0);
    CGPSConfigDlg idle(nullptr);
    testenv::ModalScript script;
    script.interact("Configure GPS module", [](wxDialog& d) {
        EXPECT_EQ(label(d, View::IDC_MEMORY_USED), "?? % Memory Used");
        EXPECT_FALSE(shown(d, View::IDC_NAME));
        EXPECT_FALSE(shown(d, View::IDC_NAME_LABEL));
        EXPECT_FALSE(shown(d, View::IDC_LOW_SLIDER));
        EXPECT_FALSE(shown(d, View::IDC_RULE_LOW));
        EXPECT_TRUE(shown(d, View::IDC_PERIOD_CHECK));
        EXPECT_FALSE(enabled(d, View::IDC_RESET));
        EXPECT_FALSE(enabled(d, View::IDC_OVERWRITE));
        EXPECT_FALSE(enabled(d, View::IDC_STOP_LOG));
        EXPECT_TRUE(enabled(d, View::IDC_CLEAR_LOG));
        EXPECT_TRUE(enabled(d, View::IDC_CONNECT));
        EXPECT_TRUE(enabled(d, wxID_OK));
        // The callback has to end the dialog, otherwise ShowModal() below would not return.
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(idle.ShowModal(), wxID_CANCEL);

    // Declared before the dialog, which keeps only a pointer to it, so the record outlives its
    // user.
    CDeviceInfo info = loggerRecord();
    CGPSConfigDlg dlg(nullptr);
    // Connection state and record are set before ShowModal(), so the dialog opens as if Connect
    // had already succeeded.
    dlg.m_bConnected = true;
    dlg.m_pDeviceInfo = &info;
    script.interact("Configure GPS module", [](wxDialog& d) {
        // The script was given only the start of this title; the model name follows once a logger
        // is known.
        EXPECT_EQ(d.GetTitle(), "Configure GPS module: DJ-K2700NV");
        EXPECT_EQ(label(d, View::IDC_MEMORY_USED), "37 % Memory Used");
        EXPECT_EQ(control<wxGauge>(d, View::IDC_MEMORY_BAR)->GetValue(), 37);
        EXPECT_EQ(label(d, View::IDC_STATUS_PERIOD), "1");
        EXPECT_EQ(label(d, View::IDC_STATUS_DISTANCE), "0");
        EXPECT_EQ(label(d, View::IDC_STATUS_SPEED), "0");
        EXPECT_TRUE(control<wxRadioButton>(d, View::IDC_STOP_LOG)->GetValue()); // 0xFF: not read
        EXPECT_TRUE(enabled(d, View::IDC_RESET));
        EXPECT_FALSE(shown(d, View::IDC_NAME)); // no name support
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}

// Edits belong to a log mode: leaving the mode keeps them and coming back shows them again, all
// inside one open dialog.
TEST(GPSConfigDlg, CriteriaSurviveModeSwitchesAndSpeedRulesShowTheirTexts)
{
    CRegistrySetting::g_SetGPSLogMode(1);
    CDeviceInfo info = loggerRecord();
    CGPSConfigDlg dlg(nullptr);
    dlg.m_bConnected = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Configure GPS module", [](wxDialog& d) {
        // ChangeValue() sends no text event, so the 7 has to be picked up from the field when the
        // mode is switched.
        control<wxTextCtrl>(d, View::IDC_PERIOD)->ChangeValue("7");
        control<wxCheckBox>(d, View::IDC_PERIOD_CHECK)->SetValue(true);
        choose(d, View::IDC_LOG_MODE, 2);
        // The field now shows the other mode's period, not the 7 typed for mode 1.
        EXPECT_NE(control<wxTextCtrl>(d, View::IDC_PERIOD)->GetValue(), "7");
        choose(d, View::IDC_LOG_MODE, 1);
        EXPECT_EQ(control<wxTextCtrl>(d, View::IDC_PERIOD)->GetValue(), "7");
        EXPECT_TRUE(control<wxCheckBox>(d, View::IDC_PERIOD_CHECK)->GetValue());
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    // Cancel stores nothing.
    EXPECT_EQ(CRegistrySetting::g_GetGPSLogMode(), 1);

    // Speed rules and the stored mode 9: the dialog opens on the speed-rule view.
    CRegistrySetting::g_SetGPSLogMode(9);
    // The same record now reports speed rules with limits 5 and 30 km/h, the starting point for
    // the slider moves below.
    info.speedDependentLog = 1;
    info.lowSpeedKmh = 5;
    info.highSpeedKmh = 30;
    CGPSConfigDlg rules(nullptr);
    rules.m_bConnected = true;
    rules.m_pDeviceInfo = &info;
    script.interact("Configure GPS module", [](wxDialog& d) {
        EXPECT_TRUE(shown(d, View::IDC_LOW_SLIDER));
        EXPECT_FALSE(shown(d, View::IDC_PERIOD_CHECK));
        // Low first, then high: from 5 and 30 to 10 and 30, then 10 and 50, so the low limit stays
        // below the high one at each step.
        slide(d, View::IDC_LOW_SLIDER, 10);
        slide(d, View::IDC_HIGH_SLIDER, 50);
        // Two limits make three rules: below 10, from 10 to 50, and above 50.
        EXPECT_EQ(label(d, View::IDC_RULE_LOW), "Log every 30 seconds when speed below 10 km/h");
        EXPECT_EQ(label(d, View::IDC_RULE_MIDDLE), "Log every 15 seconds when speed between 10 and 50 km/h");
        // The comparison is exact, including the three spaces before the one-digit 5.
        EXPECT_EQ(label(d, View::IDC_RULE_HIGH), "Log every   5 seconds when speed above 50 km/h");
        EXPECT_EQ(label(d, View::IDC_LOW_VALUE), "10 km/h");
        EXPECT_EQ(label(d, View::IDC_HIGH_VALUE), "50 km/h");
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(rules.ShowModal(), wxID_CANCEL);
}

TEST(GPSConfigDlg, NameIsCheckedThenWrittenToTheLogger)
{
    // Declared first, so the clock outlives the two objects built on it.
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    sim.setSetting("name", "Old");
    CRegistrySetting::g_SetGPSLogMode(0);
    CDeviceInfo info;
    // Reads the name "Old" from the simulated logger into the record. A name marked as read is
    // what makes the dialog show the name field.
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, info, clock), 0);
    ASSERT_EQ(info.deviceNameRead, 1);

    CGPSConfigDlg dlg(nullptr);
    dlg.m_bConnected = true;
    dlg.m_pDeviceInfo = &info;
    // One character over the limit of 31.
    const wxString name32(L'A', 32);
    testenv::ModalScript script;
    script.interact("Configure GPS module", [&](wxDialog& d) {
        auto* name = control<wxTextCtrl>(d, View::IDC_NAME);
        EXPECT_TRUE(name->IsShown());
        EXPECT_EQ(name->GetValue(), "Old");
        // One name is too long, the other has a letter outside plain English.
        for (const wxString& bad : {name32, wxString(L"Caf\u0101")})
        {
            name->ChangeValue(bad);
            EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
            // A refused name must not close the dialog, although OK was pressed.
            EXPECT_TRUE(d.IsModal());
            long from = 0, to = 0;
            name->GetSelection(&from, &to);
            // The whole name is selected for retyping: 32 characters the first time, 4 the second.
            EXPECT_EQ(to - from, static_cast<long>(bad.length()));
        }
        // Both refusals came before anything was sent, so the logger still has its old name.
        EXPECT_EQ(sim.setting("name"), "Old");
        // 31 plain characters pass; Apply writes and keeps the dialog.
        name->ChangeValue(wxString(L'B', 31));
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        EXPECT_EQ(sim.setting("name"), std::string(31, 'B'));
        name->ChangeValue("");
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        // An empty name reaches the logger as a single space.
        EXPECT_EQ(sim.setting("name"), " ");
        name->ChangeValue("My Bike");
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    const wxString refused =
        "Device name is invalid string(only English or Digit is valid for the name field) or "
        "more then 31 characters. Please input the device name again.";
    // Replies are used in the order of the clicks: two refused names, then two successful Apply
    // clicks. The final OK has no reply queued, since it writes and closes without a message.
    script.answer(refused, wxID_OK);
    script.answer(refused, wxID_OK);
    script.answer("The data logger took the new settings.", wxID_OK);
    script.answer("The data logger took the new settings.", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // The space typed in the name arrives as an underscore.
    EXPECT_EQ(sim.setting("name"), "My_Bike");
    EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), sim.portNumber());
}

TEST(GPSConfigDlg, TheManualPortIsATypedSerialDevicePath)
{
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    // Starts with no port stored, so the checks after each refusal can tell that nothing was
    // written.
    CRegistrySetting::g_SetGPSComPort(0);
    CRegistrySetting::g_SetGPSLogMode(0);
    // Named like a serial device but a plain file, so a check of the name alone would let it
    // through.
    const std::string file = testenv::makeTempDir("port") + "/ttyUSB0";
    testenv::writeFile(file, "not a port");

    CGPSConfigDlg dlg(nullptr);
    testenv::ModalScript script;
    script.interact("Configure GPS module", [&](wxDialog& d) {
        auto* port = control<wxComboBox>(d, View::IDC_COM_PORT);
        ASSERT_TRUE(port);
        EXPECT_TRUE(port->IsEnabled());
        // Not a terminal, a plain file, nothing at all: refused, the stored port unchanged.
        for (const std::string& bad : {std::string("/dev/null"), file, std::string("/nonexistent/ttyS0")})
        {
            port->SetValue(wxString::FromUTF8(bad));
            EXPECT_TRUE(testenv::pressButton(d, View::IDC_CONNECT));
            EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), 0) << bad;
        }
        EXPECT_EQ(sim.queryCount(""), 0);
        // The simulated logger's terminal, typed: stored and read.
        port->SetValue(wxString::FromUTF8(sim.path()));
        EXPECT_TRUE(testenv::pressButton(d, View::IDC_CONNECT));
        // The path was typed, but the setting is a number, so the path has to be turned into the
        // simulated logger's port number.
        EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), sim.portNumber());
        // The query shows that Connect really talked to the logger and did not merely store the
        // port.
        EXPECT_GT(sim.queryCount("PNKV000"), 0);
        EXPECT_TRUE(enabled(d, View::IDC_RESET));
        d.EndModal(wxID_CANCEL);
    });
    // One failure message for each of the three refused ports; the successful Connect shows none.
    for (int i = 0; i < 3; ++i)
        script.answer("Failed to connect GPS module!", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);

    // Next time the stored port is shown and offered.
    CGPSConfigDlg again(nullptr);
    script.interact("Configure GPS module", [&](wxDialog& d) {
        auto* port = control<wxComboBox>(d, View::IDC_COM_PORT);
        // Only the number was stored, so the dialog has to turn it back into the path.
        EXPECT_EQ(port->GetValue().utf8_string(), sim.path());
        EXPECT_NE(port->FindString(wxString::FromUTF8(sim.path())), wxNOT_FOUND);
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(again.ShowModal(), wxID_CANCEL);
}

// After Connect the window grows to hold what the logger brings (its name, its settings): no
// control is drawn over another or falls outside the window. Apply says, in the chosen language,
// whether the logger took the settings, kept them only here, or did not take them.
TEST(GPSConfigDlg, AfterConnectNothingOverlapsAndApplySaysWhatTheLoggerDid)
{
    // The language is shared by the whole program; the destructor puts English back on every way
    // out of the test, so later tests find their texts.
    struct Restore
    {
        ~Restore() { setLangStringLanguage(kLangEnglishUS); }
    } restore;
    // From here on the texts are German, so the script's title and message texts are German as
    // well.
    setLangStringLanguage(1031);
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    sim.setSetting("name", "Old");
    CRegistrySetting::g_SetGPSLogMode(0);

    // Shown controls of the settings squeezed below the size they need (the toolkit draws them at
    // that size anyway, over their neighbours), pairs that overlap, and controls outside the window.
    const auto layoutFaults = [](wxDialog& d) {
        std::vector<std::string> faults;
        std::vector<wxWindow*> shownControls;
        // The siblings of the Connect button are the settings controls. Static boxes are left out
        // because they surround other controls and would count as overlaps.
        for (wxWindow* w : d.FindWindow(View::IDC_CONNECT)->GetParent()->GetChildren())
            if (w->IsShown() && !dynamic_cast<wxStaticBox*>(w))
                shownControls.push_back(w);
        // This rectangle starts at 0,0, so a control's screen position is converted to the
        // dialog's coordinates before the two are compared.
        const wxRect client(wxPoint(0, 0), d.GetClientSize());
        for (size_t i = 0; i < shownControls.size(); ++i)
        {
            const wxRect a = shownControls[i]->GetScreenRect();
            // The size below which the content no longer fits: a control that needs 90 pixels and
            // gets 80 is reported as squeezed.
            const wxSize need = shownControls[i]->GetEffectiveMinSize();
            if (a.width < need.x || a.height < need.y)
                faults.push_back(std::to_string(shownControls[i]->GetId()) + " squeezed");
            if (!client.Contains(wxRect(d.ScreenToClient(a.GetTopLeft()), a.GetSize())))
                faults.push_back(std::to_string(shownControls[i]->GetId()) + " outside the window");
            // Starting at i + 1 looks at each pair once and never compares a control with itself.
            for (size_t j = i + 1; j < shownControls.size(); ++j)
                if (a.Intersects(shownControls[j]->GetScreenRect()))
                    faults.push_back(std::to_string(shownControls[i]->GetId()) + " over " +
                                     std::to_string(shownControls[j]->GetId()));
        }
        return faults;
    };

    CGPSConfigDlg dlg(nullptr);
    testenv::ModalScript script;
    script.interact(wxString::FromUTF8("GPS-Modul konfigurieren"), [&](wxDialog& d) {
        // Checked before Connect too, so that a fault found afterwards can be put down to the
        // controls Connect brought.
        EXPECT_EQ(layoutFaults(d), std::vector<std::string>()) << "before Connect";
        // Nothing connected: kept here only, and said so.
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        EXPECT_TRUE(testenv::pressButton(d, View::IDC_CONNECT));
        EXPECT_TRUE(shown(d, View::IDC_NAME)) << "the logger's name came with Connect";
        EXPECT_EQ(layoutFaults(d), std::vector<std::string>()) << "after Connect";
        control<wxTextCtrl>(d, View::IDC_NAME)->ChangeValue("New");
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        EXPECT_EQ(sim.setting("name"), "New");
        // The logger gone: the failure is told, and no word of success.
        sim.unplug();
        control<wxTextCtrl>(d, View::IDC_NAME)->ChangeValue("Gone");
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        d.EndModal(wxID_CANCEL);
    });
    // One reply per Apply, in order: nothing connected, settings taken, logger unplugged. Connect
    // itself shows no message.
    script.answer(wxString::FromUTF8("Die Einstellungen sind nur in diesem Programm gespeichert"), wxID_OK);
    script.answer(wxString::FromUTF8("Der Datenlogger hat die neuen Einstellungen übernommen."), wxID_OK);
    script.answer(wxString::FromUTF8("Verbindung zum GPS-Modul fehlgeschlagen!"), wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    // Nothing left over means that each expected message did appear.
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.messages().size(), 3u) << "no word of success after the failure";
}

TEST(GPSConfigDlg, EachLanguageNamesTheCriterionBesideItsUnitAndClearLogAsACommand)
{
    struct Restore
    {
        ~Restore() { setLangStringLanguage(kLangEnglishUS); }
    } restore;
    // One language with the literal texts expected in it; they are written out here so that a
    // wrong entry in the language table is noticed.
    struct Case_S
    {
        WORD language;
        const char* period;   // beside "seconds"
        const char* distance; // beside "metres"
        const char* clearLog;
    };
    // Period and distance have separate columns because the words can differ with the unit: French
    // has "toutes les" before seconds but "tous les" before metres.
    const Case_S cases[] = {
        {kLangEnglishUS, "Log every", "Log every", "Clear log..."},
        {1031, "Aufzeichnen alle", "Aufzeichnen alle", "Log löschen..."},
        {1036, "Enregistrer toutes les", "Enregistrer tous les", "Effacer l'enregistrement..."},
        {1040, "Registra ogni", "Registra ogni", "Cancella log..."},
        {3082, "Registrar cada", "Registrar cada", "Borrar registro..."},
        {1041, "記録間隔 (時間)", "記録間隔 (距離)", "ログを消去..."},
        {1028, "記錄間隔", "記錄間隔", "清除記錄..."},
    };
    CRegistrySetting::g_SetGPSLogMode(0);
    for (const Case_S& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Set before the dialog is built, so that its texts are made in this language.
        setLangStringLanguage(c.language);
        CGPSConfigDlg dlg(nullptr);
        testenv::ModalScript script;
        // The dialog's title is translated as well, so the script has to look for it in the
        // current language.
        script.interact(wxString(langString(174).GetString()), [&](wxDialog& d) {
            // The check box on the row of each unit, as the user reads the row.
            const auto labelBeside = [&](int unit) {
                const wxRect row = d.FindWindow(unit)->GetScreenRect();
                // Goes by position on the screen instead of by matching ids, so a label placed on
                // the wrong row is found.
                for (const int box : {View::IDC_PERIOD_CHECK, View::IDC_DISTANCE_CHECK, View::IDC_SPEED_CHECK})
                {
                    const wxRect r = d.FindWindow(box)->GetScreenRect();
                    // Same row means that the heights overlap and the box ends left of the unit. A
                    // unit from 100 to 119 and a box from 105 to 121 match, since 121 >= 100 and
                    // 105 <= 119.
                    if (r.GetBottom() >= row.GetTop() && r.GetTop() <= row.GetBottom() && r.GetRight() < row.GetLeft())
                        return d.FindWindow(box)->GetLabel();
                }
                // Readable in the failure text when no check box stands beside the unit.
                return wxString("(none)");
            };
            EXPECT_EQ(label(d, View::IDC_PERIOD_UNIT), wxString(langString(369).GetString()));
            EXPECT_EQ(labelBeside(View::IDC_PERIOD_UNIT), wxString::FromUTF8(c.period));
            EXPECT_EQ(label(d, View::IDC_DISTANCE_UNIT), wxString(langString(370).GetString()));
            EXPECT_EQ(labelBeside(View::IDC_DISTANCE_UNIT), wxString::FromUTF8(c.distance));
            EXPECT_EQ(label(d, View::IDC_CLEAR_LOG), wxString::FromUTF8(c.clearLog));
            d.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }
}

// A simulated logger on its pty, set as the manual port, the serial commands on a scaled clock.
struct PluggedLogger_S
{
    // Runs after all members below are built, so sim is ready although it is declared last.
    PluggedLogger_S() { testenv::plugSimLogger(sim); }
    // Members are built in this order and destroyed in reverse: the clock has to come before the
    // two that take it and go after them.
    CScaledDevClock clock{20};
    CScopedWxGpsCmdUi gpsUi{clock};
    testenv::CSerialClockScope clockScope{clock};
    CSimLogger sim;
};

TEST(GPSConfigDlg, TheCriteriaAndTheDeviceStatusShowWhatTheLoggerHolds)
{
    PluggedLogger_S logger;
    CSimLogger& sim = logger.sim;
    // The logger records every 5 s (set by another program); the stored table says every second.
    for (const char* key : {"t", "sec"})
        sim.setSetting(key, "50");
    CRegistrySetting::g_SetGPSLogMode(0);
    // A copy of the whole table, of which only row 0, the one for log mode 0, is replaced; the
    // other modes keep their criteria.
    std::vector<DataLogOption_S> options = *CRegistrySetting::g_GetGPSLogOptions();
    options[0] = DataLogOption_S{true, false, false, 1, 0, 0};
    CRegistrySetting::g_SetGPSLogOptions(&options);

    CGPSConfigDlg dlg(nullptr);
    testenv::ModalScript script;
    script.interact("Configure GPS module", [&](wxDialog& d) {
        EXPECT_TRUE(testenv::pressButton(d, View::IDC_CONNECT));
        // The logger holds tenths of a second: 50 is shown as 5.
        EXPECT_EQ(label(d, View::IDC_STATUS_PERIOD), "5");
        // The logger's value has to win over the stored one in the edit field, because Apply and
        // OK write what stands there.
        EXPECT_EQ(control<wxTextCtrl>(d, View::IDC_PERIOD)->GetValue(), "5") << "the stored 1 would be written back";
        EXPECT_TRUE(control<wxCheckBox>(d, View::IDC_PERIOD_CHECK)->GetValue());

        // Every 3 s, applied: the status column shows what the logger holds now.
        control<wxTextCtrl>(d, View::IDC_PERIOD)->ChangeValue("3");
        EXPECT_TRUE(testenv::pressButton(d, CGPSConfigDlg::IDC_APPLY));
        // Connect is not pressed again here, so Apply itself has to refresh the status column.
        EXPECT_EQ(label(d, View::IDC_STATUS_PERIOD), "3");
        EXPECT_EQ(control<wxTextCtrl>(d, View::IDC_PERIOD)->GetValue(), "3");

        // Changed on the logger again, then connected once more: the edit follows the logger.
        for (const char* key : {"t", "sec"})
            sim.setSetting(key, "70");
        // Connect on a logger that is already connected reads it afresh: 70 tenths become 7,
        // replacing the 3 applied before.
        EXPECT_TRUE(testenv::pressButton(d, View::IDC_CONNECT));
        EXPECT_EQ(label(d, View::IDC_STATUS_PERIOD), "7");
        EXPECT_EQ(control<wxTextCtrl>(d, View::IDC_PERIOD)->GetValue(), "7");
        d.EndModal(wxID_CANCEL);
    });
    // Only the one Apply shows a message; neither Connect does.
    script.answer("The data logger took the new settings.", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(script.pending(), 0u);
    CDeviceInfo held;
    // Read past the dialog, straight from the logger: 7 shows that cancelling did not write the
    // earlier 3 back.
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, held, logger.clock), 0);
    EXPECT_EQ(held.logSeconds, 7);
}
