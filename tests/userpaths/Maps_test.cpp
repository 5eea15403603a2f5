// Maps: a track package brought in by "Import sessions...", then Tools > "Track map...", the HTML
// page export and the map page export ("Export tracks..." as a map page). Each page is loaded in
// the embedded browser (WebKitGTK) from its file with nothing on the network, and the page's own
// script counts the lines and points it drew.

#include "DlgTrackMap.h"
#include "FrameCommands.h"
#include "GoogleMapHtmlCtrl.h"
#include "MapPageCtrl.h"
#include "SessListDb.h"
#include "WebPage.h"

#include "support/Files.h"
#include "support/TrackPackageFile.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include <filesystem>

namespace
{
using namespace std::chrono_literals;

constexpr int64_t kStart = 1709650800; // 2024-03-05 15:00:00 UTC

// Two runs, each with a place mark where it starts.
std::vector<testenv::PackageTrack> packageTracks()
{
    std::vector<testenv::PackageTrack> tracks;
    for (int t = 0; t < 2; ++t)
    {
        testenv::PackageTrack track{"Run" + std::to_string(t + 1), {}, "Start " + std::to_string(t + 1)};
        for (int i = 0; i < 12; ++i)
            track.points.push_back({48.001 + t * 0.0005 + i * 0.0002, 11.002 + i * 0.0003, 500.0 + i,
                                    kStart + t * 3600 + i, 40.0 + i});
        tracks.push_back(track);
    }
    return tracks;
}

CDlgTrackMap* openMapWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CDlgTrackMap*>(w))
            return dlg;
    return nullptr;
}

// What the page's script says it drew, as {"lines":n,"pois":m}.
std::wstring drawnCounts(wxWebView* view)
{
    CString out;
    CString error;
    CWebPage::runScript(view, L"obgDrawnCounts()", out, error);
    return out.str();
}

class MapsPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        startProject();
        ASSERT_TRUE(createFrame());
        m_out = testenv::makeTempDir("maps");
        const std::string zip = testenv::makeTempDir("stick") + "/runs.lqz";
        testenv::writeTrackPackage(zip, packageTracks(), "Kim", "LT-1");
        importSessionsFile(zip);
        ASSERT_TRUE(testenv::pumpUntil([] { return CSessListDb::getInstance()->countAllSessions() == 2; }));
    }
    void TearDown() override
    {
        if (m_browser)
            m_browser->Destroy();
        if (CDlgTrackMap* dlg = openMapWindow())
            dlg->Destroy();
        testenv::pumpFor(50ms);
        UserPathFixture::TearDown();
    }

    // A save dialog of the frame answered with `path` and the filter.
    void saveThrough(int command, const std::string& path, int filter)
    {
        testenv::ModalScript modal;
        // The native dialog shows no title to the hook.
        modal.interact("",
                       [path, filter](wxDialog& d) { testenv::acceptFileDialog(d, wxString::FromUTF8(path), filter); });
        sendCommand(command);
        EXPECT_EQ(modal.pending(), 0u);
        EXPECT_TRUE(modal.messages().empty());
    }

    // The page file in a browser window of the test's: what the user's browser would show.
    wxWebView* openInBrowser(const std::string& page)
    {
        // Nothing it needs lies on the network.
        const std::string text = testenv::readAll(page);
        const std::string wide = text.rfind("\xFF\xFE", 0) == 0
                                     ? plat::wideToUtf8(plat::utf16leToWide(text.data() + 2, text.size() - 2))
                                     : text;
        for (const char* remote : {"src=\"http", "src='http", "url(\"http", "href=\"http"})
            EXPECT_EQ(wide.find(remote), std::string::npos) << remote << " in " << page;
        if (!m_browser)
        {
            m_browser = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(1024, 768));
            m_view = wxWebView::New(m_browser, wxID_ANY);
            m_view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& e) {
                m_loaded = true;
                e.Skip();
            });
            m_browser->Show();
        }
        m_loaded = false;
        m_view->LoadURL(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(page))));
        EXPECT_TRUE(testenv::pumpUntil([&] { return m_loaded; }, 30s)) << page;
        return m_view;
    }

    std::string m_out;
    wxFrame* m_browser = nullptr;
    wxWebView* m_view = nullptr;
    bool m_loaded = false;
};

TEST_F(MapsPath, TrackMapDrawsTheChosenTrackAndItsStart)
{
    ASSERT_TRUE(commandEnabled(kCmdTrackMap));
    sendCommand(kCmdTrackMap);
    CDlgTrackMap* dlg = openMapWindow();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->chooser()->GetCount(), 2u);
    CMapPageCtrl& map = dlg->mapCtrl().map();
    ASSERT_TRUE(testenv::pumpUntil([&] { return map.m_pageReady; }, 30s));
    wxWebView* view = dlg->mapCtrl().control()->webView();
    EXPECT_TRUE(testenv::pumpUntil([&] { return drawnCounts(view) == L"{\"lines\":1,\"pois\":1}"; }, 30s))
        << drawnCounts(view);
}

TEST_F(MapsPath, TheHtmlPageExportDrawsEveryTrackAndPlaceMark)
{
    const std::string page = m_out + "/My trip.htm";
    saveThrough(kCmdExportTracksHtml, m_out + "/My trip", 0);
    ASSERT_TRUE(std::filesystem::exists(page));
    wxWebView* view = openInBrowser(page);
    EXPECT_TRUE(testenv::pumpUntil([&] { return drawnCounts(view) == L"{\"lines\":2,\"pois\":2}"; }, 30s))
        << drawnCounts(view);
}

TEST_F(MapsPath, TheMapPageExportDrawsEveryTrackAndPlaceMark)
{
    // "Map page" is the last format of "Export tracks...".
    constexpr int kMapPageFilter = 7;
    const std::string page = m_out + "/map.htm";
    saveThrough(kCmdExportTracks, m_out + "/map", kMapPageFilter);
    ASSERT_TRUE(std::filesystem::exists(page));
    wxWebView* view = openInBrowser(page);
    EXPECT_TRUE(testenv::pumpUntil([&] { return drawnCounts(view) == L"{\"lines\":2,\"pois\":2}"; }, 30s))
        << drawnCounts(view);
}
} // namespace
