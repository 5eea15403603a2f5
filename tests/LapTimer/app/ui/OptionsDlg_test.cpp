/*
 * Opens the options dialog over a main frame and checks what OK, Cancel and refused changes leave
 * behind. The effects are read in three places: the stored settings, the notices broadcast to the
 * program, and counters put in place of the restart and quit hooks. A script step is queued before
 * the dialog is shown; it receives the open dialog, works its controls through the small helpers
 * and has to end it. Boxes that OK raises are answered by steps queued after the dialog's own, in
 * the order they come. Settings, display language and hooks outlive a test, so the fixture sets
 * them before and puts them back after.
 */
#include "OptionsDlg.h"
#include "FrameCommandTable.h"

#include "FrameCommands.h"
#include "LangString.h"
#include "MainFrame.h"
#include "RegistrySetting.h"
#include "SportProjMgr.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameControllerProbe.h"
#include "support/TestEnv.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Looks the text up in the language active at the call, so the same number gives another text
// after a switch. Comparisons therefore call it afresh instead of keeping an earlier result.
wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

// The options broadcasts (302, 304, 317, 318) with their senders.
class OptionNotices
{
public:
    // The registry holds this object's address until the destructor unsubscribes, so the object
    // has to stay where it was made while it listens.
    OptionNotices() { m_id = getAppNotifyRegistry().subscribe(&OptionNotices::onNotify, this); }
    ~OptionNotices() { getAppNotifyRegistry().unsubscribe(m_id); }
    // Code and sender in order of arrival. Tests compare the whole list, so a repeated, missing or
    // reordered notice fails them.
    std::vector<std::pair<unsigned, int>> seen;

private:
    // Static, with the object passed back through the last argument. Codes outside the four are
    // dropped, so other traffic in the program cannot upset the exact comparisons.
    static int onNotify(int sender, unsigned code, void*, void* user)
    {
        if (code == NOTIFY_LANGUAGE_CHANGED || code == NOTIFY_MAP_ENGINE_CHANGED ||
            code == NOTIFY_OPTIONS_APPLIED || code == NOTIFY_GFORCE_TRAIL_CHANGED)
            static_cast<OptionNotices*>(user)->seen.emplace_back(code, sender);
        return 0;
    }
    int m_id = 0;
};

// The user's locale for one test.
class LocaleEnv
{
public:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so all three are cleared before LANG alone
    // is set. Otherwise the machine's own locale could hide the one the test asks for.
    explicit LocaleEnv(const char* lang)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* v = std::getenv(name);
            // Copied before the variable is removed, since the pointer from getenv need not
            // survive that. An unset variable is kept apart from an empty one, so that it can be
            // restored as unset.
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LANG", lang, 1);
    }
    // A variable that was absent is removed again rather than set to empty. This matters for LANG,
    // which the constructor has set in any case.
    ~LocaleEnv()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The cast gives null both for a missing control and for one of another class, so either is
