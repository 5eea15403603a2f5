// The news window over a real page of a loopback server: followed links leave the window for
// the user's browser (the shell hook), the page's own loads do not.

#include "DlgWebBrowser.h"

#include "WebPage.h"

#include "support/FakeGuiServices.h"
#include "support/LoopbackWebServer.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/webview.h>

#include <atomic>

using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
// Serves a home page with three kinds of link and an inner frame, and counts the loads of each
// page. The counts separate a page the window fetched itself from an address that was only handed
// to the shell.
class DlgWebBrowserTest : public ::testing::Test
{
protected:
    DlgWebBrowserTest() : m_server(nullptr)
    {
        m_server.server().Get("/news", [this](const httplib::Request&, httplib::Response& res) {
            ++m_nHomeLoads;
            // The link points to the same host as the home page, so the test shows that a followed
            // link leaves the window even when it stays on the same server.
            const std::string away = wide(m_server.url("/away", "127.0.0.1"));
            res.set_content("<html><body>"
                            "<a id='web' href='" +
                                away +
                                "'>web</a>"
                                "<a id='file' href='file:///etc/hosts'>file</a>"
                                "<a id='cmd' href='cmd:goToMap:1:2:3'>cmd</a>"
                                "<iframe src='/frame'></iframe>"
                                "</body></html>",
                            "text/html");
        });
        m_server.server().Get("/frame", [this](const httplib::Request&, httplib::Response& res) {
            ++m_nFrameLoads;
            res.set_content("<html><body>frame</body></html>", "text/html");
        });
        m_server.server().Get("/away", [this](const httplib::Request&, httplib::Response& res) {
            ++m_nAwayLoads;
            res.set_content("<html><body>away</body></html>", "text/html");
        });
        // Started after the routes are in place, so the first request already finds its handler.
        m_server.start();
    }
    // Copies character by character into a narrow string, which keeps the text only for ASCII, as
    // these loopback addresses are.
    static std::string wide(const std::wstring& text) { return std::string(text.begin(), text.end()); }
    static void script(CNewsView& view, const char* text)
    {
        CString output;
        CString error;
        const bool ok =
            CWebPage::runScript(view.webView(), CString(wxString(text).ToStdWstring()), output, error);
        EXPECT_TRUE(ok) << error.GetString();
    }

    testenv::LoopbackWebServer m_server;
    // The handlers run on the server's threads while the test reads the counts, hence atomics.
    std::atomic<int> m_nHomeLoads{0};
    std::atomic<int> m_nFrameLoads{0};
    std::atomic<int> m_nAwayLoads{0};
};
} // namespace

TEST_F(DlgWebBrowserTest, FollowedLinksGoToTheBrowserAndThePageStays)
{
    // Without an engine there is nothing to load the page, so the test is skipped instead of
    // failing.
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no browser engine";
    testenv::FakeGuiServices shell;
    // Installed before the dialog exists, so that an address opened during the first load is
    // recorded too. The fake is declared first and therefore outlives this scope object.
    testenv::CScopedGuiServices installed(shell);
    const std::wstring home = m_server.url("/news", "127.0.0.1");
    CDlgWebBrowser dialog(nullptr, CString(home));
    dialog.Show();
    CNewsView* view = dialog.view();
    ASSERT_NE(view, nullptr);
    // Waits for the inner frame as well; otherwise the check for no opened address could pass
    // before the frame had been requested.
    ASSERT_TRUE(
        pumpUntil([&] { return view->homeLoaded() && m_nFrameLoads >= 1; }, std::chrono::seconds(20)));
    // The frame inside the page is no link.
    EXPECT_TRUE(shell.opened().empty());

    script(*view, "document.getElementById('web').click()");
    ASSERT_TRUE(pumpUntil([&] { return !shell.opened().empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ((std::vector<CString>{CString(m_server.url("/away", "127.0.0.1"))}), shell.opened());
    // Events run a little longer, so that a load of the link inside the window would have time to
    // reach the server and be counted.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(0, m_nAwayLoads.load());
    EXPECT_EQ(home, view->webView()->GetCurrentURL().ToStdWstring());

    // A reload of the page is no link either.
    const int loads = view->loadCount();
    script(*view, "location.reload()");
    // homeLoaded() may still be true from the first load, so the load count has to rise as well
    // before the reload counts as done.
    ASSERT_TRUE(
        pumpUntil([&] { return view->loadCount() > loads && view->homeLoaded(); }, std::chrono::seconds(10)));
    EXPECT_GE(m_nHomeLoads.load(), 2);

    // Other schemes reach nothing.
    script(*view, "document.getElementById('file').click()");
    script(*view, "document.getElementById('cmd').click()");
    // Nothing is expected to happen, so there is no condition to wait for, only a fixed time in
    // which a wrong opening would show.
    pumpFor(std::chrono::milliseconds(300));
    // The one entry is the web link clicked earlier.
    EXPECT_EQ(1u, shell.opened().size());
    EXPECT_EQ(home, view->webView()->GetCurrentURL().ToStdWstring());
    dialog.Hide();
}
