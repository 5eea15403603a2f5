// The dialogs that make their own OK (or Download) button, worked by the keyboard alone on the
// private X server: Tab goes round every control and comes back, Return presses the default
// button from a field or list (the dialog does what the button does), Escape cancels and does
// nothing.

#include "AGPSDlg.h"
#include "AddMarkName.h"
#include "ColumnConfig.h"
#include "ConfigDeviceTXDlg.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "Dlg7500RRConfig.h"
#include "DlgAddSessNote.h"
#include "DlgChartConfig.h"
#include "DlgDeviceConf.h"
#include "DlgNumPad.h"
#include "DlgSetReferenceLap.h"
#include "DlgSetWeight.h"
#include "DlgTypeSetting.h"
#include "GPSConfigTXDlg.h"
#include "K3kReadLog.h"
#include "LoggerSettingsRules.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"
#include "WxGpsCmdUi.h"

#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/LeBytes.h"
#include "support/SimLoggerOnPort.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace std::chrono_literals;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string describe(wxWindow* w)
{
    if (!w)
        return "nothing";
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " " + std::to_string(w->GetId()) +
           " \"" + w->GetLabel().utf8_string() + "\"";
}

// Which widget holds the keyboard, from the toolkit's GTK itself: the toolkit's own focus
// tracking misses the inner widgets of a drop-down list. No GTK headers in the tests.
void* keyboardWidget(wxWindow& top)
{
    using Get_F = void* (*)(void*);
    static const auto get = reinterpret_cast<Get_F>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    return get ? get(top.GetHandle()) : nullptr;
}

bool widgetInside(void* widget, wxWindow* window)
{
    using Ancestor_F = int (*)(void*, void*);
    static const auto ancestor = reinterpret_cast<Ancestor_F>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
    return widget && window->GetHandle() &&
           (widget == window->GetHandle() || (ancestor && ancestor(widget, window->GetHandle())));
}

// The innermost window of `parent` whose widget holds or contains the keyboard's widget.
wxWindow* windowHolding(wxWindow* parent, void* widget)
{
    for (wxWindow* child : parent->GetChildren())
    {
        if (!child->IsTopLevel() && widgetInside(widget, child))
        {
            wxWindow* inner = windowHolding(child, widget);
            return inner ? inner : child;
        }
    }
    return nullptr;
}

wxWindow* focusedWindow(wxDialog& d)
{
    return windowHolding(&d, keyboardWidget(d));
}

bool isControlToReach(wxWindow* w)
{
    if (dynamic_cast<wxGrid*>(w))
        return true;
    return dynamic_cast<wxControl*>(w) && !dynamic_cast<wxNotebook*>(w) && w->AcceptsFocusFromKeyboard();
}

// Every control a user must reach by Tab: shown, enabled, taking the keyboard, not part of
// another such control; a group of round buttons counts once, as its first button.
void controlsToReach(wxWindow* parent, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : parent->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShownOnScreen() || !child->IsEnabled())
            continue;
        if (auto* radio = dynamic_cast<wxRadioButton*>(child))
        {
            if (radio->GetValue())
                out.push_back(radio->GetFirstInGroup());
            continue;
        }
        // A drop-down list with nothing to choose does not take the keyboard.
        if (auto* list = dynamic_cast<wxChoice*>(child); list && list->IsEmpty())
            continue;
        if (isControlToReach(child))
            out.push_back(child);
        else
            controlsToReach(child, out);
    }
}

// Gives the dialog the keyboard and waits until the toolkit has told it so and a control of it
// holds it: only then do the keys the test sends reach it.
bool takeKeyboard(wxDialog& d, wxWindow* control = nullptr)
{
    d.Raise();
    if (control)
        control->SetFocus();
    return testenv::pumpUntil([&] {
        if (!d.IsActive())
            return false;
        wxWindow* now = focusedWindow(d);
        return control ? now && (now == control || control->IsDescendant(now)) : now != nullptr;
    });
}

// The control that holds the keyboard: the outermost one to reach around its widget (a grid's
// inner windows count as the grid), or the innermost window when none is.
wxWindow* controlHolding(wxDialog& d, void* widget)
{
    wxWindow* inner = windowHolding(&d, widget);
    wxWindow* control = inner;
    for (wxWindow* w = inner; w && w != &d; w = w->GetParent())
    {
        if (isControlToReach(w))
            control = w;
    }
    // A group of round buttons is one stop, entered at its chosen button.
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetFirstInGroup();
    return control;
}