// reported with its number. The failure does not end the test, and the caller still gets the null.
template <typename T> T* control(wxDialog& dlg, int id)
{
    T* c = dynamic_cast<T*>(dlg.FindWindow(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Setting a choice, radio button or check box from code raises no command event, so the dialog's
// handler would not run without this. The event is processed before the call returns, including
// any box the handler opens.
void send(wxWindow* w, wxEventType type, int value = 0)
{
    wxCommandEvent event(type, w->GetId());
    event.SetEventObject(w);
    event.SetInt(value);
    w->GetEventHandler()->ProcessEvent(event);
}

// The item is the zero-based place in the list, not a stored value: in the language list, item 3
// stands for 1031.
void choose(wxDialog& dlg, int id, int item)
{
    wxChoice* c = control<wxChoice>(dlg, id);
    c->SetSelection(item);
    send(c, wxEVT_CHOICE, item);
}

// The value is set before the event goes out, so a handler that reads the button finds it already
// selected.
void clickRadio(wxDialog& dlg, int id)
{
    wxRadioButton* r = control<wxRadioButton>(dlg, id);
    r->SetValue(true);
    send(r, wxEVT_RADIOBUTTON, 1);
}

// Takes the state wanted rather than toggling, so the result does not depend on what the box
// showed before.
void clickCheck(wxDialog& dlg, int id, bool value)
{
    wxCheckBox* c = control<wxCheckBox>(dlg, id);
    c->SetValue(value);
    send(c, wxEVT_CHECKBOX, value ? 1 : 0);
}

// Returns once the OK handler has finished. After a refusal the dialog is still modal, which the
// caller can test with IsModal; the step must then end it itself.
void pressOk(wxDialog& dlg)
{
    send(dlg.FindWindow(wxID_OK), wxEVT_BUTTON);
}

// Every caption of the dialog, read back from its controls: the texts of their numbers in the
// display language of the moment, and the engine label through the catalogue.
void expectCaptionsInDisplayLanguage(const wxDialog& dlg, const char* when)
{
    // Control number and text number side by side. Hidden controls are included, as FindWindow
    // finds them too.
    const struct
    {
        int control;
        int text;
    } captions[] = {
        {COptionsDlg::kIdUnitBox, 162},       {COptionsDlg::kIdUnitLabel, 163},
        {COptionsDlg::kIdLatLongLabel, 164},  {COptionsDlg::kIdDms, 165},
        {COptionsDlg::kIdDegrees, 166},       {COptionsDlg::kIdLanguageBox, 169},
        {COptionsDlg::kIdLanguageLabel, 170}, {COptionsDlg::kIdTrackBox, 781},
        {COptionsDlg::kIdSeparateLabel, 645}, {COptionsDlg::kIdMinutes, 61191},
        {COptionsDlg::kIdReplayBox, 729},     {COptionsDlg::kIdGForceLabel, 730},
        {COptionsDlg::kIdSeconds, 369},       {COptionsDlg::kIdAutoAgps, 779},
        {COptionsDlg::kIdAutoFirmware, 797},  {COptionsDlg::kIdWorkspaceLabel, 594},
        {wxID_OK, 90},                        {wxID_CANCEL, 91},
    };
    EXPECT_EQ(dlg.GetTitle(), lang(161)) << when;
    for (const auto& c : captions)
    {
        const wxWindow* w = dlg.FindWindow(c.control);
        ASSERT_NE(w, nullptr) << c.control;
        EXPECT_EQ(w->GetLabel(), lang(c.text)) << when << ", control " << c.control;
    }
    // The two unit names are list items, not labels, so the table above cannot cover them.
    const wxChoice* unit = dynamic_cast<const wxChoice*>(dlg.FindWindow(COptionsDlg::kIdUnit));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->GetCount(), 2u);
    EXPECT_EQ(unit->GetString(0), lang(159)) << when;
    EXPECT_EQ(unit->GetString(1), lang(160)) << when;
    EXPECT_EQ(dlg.FindWindow(COptionsDlg::kIdEngineLabel)->GetLabel(),
              wxGetTranslation("Google Map Browser Engine:"))
        << when;
}

class OptionsDlgTest : public testenv::FrameFixture
{
protected:
    // Settings, hooks and placeholder panels are in place before the frame is made. The tests rely
    // on these starting values: unit 0, interval 10, trail time 3, language 1033 and engine 0.
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, createPlaceholderPanel);
        CRegistrySetting::g_SetDistanceUnit(0);
        CRegistrySetting::g_SetLatLongUnit(0);
        CRegistrySetting::g_SetSeparateTrackMinute(10);
        CRegistrySetting::g_SetShowGForceTime(3);
        CRegistrySetting::g_SetDisplayLanguage(1033);
        CRegistrySetting::g_SetAutoDownloadAGPS(false);
        CRegistrySetting::g_SetGoogleMapEngine(0);
        // The stored language and the active one are separate states, so both are set.
        setLangStringLanguage(1033);
        // The restart hook counts the call, then returns m_bRestartOk as it stands at that moment.
        // A test can thus make the restart fail by changing the flag after set-up.
        COptionsDlg::hooks() =
            COptionsDlg::Hooks_S{[this] { return ++m_nRestarts, m_bRestartOk; }, [this] { ++m_nQuits; }};
        ASSERT_TRUE(createFrame());
    }
    void TearDown() override
    {
        // The hooks capture this fixture and must not outlive it.
        COptionsDlg::hooks() = COptionsDlg::Hooks_S{};
        // An import that a test only pretended is taken back before the base class tears down. The
        // frame may be null here if set-up failed early.
        if (m_pFrame)
            CFrameControllerProbe::importPhase(*m_pFrame) = 0;
        FrameFixture::TearDown();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, nullptr);
        CRegistrySetting::g_SetDisplayLanguage(1033);
        setLangStringLanguage(1033);
    }

    // Runs the dialog the way the frame does; `act` works it and must end it. Its title is
    // text 161 in the display language of the moment.
    int run(testenv::ModalScript& script, std::function<void(COptionsDlg&)> act)
    {
        // The title is looked up here, before the dialog exists, so after a switch to German the
        // step waits for the German title. Steps already in the script are due before this one.
        script.interact(lang(161), [act](wxDialog& d) { act(static_cast<COptionsDlg&>(d)); });
        COptionsDlg dlg(m_pFrame, m_pFrame);
        return dlg.ShowModal();
    }

    // What must stay as it was after a refused OK.
    void expectNothingStored(const OptionNotices& notices)
    {
        // The expected values are those of SetUp. Callers enter different ones before pressing OK,
        // such as 9 for the trail time, so a partial store would show.
        EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), CString(plat::utf8ToWide(m_workspace)));
        EXPECT_EQ(CRegistrySetting::g_GetShowGForceTime(), 3);
        EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 0);
        EXPECT_TRUE(notices.seen.empty());
        EXPECT_EQ(m_nRestarts, 0);
    }

    int m_nRestarts = 0;
    int m_nQuits = 0;
    // What the restart hook answers; false stands for a program that could not be started again.
    bool m_bRestartOk = true;
};
} // namespace

