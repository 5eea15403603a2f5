// Language and units, end to end: "Tools > Options..." switched to each display language it
// offers leaves every menu item in that language's own text wherever its string table has one;
// imperial units make the session list, the chart page's read-outs (the trace's point and the
// charts' cursor, as they are painted) and the lap report show mph and feet. Beyond the menus, a
// language chosen there reaches the Options dialog's labels, the session list's column headers,
// the message boxes and the lap report's headings, and English comes back the same way; the
// windows that stay open across the switch (the status panel, the session tree, a data log's chart
// page) speak the new language too. The toolkit's own dialogs follow: the Yes button of a question
// and the labels of a file chooser opened from the menu are GTK's words of that language.

#include "MainFrame.h"

#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "RacingChartWnd.h"
#include "RacingTraceWnd.h"
#include "RecordingCanvas.h"
#include "TraceRecordingCanvas.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LapInfoWeb.h"
#include "OptionsDlg.h"
#include "OptionsSettings.h"
#include "RecordListGrid.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/NativeDialog.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/translation.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <cmath>
#include <cwctype>

using namespace std::chrono_literals;
using testenv::pumpUntil;
using testenv::usertrack::lang;

namespace
{
// The text a language's own table holds for `id` (cut at its first line feed), or nothing
// when the table has none: read from the compiled tables, not through the program's lookup.
std::optional<std::wstring> ownText(WORD language, int id)
{
    size_t count = 0;
    const LangStringTable_S* tables = langStringTables(count);
    for (size_t t = 0; t < count; ++t)
    {
        if (tables[t].language != language)
            continue;
        for (size_t e = 0; e < tables[t].count; ++e)
        {
            if (tables[t].entries[e].id == id)
            {
                std::wstring text = tables[t].entries[e].text;
                return text.substr(0, text.find(L'\n'));
            }
        }
    }
    return std::nullopt;
}

std::wstring readPage(const CString& path)
{
    const std::string bytes = testenv::readAll(plat::wideToUtf8(path.str()));
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

// What a unit system shows: its speed and distance names and their factors from km/h and
// metres.
struct Units_S
{
    int setting; // the Options' unit choice
    const wchar_t* speed;
    const wchar_t* distance;
    double perKmh;
    double perMetre;
};
constexpr Units_S kMetric{0, L"km/h", L"m", 1.0, 1.0};
constexpr Units_S kImperial{1, L"mph", L"ft", 0.621371192, 3.2808399};

// The texts a view painted.
template <class Canvas> std::vector<std::wstring> paintedTexts(const Canvas& canvas)
{
    std::vector<std::wstring> out;
    for (const auto& op : canvas.ops)
        if (op.kind == CRecordingCanvas::TEXT)
            out.push_back(op.text.str());
    return out;
}

// The figures of the painted texts that read "<figure> <unit>" (spaces around them allowed).
std::vector<double> figuresIn(const std::vector<std::wstring>& texts, const std::wstring& unit)
{
    std::vector<double> out;
    for (std::wstring t : texts)
    {
        while (!t.empty() && std::iswspace(t.back()))
            t.pop_back();
        const size_t at = t.size() > unit.size() + 1 ? t.size() - unit.size() : std::wstring::npos;
        if (at == std::wstring::npos || t.compare(at, unit.size(), unit) != 0 || t[at - 1] != L' ')
            continue;
        try
        {
            out.push_back(std::stod(t.substr(0, at - 1)));
        }
        catch (const std::exception&)
        {
        }
    }
    return out;
}

// The figures of the painted texts that are a figure alone.
std::vector<double> plainFigures(const std::vector<std::wstring>& texts)
{
    std::vector<double> out;
    for (const std::wstring& t : texts)
    {
        try
        {
            size_t used = 0;
            const double f = std::stod(t, &used);
            if (t.find_first_not_of(L' ', used) == std::wstring::npos)
                out.push_back(f);
        }
        catch (const std::exception&)
        {
        }
    }
    return out;
}

// GTK's own words in a language, as its catalogue (gtk30) has them: the Yes button of a question,
// and a place the file chooser's side bar offers.
struct ToolkitWords_S
{
    WORD language;
    const char* yes;
    const char* otherPlaces;
};
constexpr ToolkitWords_S kToolkitWords[] = {
    {1033, "_Yes", "Other Locations"},
    {1031, "_Ja", "Andere Orte"},
    {1041, "はい(_Y)", "他の場所"},
};

const ToolkitWords_S& toolkitWords(WORD language)
{
    for (const ToolkitWords_S& words : kToolkitWords)
        if (words.language == language)
            return words;
    return kToolkitWords[0];
}

bool holds(const std::vector<double>& figures, double expected, double tolerance)
{
    return std::any_of(figures.begin(), figures.end(), [&](double f) { return std::abs(f - expected) <= tolerance; });
}

bool anyContains(const std::vector<std::wstring>& texts, const std::wstring& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
}

class LanguageUnits : public testenv::DrivePathFixture
{
protected:
    void SetUp() override
    {
        DrivePathFixture::SetUp();
        CRegistrySetting::g_SetDisplayLanguage(1033);
        CRegistrySetting::g_SetDistanceUnit(0);
        setLangStringLanguage(1033);
    }
    void TearDown() override
    {
        DrivePathFixture::TearDown();
        CRegistrySetting::g_SetDisplayLanguage(1033);
        CRegistrySetting::g_SetDistanceUnit(0);
        setLangStringLanguage(1033);
    }

    // Tools > Options... from the menu bar: `act` works the dialog, then OK. Known by its type,
    // so its title may be in any language.
    void options(const std::function<void(COptionsDlg&)>& act)
    {
        testenv::ModalScript script;
        script.drive("", [act](wxDialog& shown) {
            auto* dlg = dynamic_cast<COptionsDlg*>(&shown);
            ASSERT_NE(dlg, nullptr) << testenv::describeDialog(&shown).utf8_string();
            act(*dlg);
            ASSERT_TRUE(testenv::pressButton(*dlg, wxID_OK));
        });
        ASSERT_TRUE(testenv::chooseMenuItem(*m_pFrame, kCmdOptions));
        EXPECT_EQ(script.pending(), 0u);
    }
    static void choose(wxDialog& dlg, int id, int item)
    {
        auto* choice = dynamic_cast<wxChoice*>(dlg.FindWindow(id));
        ASSERT_NE(choice, nullptr) << id;
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    // Every item of the menu bar whose text is not the one `language` gives its command, as
    // "popup / item: shown, expected".
    std::vector<std::string> foreignItems(WORD language)
    {
        std::vector<std::string> wrong;
        wxMenuBar* bar = m_pFrame->GetMenuBar();
        size_t titleCount = 0;
        const int* titles = framePopupTitleIds(titleCount);
        for (size_t m = 0; m < bar->GetMenuCount(); ++m)
        {
            const std::wstring title = bar->GetMenuLabel(m).ToStdWstring();
            if (m < titleCount)
            {
                if (const auto own = ownText(language, titles[m]); own && *own != title)
                    wrong.push_back(plat::wideToUtf8(title) + ": " + plat::wideToUtf8(*own));
            }
            for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            {
                if (item->IsSeparator() || item->IsSubMenu())
                    continue;
                const FrameCommand_S* command = findFrameCommand(frameProgramId(item->GetId()));
                const std::wstring shown = item->GetItemLabel().ToStdWstring();
                if (!command)
                {
                    wrong.push_back(plat::wideToUtf8(title + L" / " + shown) + ": no command");
                    continue;
                }
                const auto own = ownText(language, command->textId);
                if (own && *own != shown)
                    wrong.push_back(plat::wideToUtf8(title + L" / " + shown) + ": " + plat::wideToUtf8(*own));
            }
        }
        return wrong;
    }

    testenv::LapTimerDrive m_drive;
};
} // namespace

TEST_F(LanguageUnits, EveryOfferedLanguageGivesEveryMenuItemItsOwnText)
{
    ASSERT_TRUE(createFrame());
    size_t count = 0;
    const OptionLanguage_S* offered = optionLanguages(count);
    ASSERT_EQ(count, 7u);
    // Each language offered, the last one English again.
    std::vector<size_t> order;
    for (size_t i = 1; i < count; ++i)
        order.push_back(i);
    order.push_back(0);
    for (size_t i : order)
    {
        const WORD language = offered[i].language;
        SCOPED_TRACE(plat::wideToUtf8(offered[i].text));
        options([i](COptionsDlg& dlg) { choose(dlg, COptionsDlg::kIdLanguage, static_cast<int>(i)); });
        EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), language);
        // At least the menu titles and some items are the language's own: the tables are not
        // empty for any language offered.
        size_t own = 0;
        size_t titleCount = 0;
        const int* titles = framePopupTitleIds(titleCount);
        for (size_t t = 0; t < titleCount; ++t)
            own += ownText(language, titles[t]) ? 1 : 0;
        EXPECT_GT(own, 0u);
        const std::vector<std::string> wrong = foreignItems(language);
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    }
}

