// The session browser's panels in the real main frame: they take the tree column, the top row
// and the record list page, the tree selects its first group once every page exists, and the
// frame's messages and notifications reach them.

#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "RecordListGrid.h"
#include "SessDb.h"
#include "SessListDb.h"

#include "FrameCommands.h"
#include "LangString.h"
#include "RegistrySetting.h"

#include "support/LoopbackWebServer.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"

#include <wx/simplebook.h>
#include <wx/stattext.h>

#include <atomic>
#include <thread>

namespace
{
class BrowserInFrameTest : public testenv::FrameFixture
{
protected:
    void TearDown() override
    {
        FrameFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
    }
};
} // namespace

TEST_F(BrowserInFrameTest, ThePanelsTakeTheirPlacesAndFollowTheFrame)
{
    SessList_S s;
    s.raceType = RACE_DRAG;
    s.driver = L"Ann";
    s.startTime = 100;
    const int id = CSessListDb::getInstance()->insertSession(s);
    CSessDb(id, L"");
    ASSERT_TRUE(createFrame());
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    auto* status = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(tree->GetName(), "ControlWindow");
    EXPECT_EQ(list->GetName(), "Record Table");

    // The newest session is a drag session: its group was selected, the list shows it and it
    // became the current session.
    EXPECT_TRUE(tree->isReady());
    EXPECT_EQ(tree->tree()->GetSelection(), tree->groupNodeOfRaceType(RACE_DRAG));
    EXPECT_EQ(list->grid()->listKind(), 5);
    ASSERT_EQ(list->grid()->rows().size(), 1u);
    ASSERT_NE(CSessListDb::getInstance()->getCurSession(), nullptr);
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->id, id);
    EXPECT_TRUE(tree->tree()->GetItemText(tree->currentSessionNode()).StartsWith("Ann - "))
        << tree->tree()->GetItemText(tree->currentSessionNode()) << " in " << tree->tree()->GetClientSize().x;
    EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageRecordList);

    // 1124 from a worker reloads the grid on the GUI thread.
    const int before = list->grid()->rebuildCount();
    frameUi_V* ui = m_pFrame->ui();
    std::thread worker([ui] { ui->postFrameMessage(kMsgRefreshSessionGrid, 0, 0); });
    worker.join();
    EXPECT_TRUE(testenv::pumpUntil([&] { return list->grid()->rebuildCount() == before + 1; }));

    // The status panel's page switch shows the page through the frame.
    status->onPageButton(CDlgStatusBar::kBtnTrace);
    EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageCharts);
    ui->showNewsIcon();
    EXPECT_TRUE(testenv::pumpUntil([status] { return status->newsIcon()->IsShown(); }));
}

namespace
{
// The status panel in the frame the program builds, with every service it installs.
class StatusPanelLoginTest : public testenv::UserPathFixture
{
protected:
    static wxString text(int id)
    {
        CString t;
        loadLangString(id, t);
        return wxString(t.str());
    }
};
} // namespace

TEST_F(StatusPanelLoginTest, LoginSaysWhatTheMenuSaysWithNoServiceOrAPlainHttpOne)
{
    ASSERT_TRUE(createFrame());
    auto* status = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->loginLabel()->GetLabel(), text(977));

    // A plain-http server that counts whatever reaches it.
    testenv::CountingPlainServer counting;
    testenv::LoopbackWebServer& plain = counting.web();
    const std::wstring http = plain.url("");
    const wxString refused = wxString::Format(text(2500), wxString(http));
    for (const auto& [address, said] : {std::pair{std::wstring(), text(2220)}, std::pair{http, refused}})
    {
        SCOPED_TRACE(said);
        CRegistrySetting::g_SetWebServiceUrl(CString(address.c_str()));
        testenv::ModalScript script;
        script.answer(said, wxID_OK).answer(said, wxID_OK);
        sendCommand(kCmdLogin);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        status->loginLabel()->ProcessWindowEvent(click);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.messages().size(), 2u);
    }
    CRegistrySetting::g_SetWebServiceUrl(L"");
    EXPECT_EQ(counting.arrived(), 0) << "a request reached the plain-http service";
}