TEST_F(OptionsDlgTest, OkStoresTheOptionsAndTellsTheProgram)
{
    // Listening starts before the dialog opens, so notices sent while it is open are recorded as
    // well.
    OptionNotices notices;
    int dialogId = 0;
    testenv::ModalScript script;
    script.interact("Options", [&dialogId](wxDialog& d) {
        auto& dlg = static_cast<COptionsDlg&>(d);
        dialogId = dlg.notifyId();
        // These are the values SetUp stored: unit 0 shows as Metric, followed by 10 and 3.
        EXPECT_EQ(control<wxChoice>(dlg, COptionsDlg::kIdUnit)->GetStringSelection(), "Metric");
        EXPECT_EQ(control<wxTextCtrl>(dlg, COptionsDlg::kIdSeparate)->GetValue(), "10");
        EXPECT_EQ(control<wxTextCtrl>(dlg, COptionsDlg::kIdGForceTime)->GetValue(), "3");
        EXPECT_FALSE(dlg.FindWindow(COptionsDlg::kIdReplayBox)->IsShown());
        EXPECT_FALSE(dlg.FindWindow(COptionsDlg::kIdAutoAgps)->IsShown());
        EXPECT_FALSE(dlg.FindWindow(COptionsDlg::kIdChrome)->IsShown());
        EXPECT_TRUE(dlg.FindWindow(COptionsDlg::kIdGForceTime)->IsShown());
        choose(dlg, COptionsDlg::kIdUnit, 1);
        clickRadio(dlg, COptionsDlg::kIdDegrees);
        control<wxTextCtrl>(dlg, COptionsDlg::kIdSeparate)->SetValue("30");
        control<wxTextCtrl>(dlg, COptionsDlg::kIdGForceTime)->SetValue("7");
        pressOk(dlg);
    });
    // Through the frame's command.
    wxCommandEvent command(wxEVT_MENU, kCmdOptions);
    // Returns only after the dialog has closed, which is why the step is queued first and the
    // settings can be read straight afterwards.
    m_pFrame->ProcessWindowEvent(command);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 1);
    EXPECT_EQ(CRegistrySetting::g_GetLatLongUnit(), 1);
    EXPECT_EQ(CRegistrySetting::g_GetSeparateTrackMinute(), 30);
    EXPECT_EQ(CRegistrySetting::g_GetShowGForceTime(), 7);
    // The new trail time must reach the running project manager too, not just the stored setting.
    EXPECT_EQ(CSportProjMgr::getInstance()->m_nGForceTrailTime, 7);
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1033);
    // The order counts: the trail notice comes first with sender -1, then the applied notice under
    // the dialog's own number.
    const std::vector<std::pair<unsigned, int>> applied = {{NOTIFY_GFORCE_TRAIL_CHANGED, -1},
                                                           {NOTIFY_OPTIONS_APPLIED, dialogId}};
    EXPECT_EQ(notices.seen, applied);

    // Nothing changed: the same two broadcasts, no language change.
    notices.seen.clear();
    EXPECT_EQ(run(script,
                  [&dialogId](COptionsDlg& dlg) {
                      // This is a new dialog object, so its number is taken again instead of
                      // reusing the first one's.
                      dialogId = dlg.notifyId();
                      pressOk(dlg);
                  }),
              wxID_OK);
    EXPECT_EQ(notices.seen, (std::vector<std::pair<unsigned, int>>{{NOTIFY_GFORCE_TRAIL_CHANGED, -1},
                                                                   {NOTIFY_OPTIONS_APPLIED, dialogId}}));
    EXPECT_EQ(m_nRestarts, 0);
}