TEST_F(LanguageUnits, ImperialUnitsReachTheSessionListTheChartPagesReadOutsAndTheLapReport)
{
    m_drive.writeConfig();
    m_drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
    ASSERT_TRUE(startProgram());
    // A circuit run, then a data log (the logger's GPS log folder), which is then current.
    devlog::writeRun(m_drive.root() + "/SESSION/GPSLOG", "23051202",
                     devlog::binLog(devlog::loopSamples(m_drive.track(), {20, 22}, 1683882000)), "");
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    const int circuitRun = m_pFrame->deviceImport().lastSessionId();
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script, "VX-5200RR", 5); });
    const int dataLog = m_pFrame->deviceImport().lastSessionId();
    ASSERT_NE(dataLog, circuitRun);
    auto* top = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    ASSERT_NE(top, nullptr);
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    auto* analysis = dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    ASSERT_TRUE(charts && analysis);
    auto showPage = [&](CDlgStatusBar::PageButton_E button, int page) {
        ASSERT_TRUE(testenv::toggleOn(top->pageButton(button)));
        ASSERT_TRUE(pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == page; }));
    };

    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(list, nullptr);
    CRecordListGrid* grid = list->grid();
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    // The user opens the session's group in the tree and clicks its row on the session list.
    auto pick = [&](int id) {
        SessList_S session;
        CSessListDb::getInstance()->querySessionById(id, &session);
        ASSERT_TRUE(testenv::clickTreeItem(tree->tree(), tree->groupNodeOfRaceType(session.raceType)));
        ASSERT_TRUE(pumpUntil([&] {
            return std::any_of(grid->rows().begin(), grid->rows().end(),
                               [&](const auto& row) { return row.session.id == id; });
        }));
        int row = 0;
        while (grid->rows()[static_cast<size_t>(row)].session.id != id)
            ++row;
        ASSERT_TRUE(testenv::clickCell(grid, row, grid->columnOfType(kColDate)));
        ASSERT_TRUE(pumpUntil([&] {
            const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
            return cur && cur->id == id && charts->session() && charts->session()->id == id;
        }));
    };

    // What the user reads in `units` on the chart page: the read-out of the point under the
    // mouse on the trace (a data log's trace shows the point's speed and distance; a circuit
    // run's the charts' cursor), the charts' cursor on that point, and the lap table of the lap
    // report (a circuit run's laps).
    auto checkReadOuts = [&](const Units_S& units, bool circuit) {
        SCOPED_TRACE(plat::wideToUtf8(units.speed) + (circuit ? " circuit run" : " data log"));
        const Units_S& other = units.setting == kMetric.setting ? kImperial : kMetric;
        // A data log has no gates: its chart page is behind the third button.
        showPage(circuit ? CDlgStatusBar::kBtnTrace : CDlgStatusBar::kBtnBeacon, kPageCharts);
        CRacingTraceWnd* trace = charts->trace();
        ASSERT_TRUE(pumpUntil([&] {
            trace->Refresh();
            trace->Update();
            return trace->core().slotCount() > 0 && trace->core().slot(0).screen.size() > 100;
        }));
        const auto& screen = trace->core().slot(0).screen;
        const wxPoint at(static_cast<int>(screen[screen.size() / 3].x), static_cast<int>(screen[screen.size() / 3].y));
        testenv::usertrack::mouse(trace, wxEVT_MOTION, at);
        ASSERT_TRUE(pumpUntil([&] { return trace->core().hovered() && trace->core().hovered()->point; }));
        const double kmh = trace->core().hovered()->point->speed;
        const double metres = trace->core().hovered()->distance;
        ASSERT_GT(kmh, 30.0);
        ASSERT_GT(metres, 100.0);

        CTraceRecordingCanvas traceCanvas;
        trace->paintTo(traceCanvas);
        const std::vector<std::wstring> traceTexts = paintedTexts(traceCanvas);
        EXPECT_TRUE(holds(figuresIn(traceTexts, units.speed), kmh * units.perKmh, 0.051))
            << "the trace's speed read-out: " << ::testing::PrintToString(traceTexts);
        EXPECT_TRUE(holds(figuresIn(traceTexts, units.distance), metres * units.perMetre, units.perMetre + 1.0))
            << "the trace's distance read-out: " << ::testing::PrintToString(traceTexts);
        EXPECT_TRUE(figuresIn(traceTexts, other.speed).empty()) << ::testing::PrintToString(traceTexts);

        if (!circuit)
            return;
        CRecordingCanvas chartCanvas;
        ASSERT_TRUE(pumpUntil([&] {
            testenv::usertrack::mouse(trace, wxEVT_MOTION, at);
            return charts->chart()->core().hoverPoint() >= 0;
        }))
            << "the charts' cursor follows the trace's point";
        charts->chart()->paintTo(chartCanvas);
        const std::vector<std::wstring> chartTexts = paintedTexts(chartCanvas);
        EXPECT_TRUE(anyContains(chartTexts, std::wstring(L"(") + units.speed + L")"))
            << "the speed row's title: " << ::testing::PrintToString(chartTexts);
        EXPECT_FALSE(anyContains(chartTexts, std::wstring(L"(") + other.speed + L")"));
        EXPECT_FALSE(figuresIn(chartTexts, units.distance).empty())
            << "the cursor's distance read-out: " << ::testing::PrintToString(chartTexts);
        EXPECT_TRUE(figuresIn(chartTexts, other.distance).empty()) << ::testing::PrintToString(chartTexts);
        EXPECT_TRUE(holds(plainFigures(chartTexts), kmh * units.perKmh, 0.051))
            << "the cursor's speed box: " << ::testing::PrintToString(chartTexts);

        showPage(CDlgStatusBar::kBtnAnalysis, kPageAnalysis);
        ASSERT_TRUE(pumpUntil([&] { return !analysis->lapInfoPage()->pageFile().IsEmpty(); }, 10s));
        const std::wstring report = readPage(analysis->lapInfoPage()->pageFile());
        const std::wstring diff = L" (" + lang(608).ToStdWstring() + L") (";
        for (const std::wstring& header : {lang(298).ToStdWstring() + diff + units.speed + L")",
                                           lang(297).ToStdWstring() + diff + units.speed + L")",
                                           lang(191).ToStdWstring() + diff + units.distance + L")"})
            EXPECT_NE(report.find(header), std::wstring::npos) << plat::wideToUtf8(header);
        EXPECT_EQ(report.find(other.speed), std::wstring::npos);
    };
    checkReadOuts(kMetric, false);
    pick(circuitRun);
    checkReadOuts(kMetric, true);
    if (HasFatalFailure())
        return;

    options([](COptionsDlg& dlg) { choose(dlg, COptionsDlg::kIdUnit, kImperial.setting); });
    ASSERT_EQ(CRegistrySetting::g_GetDistanceUnit(), kImperial.setting);
    checkReadOuts(kImperial, true);
    pick(dataLog);
    checkReadOuts(kImperial, false);
    if (HasFatalFailure())
        return;

    // The session list's top speed of the circuit run in mph: the stored km/h times 0.621.
    pick(circuitRun);
    ASSERT_TRUE(pumpUntil([&] { return !grid->rows().empty(); }));
    const int speed = grid->columnOfType(kColMaxSpeed);
    ASSERT_GE(speed, 0);
    EXPECT_NE(grid->GetColLabelValue(speed).ToStdWstring().find(kImperial.speed), std::wstring::npos);
    const double kmh = grid->rows()[0].session.maxSpd;
    const double mph = std::stod(plat::wideToUtf8(grid->cellValue(0, speed).text.str()));
    EXPECT_NEAR(mph, kmh * kImperial.perKmh, 0.02);
}

