// "Track map..." and "Export tracks as HTML page..." in the real frame under Xvfb, by command id,
// over one imported sport track.

#include "MainFrame.h"

#include "DlgTrackMap.h"
#include "FrameCommands.h"
#include "FrameFileDialogs.h"
#include "LangString.h"
#include "MapProjectExport.h"
#include "RegistrySetting.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "WriteFailure.h"
#include "hxlLib.h"

#include "support/Files.h"
#include "support/ui/LanguageSteps.h"
#include "support/ui/ModalScript.h"
#include "support/ui/SportFrameFixture.h"
#include "support/ui/UiPump.h"
#include "WebPage.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

#include <cerrno>
#include <filesystem>

namespace
{
// Each test calls createFrame() itself, so the exporter, the dialogs and, where needed, the
// program folder can be set up beforehand.
class MapFrameCommandsTest : public testenv::SportFrameFixture
{
protected:
    void SetUp() override
    {
        SportFrameFixture::SetUp();
        m_program.project.exporter = &mapProjectExport();
        // The program's save dialog, which a case scripts over.
        installFrameFileDialogs(m_program.frame);
        m_out = testenv::makeTempDir("mapout");
    }
    // The command hands back no window, so the map is found by its type among wxWidgets' list of
    // top-level windows. Gives null when none is open.
    static CDlgTrackMap* openMapWindow()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<CDlgTrackMap*>(w))
                return dlg;
        return nullptr;
    }

    std::string m_out;
};
} // namespace

TEST_F(MapFrameCommandsTest, TrackMapShowsAnImportedTrack)
{
    ASSERT_TRUE(createFrame());
    // Checked on both sides of the import: the command depends on there being a track.
    EXPECT_FALSE(commandEnabled(kCmdTrackMap));
    CSportTrack* track = importTrack("maptrack");
    ASSERT_TRUE(track);
    EXPECT_TRUE(commandEnabled(kCmdTrackMap));

    sendCommand(kCmdTrackMap);
    // The window can be looked up right after the command because sendCommand returns while it is
    // still open.
    CDlgTrackMap* dlg = openMapWindow();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->chooser()->GetCount(), 1u);
    EXPECT_EQ(dlg->chooser()->GetSelection(), 0);
    CMapPageCtrl& map = dlg->mapCtrl().map();
    EXPECT_EQ(map.m_pTrack, track);
    EXPECT_TRUE(map.m_enableLapAnalysis);
    EXPECT_FALSE(map.m_enableEarthView);
    EXPECT_FALSE(map.m_showOfflineBtn);
    // The page file is written during the command itself, so no events need pumping before this
    // check.
    EXPECT_TRUE(std::filesystem::exists(plat::wideToUtf8(map.lastPagePath().str())));
    dlg->Destroy();
}

TEST_F(MapFrameCommandsTest, TheOpenTrackMapTakesTheLanguageChosenInOptions)
{
    // The display language is set in two places, the stored setting and the loaded strings. A
    // destructor puts both back even when an ASSERT leaves the test early, so later tests read
    // English again.
    struct Restore
    {
        ~Restore()
        {
            CRegistrySetting::g_SetDisplayLanguage(kLangEnglishUS);
            setLangStringLanguage(kLangEnglishUS);
        }
    } restore;
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack("maptrack"));
    sendCommand(kCmdTrackMap);
    CDlgTrackMap* dlg = openMapWindow();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->GetTitle(), "Track map");
    const struct
    {
        // Position in the options' language list. The last case goes back to 0, which checks the
        // way back to English as well.
        int item;
        const char* title;
    } cases[] = {{3, "Streckenkarte"}, {5, "トラックマップ"}, {0, "Track map"}};
    // The same window stays open through all three changes, so its title must be renewed in place
    // and not just when it is created.
    for (const auto& c : cases)
    {
        testenv::chooseDisplayLanguage(*m_pFrame, c.item);
        EXPECT_EQ(dlg->GetTitle(), wxString::FromUTF8(c.title));
    }
    dlg->Destroy();
}