TEST_F(OptionsDlgTest, AnotherLanguageSwitchesAtOnceWithoutRestart)
{
    OptionNotices notices;
    // Kept only as an address to compare with; it is not followed after the switch.
    wxMenuBar* oldBar = m_pFrame->GetMenuBar();
    int dialogId = 0;
    testenv::ModalScript script;
    EXPECT_EQ(run(script,
                  [&dialogId](COptionsDlg& dlg) {
                      dialogId = dlg.notifyId();
                      choose(dlg, COptionsDlg::kIdLanguage, 3);
                      EXPECT_EQ(dlg.chosenLanguage(), 1031);
                      pressOk(dlg);
                  }),
              wxID_OK);
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1031);
    EXPECT_EQ(getLangStringLanguage(), 1031);
    EXPECT_NE(m_pFrame->GetMenuBar(), oldBar) << "the menus are made anew";
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(2), "&Extras");
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetLabel(frameMenuItemId(kCmdOptions)), "&Optionen...");
    // The language notice comes last, after the options have been announced as applied.
    EXPECT_EQ(notices.seen, (std::vector<std::pair<unsigned, int>>{{NOTIFY_GFORCE_TRAIL_CHANGED, -1},
                                                                   {NOTIFY_OPTIONS_APPLIED, dialogId},
                                                                   {NOTIFY_LANGUAGE_CHANGED, dialogId}}));
    EXPECT_EQ(m_nRestarts, 0);

    // The next opening shows the new choice.
    run(script, [](COptionsDlg& dlg) {
        EXPECT_EQ(control<wxChoice>(dlg, COptionsDlg::kIdLanguage)->GetStringSelection(),
                  "Deutsch / German (Germany)");
        dlg.EndModal(wxID_CANCEL);
    });
}