TEST_F(LanguageUnits, AChosenLanguageReachesTheOptionsTheSessionListAMessageAndTheLapReport)
{
    m_drive.writeConfig();
    m_drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
    ASSERT_TRUE(startProgram());
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    auto* top = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    auto* analysis = dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    ASSERT_TRUE(top && list && analysis);
    CRecordListGrid* grid = list->grid();
    ASSERT_TRUE(pumpUntil([&] { return !grid->rows().empty(); }));
    const int racer = grid->columnOfType(kColRacer);
    ASSERT_GE(racer, 0);
    // The lap report of the imported run, on the analysis page.
    ASSERT_TRUE(testenv::toggleOn(top->pageButton(CDlgStatusBar::kBtnAnalysis)));
    ASSERT_TRUE(pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageAnalysis; }));
    ASSERT_TRUE(pumpUntil([&] { return !analysis->lapInfoPage()->pageFile().IsEmpty(); }, 10s));

    size_t count = 0;
    const OptionLanguage_S* offered = optionLanguages(count);
    auto offeredAt = [&](WORD language) {
        for (size_t i = 0; i < count; ++i)
            if (offered[i].language == language)
                return static_cast<int>(i);
        ADD_FAILURE() << "not offered: " << language;
        return 0;
    };
    const WORD kEnglish = 1033;
    for (const WORD language : {WORD(1031), WORD(1041), kEnglish})
    {
        SCOPED_TRACE(language);
        // The language's own text of `id`; every offered table holds every number.
        auto text = [&](int id) {
            const std::optional<std::wstring> own = ownText(language, id);
            EXPECT_TRUE(own.has_value()) << id;
            if (language != kEnglish && own)
            {
                EXPECT_NE(*own, ownText(kEnglish, id).value_or(L"")) << id << " is the English text";
            }
            return wxString(own.value_or(L""));
        };
        options([&](COptionsDlg& dlg) { choose(dlg, COptionsDlg::kIdLanguage, offeredAt(language)); });
        ASSERT_EQ(CRegistrySetting::g_GetDisplayLanguage(), language);

        // Tools > Options... again: the dialog speaks the language, its catalogue caption too.
        {
            testenv::ModalScript look;
            look.drive("", [&](wxDialog& shown) {
                EXPECT_EQ(shown.GetTitle(), text(161));
                for (const auto& [control, id] :
                     {std::pair{COptionsDlg::kIdUnitBox, 162}, {COptionsDlg::kIdUnitLabel, 163},
                      {COptionsDlg::kIdLanguageLabel, 170}, {COptionsDlg::kIdTrackBox, 781}})
                {
                    wxWindow* window = shown.FindWindow(control);
                    ASSERT_NE(window, nullptr) << control;
                    EXPECT_EQ(window->GetLabel(), text(id)) << control;
                }
                const wxString engine = shown.FindWindow(COptionsDlg::kIdEngineLabel)->GetLabel();
                if (language == kEnglish)
                {
                    EXPECT_EQ(engine, "Google Map Browser Engine:");
                }
                else
                {
                    EXPECT_NE(engine, "Google Map Browser Engine:") << "no catalogue for " << language;
                }
                ASSERT_TRUE(testenv::pressButton(shown, wxID_CANCEL));
            });
            ASSERT_TRUE(testenv::chooseMenuItem(*m_pFrame, kCmdOptions));
            EXPECT_EQ(look.pending(), 0u);
        }

        // The session list's column header, as the grid shows it.
        EXPECT_EQ(grid->GetColLabelValue(racer), text(997));

        // A message box: the web login with no service set.
        {
            testenv::ModalScript said;
            said.answer(text(2220), wxID_OK);
            ASSERT_TRUE(testenv::chooseMenuItem(*m_pFrame, kCmdLogin));
            EXPECT_EQ(said.pending(), 0u) << ::testing::PrintToString(said.seen());
        }

        // The toolkit's own question: the drive plugged in is offered for reading, the Yes button
        // in the language, and the user says No.
        const ToolkitWords_S& words = toolkitWords(language);
        {
            std::string yes;
            testenv::ModalScript asked;
            asked.interact(text(698), [&](wxDialog& box) {
                yes = testenv::nativeButtonLabel(box, testenv::kNativeYes);
                testenv::nativeRespond(box, testenv::kNativeNo);
            });
            m_drive.offer(true);
            EXPECT_TRUE(pumpUntil([&] { return asked.pending() == 0 && !yes.empty(); }, 30s));
            EXPECT_EQ(yes, words.yes);
            m_drive.offer(false);
            EXPECT_TRUE(pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; }, 10s));
        }
        // File > Import sessions...: the chooser's side bar in the language; the user cancels.
        {
            std::vector<std::string> shown;
            testenv::ModalScript chooser;
            chooser.interact("", [&](wxDialog& dialog) {
                shown = testenv::nativeTexts(dialog);
                dialog.EndModal(wxID_CANCEL);
            });
            ASSERT_TRUE(testenv::chooseMenuItem(*m_pFrame, kCmdImportSessions));
            EXPECT_EQ(chooser.pending(), 0u);
            EXPECT_NE(std::find(shown.begin(), shown.end(), words.otherPlaces), shown.end())
                << ::testing::PrintToString(shown);
        }

        // The lap report is written again in the language.
        const std::wstring heading =
            (text(298) + L" (" + text(608) + L") (km/h)").ToStdWstring();
        EXPECT_TRUE(pumpUntil([&] {
            return readPage(analysis->lapInfoPage()->pageFile()).find(heading) != std::wstring::npos;
        }, 10s))
            << plat::wideToUtf8(heading);
    }
}

