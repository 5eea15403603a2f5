// Language and units, end to end: "Tools > Options..." switched to each display language it
// offers leaves every menu item in that language's own text wherever its string table has one;
// imperial units make the session list, the chart page and the lap report show mph and
// imperial distances.

#include "MainFrame.h"

#include "DlgCurveGraph.h"
#include "RacingChartWnd.h"
#include "RacingTraceWnd.h"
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
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/menu.h>

using namespace std::chrono_literals;
using testenv::pumpUntil;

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
        CSessListDb::getInstance()->setCurSession(0);
    }

    // Tools > Options...: `act` works the dialog, then OK.
    void options(const std::function<void(COptionsDlg&)>& act)
    {
        testenv::ModalScript script;
        script.interact("Options", [act](wxDialog& shown) {
            auto& dlg = static_cast<COptionsDlg&>(shown);
            act(dlg);
            ASSERT_TRUE(testenv::pressButton(dlg, wxID_OK));
        });
        sendCommand(kCmdOptions);
        EXPECT_EQ(script.pending(), 0u);
        testenv::pumpFor(100ms);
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

TEST_F(LanguageUnits, ImperialUnitsReachTheSessionListTheChartsAndTheLapReport)
{
    m_drive.writeConfig();
    m_drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
    ASSERT_TRUE(startProgram());
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    auto* top = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    ASSERT_NE(top, nullptr);
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    auto* analysis = dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    ASSERT_TRUE(charts && analysis);

    // What the user reads: the lap table of the lap report, and the units of the chart page's
    // read-outs (its trace and its charts).
    auto report = [&] {
        top->onPageButton(CDlgStatusBar::kBtnTrace);
        testenv::pumpFor(100ms);
        top->onPageButton(CDlgStatusBar::kBtnAnalysis);
        EXPECT_TRUE(pumpUntil([&] { return !analysis->lapInfoPage()->pageFile().IsEmpty(); }, 10s));
        return readPage(analysis->lapInfoPage()->pageFile());
    };
    const std::wstring metric = report();
    for (const wchar_t* header : {L"Max Speed (Diff) (km/h)", L"Distance (Diff) (m)"})
        EXPECT_NE(metric.find(header), std::wstring::npos) << plat::wideToUtf8(header);
    EXPECT_EQ(metric.find(L"mph"), std::wstring::npos);
    EXPECT_EQ(charts->trace()->core().m_nUnit, 0);
    EXPECT_EQ(charts->chart()->core().unit(), 0);

    options([](COptionsDlg& dlg) { choose(dlg, COptionsDlg::kIdUnit, 1); });
    ASSERT_EQ(CRegistrySetting::g_GetDistanceUnit(), 1);
    const std::wstring imperial = report();
    for (const wchar_t* header : {L"Max Speed (Diff) (mph)", L"Average Speed (Diff) (mph)", L"Distance (Diff) (ft)"})
        EXPECT_NE(imperial.find(header), std::wstring::npos) << plat::wideToUtf8(header);
    EXPECT_EQ(imperial.find(L"km/h"), std::wstring::npos);
    EXPECT_EQ(charts->trace()->core().m_nUnit, 1) << "the trace's read-outs in mph and feet";
    EXPECT_EQ(charts->chart()->core().unit(), 1) << "the charts in mph";

    // The session list's top speed in mph: the stored km/h times 0.621.
    top->onPageButton(CDlgStatusBar::kBtnAnalysis);
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(list, nullptr);
    CRecordListGrid* grid = list->grid();
    ASSERT_TRUE(pumpUntil([&] { return !grid->rows().empty(); }));
    const int speed = grid->columnOfType(kColMaxSpeed);
    ASSERT_GE(speed, 0);
    const double kmh = grid->rows()[0].session.maxSpd;
    const double mph = std::stod(plat::wideToUtf8(grid->cellValue(0, speed).text.str()));
    EXPECT_NEAR(mph, kmh * 0.621371, 0.02);
}