TEST_F(OptionsDlgTest, TheCaptionsSpeakTheDisplayLanguageAndSwitchWithIt)
{
    // Each case opens in the language the one before it left: 1033 to 1031, then to 1041, then
    // back to 1033. The opening check thus sees all three languages, and the last case ends where
    // the first began.
    const struct
    {
        int item;
        WORD language;
        const char* unitLabel;
    } cases[] = {
        {3, 1031, "Entfernungseinheit:"},
        {5, 1041, "距離の単位:"},
        {0, 1033, "Distance unit:"},
    };
    testenv::ModalScript script;
    for (const auto& c : cases)
    {
        run(script, [&c](COptionsDlg& dlg) {
            expectCaptionsInDisplayLanguage(dlg, "at opening");
            choose(dlg, COptionsDlg::kIdLanguage, c.item);
            pressOk(dlg);
            // The open dialog itself speaks the new language at once.
            EXPECT_EQ(getLangStringLanguage(), c.language);
            // The dialog object is still alive inside its step after OK, so its captions can be
            // read. The expected texts now come from the new language.
            expectCaptionsInDisplayLanguage(dlg, "after the switch");
            // The check above takes its expected texts from the same tables as the dialog. This
            // fixed text proves that the language really is the one chosen.
            EXPECT_EQ(dlg.FindWindow(COptionsDlg::kIdUnitLabel)->GetLabel(), wxString::FromUTF8(c.unitLabel));
        });
        EXPECT_EQ(script.pending(), 0u) << c.language;
    }
}

TEST_F(OptionsDlgTest, TheLanguageShownForTheStoredChoice)
{
    // A stored number other than 0 wins over the locale, so 1040 shows Italian under a German one.
    // With 0 the locale decides: es_MX gives Spanish, and ko_KR falls back to English. The stored
    // 2052 shows as English as well.
    const struct
    {
        WORD stored;
        const char* locale;
        const char* shown;
    } cases[] = {
        {2052, "de_DE.UTF-8", "English"},
        {0, "de_DE.UTF-8", "Deutsch / German (Germany)"},
        {0, "ko_KR.UTF-8", "English"},
        {0, "zh_CN.UTF-8", "\xE6\xAD\xA3\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87 / Traditional Chinese"},
        {0, "es_MX.UTF-8", "espa\xC3\xB1ol / Spanish"},
        {1040, "de_DE.UTF-8", "Italiano / Italian (Italy)"},
    };
    testenv::ModalScript script;
    for (const auto& c : cases)
    {
        // Lives for one round, so the locale holds while the dialog is built and shown, and is
        // restored before the next case.
        LocaleEnv locale(c.locale);
        CRegistrySetting::g_SetDisplayLanguage(c.stored);
        run(script, [&c](COptionsDlg& dlg) {
            EXPECT_EQ(control<wxChoice>(dlg, COptionsDlg::kIdLanguage)->GetStringSelection(),
                      wxString::FromUTF8(c.shown))
                << c.stored << " " << c.locale;
            dlg.EndModal(wxID_CANCEL);
        });
    }

    // 2052 is kept by an OK that did not touch the list, and nobody hears of a language change.
    OptionNotices notices;
    CRegistrySetting::g_SetDisplayLanguage(2052);
    run(script, [](COptionsDlg& dlg) { pressOk(dlg); });
    // The list showed English for 2052, yet OK must not write 1033 over it: only a choice made in
    // the list may change the stored language.
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 2052);
    EXPECT_EQ(notices.seen.size(), 2u);
    for (const auto& [code, sender] : notices.seen)
        EXPECT_NE(code, unsigned(NOTIFY_LANGUAGE_CHANGED));
}