TEST_F(LanguageUnits, ALanguageSwitchReachesTheWindowsThatStayOpen)
{
    // A data log, current once read: its chart page shows the log's summary on the trace.
    m_drive.writeConfig();
    ASSERT_TRUE(startProgram());
    devlog::writeRun(m_drive.root() + "/SESSION/GPSLOG", "23051202",
                     devlog::binLog(devlog::loopSamples(m_drive.track(), {20, 22}, 1683882000)), "");
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script, "VX-5200RR", 5); });
    const int dataLog = m_pFrame->deviceImport().lastSessionId();
    auto* top = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    ASSERT_TRUE(top && tree && charts);
    ASSERT_TRUE(testenv::toggleOn(top->pageButton(CDlgStatusBar::kBtnBeacon)));
    ASSERT_TRUE(pumpUntil([&] {
        return m_pFrame->lapMainPage().shownPage() == kPageCharts && charts->session() &&
               charts->session()->id == dataLog;
    })) << "the data log's chart page";

    size_t count = 0;
    const OptionLanguage_S* offered = optionLanguages(count);
    auto offeredAt = [&](WORD language) {
        for (size_t i = 0; i < count; ++i)
            if (offered[i].language == language)
                return static_cast<int>(i);
        ADD_FAILURE() << "not offered: " << language;
        return 0;
    };
    // Japanese differs from English in every text read here; English then comes back.
    for (const WORD language : {WORD(1041), WORD(1033)})
    {
        SCOPED_TRACE(language);
        auto text = [&](int id) {
            const std::optional<std::wstring> own = ownText(language, id);
            EXPECT_TRUE(own.has_value()) << id;
            return own.value_or(L"");
        };
        options([&](COptionsDlg& dlg) { choose(dlg, COptionsDlg::kIdLanguage, offeredAt(language)); });
        ASSERT_EQ(CRegistrySetting::g_GetDisplayLanguage(), language);

        // The status panel: its page buttons and check boxes.
        for (int button = 0; button < 3; ++button)
            EXPECT_EQ(top->pageButton(button)->GetLabel().ToStdWstring(), text(653 + button)) << button;
        EXPECT_EQ(top->FindWindow(CDlgStatusBar::kIdComparison)->GetLabel().ToStdWstring(), text(656));
        EXPECT_EQ(top->FindWindow(CDlgStatusBar::kIdIgnore)->GetLabel().ToStdWstring(), text(657));

        // The session tree: its groups, and the current session's node, which names its group.
        wxTreeCtrl* nodes = tree->tree();
        EXPECT_EQ(nodes->GetItemText(tree->groupNodeOfRaceType(4)).ToStdWstring(), text(651));
        EXPECT_EQ(nodes->GetItemText(tree->groupNodeOfRaceType(5)).ToStdWstring(), text(850) + L" (1)");
        const std::wstring current = nodes->GetItemText(tree->currentSessionNode()).ToStdWstring();
        EXPECT_NE(current.find(L"(" + text(850) + L")"), std::wstring::npos) << plat::wideToUtf8(current);

        // The chart page: its analysis modes and the log's summary painted on the trace.
        EXPECT_EQ(charts->modeChooser()->GetString(0).ToStdWstring(), text(1044));
        charts->trace()->Refresh();
        CTraceRecordingCanvas canvas;
        charts->trace()->paintTo(canvas);
        const std::vector<std::wstring> painted = paintedTexts(canvas);
        for (const int id : {233, 234, 232, 235})
            EXPECT_TRUE(anyContains(painted, text(id) + L":")) << id << ": " << ::testing::PrintToString(painted);
    }
}