TEST_F(MapFrameCommandsTest, HtmlExportWritesThePageAndItsFolder)
{
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack("maptrack"));
    // The program's page tree and logo, as the build puts them beside the program.
    const std::filesystem::path resources = std::filesystem::path(LAPMIRA_SOURCE_DIR) / "resources";
    // The export takes its scripts, images and logo from the program folder, so they must be there
    // before the command is sent.
    const std::filesystem::path program(plat::wideToUtf8(getHxlLib().getProgramFolder().str()));
    std::filesystem::copy(resources / "web", program / "web", std::filesystem::copy_options::recursive);
    std::filesystem::copy(resources / "kelvra_logo.png", program / "kelvra_logo.png");
    const std::string target = m_out + "/My trip.htm";
    // Replaces the dialog installed by SetUp. Returning true stands for a confirmed choice, with
    // the path as the file to write.
    m_program.frame.chooseHtmlExportFile = [&](frameDialogHost_V&, CString& path) {
        path = CString(plat::utf8ToWide(target));
        return true;
    };
    {
        // No answer is queued, and the empty message list shows that the export finished without a
        // message box.
        testenv::ModalScript script;
        sendCommand(kCmdExportTracksHtml);
        EXPECT_TRUE(script.messages().empty());
    }
    const std::string page = testenv::readAll(target);
    EXPECT_NE(page.find("var gvoaLines = [\r\n{'id':"), std::string::npos);
    // The folder takes the page's name with the extension replaced: "My trip.htm" gives "My
    // trip.files", its space kept in the page's script.
    EXPECT_NE(page.find("gvsProductPath = 'My trip.files/';"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_out + "/My trip.files/web/js/gmap/obgmapview.js"));
    EXPECT_TRUE(std::filesystem::exists(m_out + "/My trip.files/images/POI_other.png"));
    EXPECT_TRUE(std::filesystem::exists(m_out + "/My trip.files/kelvra_logo.png"));
}

// A page that cannot be written is said with its name and the system's cause, in place of the
// export's bare "failed", and no files folder is left without its page.
TEST_F(MapFrameCommandsTest, AnHtmlExportThatCannotBeWrittenSaysWhichFileAndWhy)
{
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack("maptrack"));
    const std::filesystem::path program(plat::wideToUtf8(getHxlLib().getProgramFolder().str()));
    std::filesystem::copy(std::filesystem::path(LAPMIRA_SOURCE_DIR) / "resources" / "web", program / "web",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::filesystem::path(LAPMIRA_SOURCE_DIR) / "resources" / "kelvra_logo.png",
                          program / "kelvra_logo.png");
    const std::string target = m_out + "/My trip.htm";
    // A folder already standing at the target path makes opening the file fail with EISDIR. This
    // works for root too, which a missing write permission would not.
    std::filesystem::create_directory(target);
    m_program.frame.chooseHtmlExportFile = [&](frameDialogHost_V&, CString& path) {
        path = CString(plat::utf8ToWide(target));
        return true;
    };
    {
        testenv::ModalScript script;
        // One answer is queued for the message box; pending() at 0 shows it was used, and the
        // message count shows that no second box followed.
        script.answer("", wxID_OK);
        sendCommand(kCmdExportTracksHtml);
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        // The expected text is built by the same function from the path and error code, so the
        // test does not depend on its wording.
        EXPECT_EQ(script.messages()[0].utf8_string(),
                  plat::wideToUtf8(fileWriteFailureText(CString(plat::utf8ToWide(target)), EISDIR).str()));
    }
    // The folder in the way must survive the failed export untouched.
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_FALSE(std::filesystem::exists(m_out + "/My trip.files"));
}

TEST_F(MapFrameCommandsTest, TrackMapDrawsTheTrackWithTheProgramsPageScript)
{
    const std::filesystem::path program(plat::wideToUtf8(getHxlLib().getProgramFolder().str()));
    // The real page script is needed here, since obgDrawnCounts is asked of the page itself.
    std::filesystem::copy(std::filesystem::path(LAPMIRA_SOURCE_DIR) / "resources" / "web", program / "web",
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack("maptrack"));
    sendCommand(kCmdTrackMap);
    CDlgTrackMap* dlg = openMapWindow();
    ASSERT_TRUE(dlg);
    CMapPageCtrl& map = dlg->mapCtrl().map();
    ASSERT_TRUE(testenv::pumpUntil([&] { return map.m_pageReady; }, std::chrono::seconds(30)));
    // Returns whatever text the script gave, so a page that cannot answer yet simply fails the
    // comparison and is asked again.
    const auto drawn = [&] {
        CString out;
        CString error;
        CWebPage::runScript(dlg->mapCtrl().control()->webView(), L"obgDrawnCounts()", out, error);
        return out.str();
    };
    // The imported track gives one line and has no places, hence 0.
    EXPECT_TRUE(testenv::pumpUntil([&] { return drawn() == L"{\"lines\":1,\"pois\":0}"; }, std::chrono::seconds(30)))
        << drawn();
    dlg->Destroy();
}