TEST_F(OptionsDlgTest, SeparateTrackIntervalNeverBelowOneAndCancelStoresNothing)
{
    OptionNotices notices;
    testenv::ModalScript script;
    EXPECT_EQ(run(script,
                  [](COptionsDlg& dlg) {
                      wxTextCtrl* separate = control<wxTextCtrl>(dlg, COptionsDlg::kIdSeparate);
                      // SetValue raises a text event, so the correction has already happened when
                      // the call returns. Empty, 0 and 00 all become 1.
                      for (const char* typed : {"", "0", "00"})
                      {
                          separate->SetValue(typed);
                          EXPECT_EQ(separate->GetValue(), "1") << "typed \"" << typed << "\"";
                      }
                      separate->SetValue("25");
                      EXPECT_EQ(separate->GetValue(), "25");
                      wxTextCtrl* trail = control<wxTextCtrl>(dlg, COptionsDlg::kIdGForceTime);
                      // The trail field has no such correction and may stay empty while it is
                      // edited.
                      trail->SetValue("");
                      EXPECT_EQ(trail->GetValue(), "");
                      choose(dlg, COptionsDlg::kIdUnit, 1);
                      dlg.EndModal(wxID_CANCEL);
                  }),
              wxID_CANCEL);
    // The field held 25 and the unit was 1 when the dialog was cancelled; the values from SetUp
    // remain.
    EXPECT_EQ(CRegistrySetting::g_GetSeparateTrackMinute(), 10);
    EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 0);
    EXPECT_TRUE(notices.seen.empty());
}

TEST_F(OptionsDlgTest, CancelKeepsTheSwitchesThatStoreAtOnce)
{
    OptionNotices notices;
    int dialogId = 0;
    testenv::ModalScript script;
    run(script, [&dialogId](COptionsDlg& dlg) {
        dialogId = dlg.notifyId();
        clickCheck(dlg, COptionsDlg::kIdAutoAgps, true);
        clickRadio(dlg, COptionsDlg::kIdExplorer);
        EXPECT_FALSE(control<wxRadioButton>(dlg, COptionsDlg::kIdChrome)->GetValue());
        dlg.EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(CRegistrySetting::g_GetAutoDownloadAGPS());
    EXPECT_EQ(CRegistrySetting::g_GetGoogleMapEngine(), 1);
    // Just one notice: the engine switch announces itself at once, the check box sends none of the
    // watched codes, and Cancel adds no applied or trail notice.
    EXPECT_EQ(notices.seen, (std::vector<std::pair<unsigned, int>>{{NOTIFY_MAP_ENGINE_CHANGED, dialogId}}));

    // The firmware box is never shown checked, whatever is stored.
    CRegistrySetting::g_SetAutoUpdateFW(true);
    run(script, [](COptionsDlg& dlg) {
        EXPECT_TRUE(control<wxCheckBox>(dlg, COptionsDlg::kIdAutoAgps)->GetValue());
        EXPECT_FALSE(control<wxCheckBox>(dlg, COptionsDlg::kIdAutoFirmware)->GetValue());
        dlg.EndModal(wxID_CANCEL);
    });
}

TEST_F(OptionsDlgTest, ACaseOnlyWorkspaceChangeRestartsTheProgram)
{
    std::string other = m_workspace;
    // The last match is taken, so only the final folder name changes even if a parent is named
    // alike. The name has 17 characters, and both spellings are equally long. Were it absent,
    // replace would throw.
    const size_t at = other.rfind("Lapmira_Workspace");
    other.replace(at, 17, "lapmira_workspace");
    testenv::ModalScript script;
    script.interact("Options", [&other](wxDialog& d) {
        // ChangeValue raises no text event, so the new path is known to the dialog only when OK
        // reads the field.
        control<wxTextCtrl>(d, COptionsDlg::kIdWorkspace)->ChangeValue(wxString::FromUTF8(other));
        pressOk(d);
    });
    // This box opens while the dialog's step is still inside pressOk, yet its answer is queued
    // after that step because the dialog comes first.
    script.answer("restarted now", wxID_OK);
    COptionsDlg dlg(m_pFrame, m_pFrame);
    // An accepted workspace change ends the dialog as Cancel, not OK: the program is about to
    // quit, which the two counters confirm.
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(m_nRestarts, 1);
    EXPECT_EQ(m_nQuits, 1);
    EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), CString(plat::utf8ToWide(other)));
    EXPECT_TRUE(std::filesystem::is_directory(other));
}