// Presses Tab until the keyboard is back where it started. Fails when a Tab leaves it where it
// was (a trap) or it never comes back; every control to reach must have held it on the way.
void expectTabGoesRound(wxDialog& d)
{
    wxWindow* start = controlHolding(d, keyboardWidget(d));
    ASSERT_TRUE(start) << "nothing holds the keyboard";
    std::vector<wxWindow*> held{start};
    wxUIActionSimulator keys;
    bool back = false;
    for (int step = 0; step < 80 && !back; ++step)
    {
        void* before = keyboardWidget(d);
        keys.Char(WXK_TAB);
        ASSERT_TRUE(testenv::pumpUntil([&] { return keyboardWidget(d) != before; }, 3s))
            << "Tab keeps the keyboard in " << describe(controlHolding(d, before));
        wxWindow* now = controlHolding(d, keyboardWidget(d));
        if (now == held.back())
            continue; // within one control (a grid's inner windows)
        held.push_back(now);
        back = now == start;
    }
    std::string walk;
    for (wxWindow* w : held)
        walk += "\n  " + describe(w);
    EXPECT_TRUE(back) << "Tab never comes back to " << describe(start) << ":" << walk;
    std::vector<wxWindow*> controls;
    controlsToReach(&d, controls);
    for (wxWindow* control : controls)
    {
        EXPECT_NE(std::find(held.begin(), held.end(), control), held.end())
            << describe(control) << " is never reached by Tab:" << walk;
    }
}

// One dialog of the table: how to build it fresh, the control Return is pressed in (by id; 0 for
// the one the dialog gives the keyboard to on opening), what the user does before, and whether
// what the default button does has happened.
struct DialogCase
{
    const char* title;
    std::function<std::unique_ptr<wxDialog>()> make;
    int returnFrom;
    std::function<void(wxDialog&)> before;
    std::function<bool(wxDialog&)> done;
    std::vector<std::pair<const char*, int>> answers = {}; // message boxes after Return
};

// Runs the dialog once; `keys` works it inside its modal loop.
int runDialog(const DialogCase& c, wxDialog& dlg, const std::function<void(wxDialog&)>& keys,
              bool withAnswers)
{
    testenv::ModalScript script;
    script.drive(c.title, keys);
    if (withAnswers)
    {
        for (const auto& [text, answer] : c.answers)
            script.answer(text, answer);
    }
    return dlg.ShowModal();
}

void pressAndWaitForEnd(wxDialog& d, int key)
{
    wxUIActionSimulator().Char(key);
    EXPECT_TRUE(testenv::pumpUntil([&d] { return !d.IsModal(); }, 10s)) << "the key left the dialog open";
}

class DialogKeysTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = testenv::makeTempDir("keys");
        testenv::plugSimLogger(m_sim);
        CSessListDb::getInstance()->setCurSession(0);
        setDriveSpaceReader([](const CString&, uint64_t& total, uint64_t& available) {
            total = 1000;
            available = 750;
            return true;
        });
    }
    void TearDown() override { setDriveSpaceReader(nullptr); }

    std::string m_strDir;
    // The serial logger behind the device dialogs.
    CScaledDevClock m_clock{20};
    CScopedWxGpsCmdUi m_gpsUi{m_clock};
    testenv::CSerialClockScope m_clockScope{m_clock};
    CSimLogger m_sim;
};
} // namespace