TEST_F(OptionsDlgTest, ARestartThatCannotStartKeepsTheOldWorkspace)
{
    m_bRestartOk = false;
    const std::string other = m_workspace + "_2";
    testenv::ModalScript script;
    script.interact("Options", [&other, this](wxDialog& d) {
        control<wxTextCtrl>(d, COptionsDlg::kIdWorkspace)->ChangeValue(wxString::FromUTF8(other));
        pressOk(d);
        // Checked inside the step, after both boxes have been answered: the restart was tried once
        // and the stored workspace is still the old one.
        EXPECT_EQ(m_nRestarts, 1);
        EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), CString(plat::utf8ToWide(m_workspace)));
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
        d.EndModal(wxID_CANCEL);
    });
    script.answer("restarted now", wxID_OK);
    // The second box appears only because the restart hook returned false.
    script.answer(lang(1842), wxID_OK);
    COptionsDlg dlg(m_pFrame, m_pFrame);
    dlg.ShowModal();
    EXPECT_EQ(m_nQuits, 0);
}

TEST_F(OptionsDlgTest, AWorkspaceChangeIsRefusedWhileAnImportRuns)
{
    OptionNotices notices;
    // Makes the frame look busy without a real import; TearDown sets it back to 0.
    CFrameControllerProbe::importPhase(*m_pFrame) = 1;
    const std::string other = m_workspace + "_2";
    testenv::ModalScript script;
    script.interact("Options", [&other](wxDialog& d) {
        control<wxTextCtrl>(d, COptionsDlg::kIdWorkspace)->ChangeValue(wxString::FromUTF8(other));
        // Other options are changed along with the path, so the test also shows that a refusal
        // stores none of them.
        control<wxTextCtrl>(d, COptionsDlg::kIdGForceTime)->SetValue("9");
        choose(d, COptionsDlg::kIdUnit, 1);
        pressOk(d);
        EXPECT_TRUE(d.IsModal());
        d.EndModal(wxID_CANCEL);
    });
    script.answer(lang(1841), wxID_OK);
    COptionsDlg dlg(m_pFrame, m_pFrame);
    dlg.ShowModal();
    expectNothingStored(notices);
    // The refusal comes before the folder is made, so no empty workspace is left on disk.
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(OptionsDlgTest, AFolderThatCannotBeMadeIsRefusedWithNothingStored)
{
    OptionNotices notices;
    // A folder below a plain file cannot be made by any user, so the failure does not depend on
    // the rights the test runs with.
    const std::string file = testenv::makeTempDir("notafolder") + "/plain.txt";
    testenv::writeFile(file, "x");
    const std::string other = file + "/workspace";
    testenv::ModalScript script;
    script.interact("Options", [&other](wxDialog& d) {
        control<wxTextCtrl>(d, COptionsDlg::kIdWorkspace)->ChangeValue(wxString::FromUTF8(other));
        control<wxTextCtrl>(d, COptionsDlg::kIdGForceTime)->SetValue("9");
        pressOk(d);
        EXPECT_TRUE(d.IsModal());
        d.EndModal(wxID_CANCEL);
    });
    // Named with the cause the system gave: a file stands where a folder of the path should be.
    CString said;
    // The expected message is built from the path and the reason for ENOTDIR. The script looks for
    // this whole text, so a box giving another cause would fail the test.
    said.Format(plat::runtimeFormat(langString(2561).GetString()), plat::utf8ToWide(other).c_str(),
                writeFailureReason(ENOTDIR).GetString());
    script.answer(wxString(said.str()), wxID_OK);
    COptionsDlg dlg(m_pFrame, m_pFrame);
    dlg.ShowModal();
    EXPECT_EQ(script.pending(), 0u);
    expectNothingStored(notices);
}