TEST_F(DialogKeysTest, TabGoesRoundReturnPressesTheDefaultButtonEscapeCancels)
{
    CSimLogger& sim = m_sim;
    CDeviceInfo device;
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, device, m_clock), 0);
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());

    ChartRowCfg_S chartRows[4] = {{1, 3, -2, 1}, {1, 900, 100, 100}, {1, 2, -2, 1}, {1, 7, 7, 7}};
    CString driver, note;
    std::vector<CString> chosenRuns;
    const std::string lapTimer = m_strDir + "/laptimer/SESSION/";
    devlog::writeRun(lapTimer + "CIRCUIT", "24051201", devlog::binLog({{24.0, 121.0, 1715500000}}), "DAT");
    const std::string agpsDrive = m_strDir + "/agps/";
    std::filesystem::create_directories(agpsDrive + "CONFIG");
    const std::string loggerDrive = m_strDir + "/logger/";
    std::filesystem::create_directories(loggerDrive + "config");

    const DialogCase cases[] = {
        {"Chart setting",
         [&] {
             std::vector<CString> ids{L"1"};
             CRegistrySetting::g_SetChartType(false, &ids);
             for (ChartRowCfg_S& r : chartRows)
                 r.fixedMin = 1;
             return std::make_unique<CDlgChartConfig>(chartRows, 4, 10, nullptr);
         },
         0, nullptr,
         // Only row 1 is ticked: OK hands it back and makes the other rows automatic.
         [&](wxDialog&) { return chartRows[1].fixedMin == 0; }},
        {"Reference Lap Setting", [] { return std::make_unique<CDlgSetReferenceLap>(nullptr, nullptr); }, 0,
         nullptr, [](wxDialog& d) { return d.GetReturnCode() == wxID_OK; }},
        {"Racing Type Setting", [] { return std::make_unique<DlgTypeSetting>(nullptr); }, 0,
         // The first category, chosen by the arrow key in the list.
         [](wxDialog& d) {
             auto* list = static_cast<wxChoice*>(d.FindWindow(DlgTypeSetting::IDC_RACE_TYPE));
             wxUIActionSimulator().Char(WXK_DOWN);
             EXPECT_TRUE(testenv::pumpUntil([list] { return list->GetSelection() == 1; }));
         },
         [&](wxDialog& d) { return static_cast<DlgTypeSetting&>(d).m_nRaceType == 2; }},
        {"Clear Log...",
         [&] {
             chosenRuns.clear();
             auto dlg = std::make_unique<CK3kReadLog>(1, nullptr);
             dlg->m_strSessionFolder = wide(lapTimer);
             dlg->m_pResult = &chosenRuns;
             return dlg;
         },
         0, [](wxDialog& d) { static_cast<CK3kReadLog&>(d).clickHeader(true); },
         [&](wxDialog&) { return chosenRuns.size() == 1; }},
        {"Lapmira",
         [&] {
             driver = L"Kim";
             note = L"Dry";
             return std::make_unique<CDlgAddSessNote>(&driver, &note, nullptr);
         },
         CDlgAddSessNote::IDC_RACER,
         [](wxDialog& d) {
             static_cast<wxTextCtrl*>(d.FindWindow(CDlgAddSessNote::IDC_RACER))->ChangeValue("Lee");
         },
         [&](wxDialog&) { return driver == CString(L"Lee"); }},
        {"Edit Item Info",
         [] {
             CGridLayouts::storeOrderAndWidths(layoutGroupOfListKind(6), CString(L"0,11,"),
                                               CString(L"24,130,"));
             // Opened without the final comma: the order OK makes differs and is stored.
             return std::make_unique<CColumnConfig>(6, CString(L"0,11,1"), CString(L"24,130,100"), nullptr);
         },
         0, nullptr,
         // OK stores the data-log list's order as ticked.
         [](wxDialog&) {
             return CGridLayouts::storedOrder(layoutGroupOfListKind(6)) == CString(L"0,11,1,");
         }},
        {"User define", [] { return std::make_unique<CAddMarkName>(4, nullptr); }, CAddMarkName::IDC_NEW_NAME,
         [](wxDialog& d) {
             static_cast<wxTextCtrl*>(d.FindWindow(CAddMarkName::IDC_NEW_NAME))->ChangeValue("Dusk");
         },
         [](wxDialog& d) { return static_cast<CAddMarkName&>(d).markName() == CString(L"Dusk"); }},
        {"Weight Setting", [] { return std::make_unique<CDlgSetWeight>(10.0, 20.0, nullptr); },
         CDlgSetWeight::IDC_RACER_WEIGHT,
         [](wxDialog& d) {
             static_cast<wxTextCtrl*>(d.FindWindow(CDlgSetWeight::IDC_CAR_WEIGHT))->ChangeValue("75");
         },
         [](wxDialog& d) { return static_cast<CDlgSetWeight&>(d).m_dCarWeight == 75.0; }},
        {"Config Device",
         [&] {
             sim.clearQueries();
             auto dlg = std::make_unique<CConfigDeviceTXDlg>(nullptr);
             dlg->m_bDeviceRead = true;
             dlg->m_pDeviceInfo = &device;
             return dlg;
         },
         0, nullptr, [&](wxDialog&) { return !sim.queries().empty(); }},
        {"Device Configure",
         [&] {
             sim.setSetting("vib", "0");
             auto dlg = std::make_unique<DlgDeviceConf>(nullptr);
             dlg->m_device = device;
             dlg->m_bVibration = true;
             return dlg;
         },
         0, nullptr, [&](wxDialog&) { return sim.setting("vib") == "1"; }},
        {"AGPS Data",
         [&] {
             std::filesystem::remove(agpsDrive + "MTK7d.EPO");
             auto dlg = std::make_unique<CAGPSDlg>(nullptr);
             dlg->m_bDriveMode = true;
             dlg->m_strDrivePath = wide(agpsDrive);
             dlg->m_services.storageBase = "https://storage.invalid/";
             dlg->m_services.fetch = [](const std::string&, const std::string& path) {
                 return bool(std::ofstream(path) << "epo");
             };
             dlg->m_services.now = [] { return int64_t(1715500000); };
             return dlg;
         },
         0,
         nullptr,
         [&](wxDialog&) { return std::filesystem::exists(agpsDrive + "MTK7d.EPO"); },
         {{"", wxID_OK}}},
        {"HB-7500RR Options",
         [&] {
             testenv::LeBytes record(96);
             record.put<int16_t>(6, 8).put<uint32_t>(8, 1).put<uint32_t>(12, 1).put<uint32_t>(16, 1);
             record.put<float>(40, 10.0f).put<uint32_t>(80, 600);
             record.writeTo(loggerDrive + "config/system.cfg");
             auto dlg = std::make_unique<Dlg7500RRConfig>(nullptr);
             dlg->setDrive(wide(loggerDrive));
             // OK writes the record back: a file in the emptied folder shows it.
             std::filesystem::remove(loggerDrive + "config/system.cfg");
             return dlg;
         },
         // Return on the start speed opens its keypad, as on any button: from the zone list.
         Dlg7500RRConfig::IDC_TIME_ZONE, nullptr,
         [&](wxDialog&) { return !std::filesystem::is_empty(loggerDrive + "config"); }},
        {"",
         [] {
             auto pad = std::make_unique<CDlgNumPad>(nullptr);
             pad->setAllowDecimal(false);
             pad->setRange(5, 15);
             return pad;
         },
         CDlgNumPad::IDC_OK,
         // 30 by the digit keys; OK keeps it in the range.
         [](wxDialog& d) {
             wxUIActionSimulator keys;
             keys.Char('3');
             keys.Char('0');
             EXPECT_TRUE(testenv::pumpUntil(
                 [&d] { return d.FindWindow(CDlgNumPad::IDC_DISPLAY)->GetLabel() == "30"; }));
         },
         [](wxDialog& d) { return static_cast<CDlgNumPad&>(d).getValue() == 15; }},
    };

    for (const DialogCase& c : cases)
    {
        SCOPED_TRACE(*c.title ? c.title : "the keypad (no caption)");
        // Escape from the control the dialog opens with: nothing of OK happens.
        {
            std::unique_ptr<wxDialog> dlg = c.make();
            bool done = true;
            const int rc = runDialog(
                c, *dlg,
                [&](wxDialog& d) {
                    ASSERT_TRUE(takeKeyboard(d)) << "the dialog opens without the keyboard";
                    expectTabGoesRound(d);
                    pressAndWaitForEnd(d, WXK_ESCAPE);
                    done = c.done(d);
                },
                false);
            EXPECT_EQ(rc, wxID_CANCEL);
            EXPECT_FALSE(done);
        }
        // Return: the default button's work is done and the dialog ends with it.
        {
            std::unique_ptr<wxDialog> dlg = c.make();
            bool done = false;
            const int rc = runDialog(
                c, *dlg,
                [&](wxDialog& d) {
                    ASSERT_TRUE(takeKeyboard(d, c.returnFrom ? d.FindWindow(c.returnFrom) : nullptr));
                    if (c.before)
                        c.before(d);
                    pressAndWaitForEnd(d, WXK_RETURN);
                },
                true);
            done = c.done(*dlg);
            EXPECT_EQ(rc, wxID_OK);
            EXPECT_TRUE(done);
        }
    }
}

// The frame around a tab page is no stop of its own, yet the keyboard given to it goes on to its
// page.
TEST_F(DialogKeysTest, TheKeyboardGivenToATabPagesFrameGoesToThePage)
{
    CConfigDeviceTXDlg dlg(nullptr);
    testenv::ModalScript script;
    script.drive("Config Device", [](wxDialog& d) {
        auto& self = static_cast<CConfigDeviceTXDlg&>(d);
        ASSERT_TRUE(takeKeyboard(d, d.FindWindow(wxID_CANCEL)));
        wxWindow* frame = self.tabs()->GetPage(0);
        frame->SetFocus();
        EXPECT_TRUE(testenv::pumpUntil([&] {
            wxWindow* now = focusedWindow(d);
            return now && now != frame && self.generalPage()->IsDescendant(now);
        })) << "the keyboard is in "
            << describe(focusedWindow(d));
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}
