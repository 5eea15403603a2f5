#include "DebugLog.h"
#include "ShellHelpers.h"
#include "obWebBrowser.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testenv::pumpUntil;

namespace
{
// The page sends commands through send(); f() records its calls; codes() answers the code
// points of its argument. The non-ASCII name is read correctly only when the file's
// byte-order mark is honoured: the page names no character set.
const wchar_t kPage[] =
    L"<!DOCTYPE html><html><head><title>bridge</title></head><body>"
    L"<p id=\"name\">Z\u00fcrich</p><div id=\"appData\"></div><script>"
    L"var calls = [];"
    L"function f() { calls.push(Array.prototype.slice.call(arguments)); }"
    L"function callsJson() { return JSON.stringify(calls); }"
    L"function send(data, url) {"
    L" document.getElementById('appData').textContent = data; location.href = url; }"
    L"function codes(s) { return Array.from(s).map(function (c) { return c.codePointAt(0); }).join(','); }"
    L"function nameCodes() { return codes(document.getElementById('name').textContent); }"
    L"</script></body></html>";

class CRecordingBrowser : public obWebBrowser
{
public:
    void commandHook(const CString& command) override
    {
        commands.push_back(command);
        // The map page answers a command by calling into the page.
        if (answerInPage)
            answered = callJs(L"f", {L"answer to " + command});
    }
    void navigateCompleteHook(const CString& url) override { loaded.push_back(url); }

    std::vector<CString> commands;
    std::vector<CString> loaded;
    bool answerInPage = false;
    bool answered = false;
};

class WebBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"browser", wxDefaultPosition, wxSize(640, 480));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_pFrame->SetSizer(sizer);
        ctrl = browser.create(0, m_pFrame);
        ASSERT_TRUE(ctrl);
        sizer->Add(ctrl, 1, wxEXPAND);
        m_pFrame->Show();
        m_pFrame->Layout();
        ASSERT_TRUE(pumpUntil([this] { return !browser.loaded.empty(); }, 60s))
            << "the blank page never loaded";
    }

    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        testenv::pumpFor(50ms);
    }

    bool waitLoaded(const wxString& urlEnd)
    {
        return pumpUntil([&] { return ctrl->lastUrl().str().ends_with(urlEnd.ToStdWstring()); }, 30s);
    }

    // A script answer from the page, through the same call the program uses.
    CString ask(const CString& function, const std::vector<CString>& args = {})
    {
        CWebPage page;
        page.SetDocument(ctrl->GetDocument());
        CString out;
        EXPECT_TRUE(page.CallJScript(function, args, &out)) << page.GetLastError().str();
        return out;
    }

    // Sends a command from the page; true when the program got one within `wait`. A command
    // arrives within milliseconds on a quiet machine, so a second is ample to see that none
    // came; one that should come is waited for longer, as the browser's own process may be
    // slow to run the page's script on a loaded machine.
    bool send(const CString& data, const CString& url, std::chrono::milliseconds wait = 30s)
    {
        const size_t before = browser.commands.size();
        EXPECT_TRUE(browser.callJs(L"send", {data, url})) << browser.lastJsError().str();
        return pumpUntil([&] { return browser.commands.size() > before; }, wait);
    }

    CRecordingBrowser browser;
    obWebBrowser::CIeWebCtrl* ctrl = nullptr;

private:
    wxFrame* m_pFrame = nullptr;
};

std::string codePoints(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += (out.empty() ? "" : ",") + std::to_string(static_cast<unsigned>(c));
    return out;
}

// Serves the page over loopback HTTP.
class CPageServer
{
public:
    explicit CPageServer(const std::string& html)
    {
        m_server.Get("/page.html", [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
        // One request per connection: a kept-alive connection would hold stop() for seconds.
        m_server.set_keep_alive_max_count(1);
        // Bound before the thread starts: connections wait in the backlog until it serves them.
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CPageServer()
    {
        m_server.stop();
        m_thread.join();
    }
    CString url(const char* path) const
    {
        return CString(plat::utf8ToWide("http://127.0.0.1:" + std::to_string(m_nPort) + path));
    }

private:
    httplib::Server m_server;
    int m_nPort = 0;
    std::thread m_thread;
};
} // namespace

TEST_F(WebBrowserTest, ProgramPageSendsCommandsThroughAppDataOrItsUrl)
{
    const CString folder = makeTempWorkFolder();
    const CString path = folder + L"/page.html";
    ASSERT_TRUE(browser.loadHtml(kPage, path));
    const std::string bytes = testenv::readAll(plat::wideToUtf8(path.str()));
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_TRUE(waitLoaded(L"/page.html"));
    EXPECT_EQ(ask(L"nameCodes"), L"90,252,114,105,99,104");

    // appData holds the whole command; the URL only starts it.
    const CString longCommand = L"cmd:setTrack:" + CString(std::wstring(3000, L'x'));
    ASSERT_TRUE(send(longCommand, L"cmd:go"));
    EXPECT_EQ(browser.commands.back().str(), longCommand.str());
    // Without appData text the URL is the command.
    browser.answerInPage = true;
    ASSERT_TRUE(send(L"", L"cmd:zoom?level=3"));
    EXPECT_EQ(browser.commands.back().str(), L"cmd:zoom?level=3");
    EXPECT_TRUE(browser.answered) << browser.lastJsError().str();
    browser.answerInPage = false;
    // appData text that is no command: nothing.
    EXPECT_FALSE(send(L"notes: not a command", L"cmd:go", 1s));
    EXPECT_EQ(browser.commands.size(), 2u);
    browser.commands.clear();

    // Every "cmd" navigation was refused: the page and its state are still there.
    EXPECT_TRUE(ctrl->lastUrl().str().ends_with(L"/page.html"));
    EXPECT_TRUE(browser.callJs(L"f", {L"still here"}));
    EXPECT_EQ(ask(L"callsJson").str(), L"[[\"answer to cmd:zoom?level=3\"],[\"still here\"]]");

    // Other navigations go ahead untouched and carry nothing.
    CPageServer server(plat::wideToUtf8(kPage));
    const size_t loadsBefore = browser.loaded.size();
    EXPECT_TRUE(browser.callJs(L"send", {L"cmd:in appData", server.url("/page.html")}));
    ASSERT_TRUE(pumpUntil([&] { return ctrl->lastUrl() == server.url("/page.html"); }, 30s));
    const CString other = folder + L"/other.html";
    ASSERT_TRUE(browser.loadHtml(L"<p>other</p>", other));
    ASSERT_TRUE(waitLoaded(L"/other.html"));
    EXPECT_EQ(browser.loaded.size(), loadsBefore + 2);
    EXPECT_TRUE(browser.commands.empty());
}

TEST_F(WebBrowserTest, PagesTheProgramDidNotWriteSendNothing)
{
    testenv::DebugLogCapture log;
    CPageServer server(plat::wideToUtf8(kPage));
    const std::string plainFolder = testenv::makeTempDir("pages");
    const CString plainFile = CString(plat::utf8ToWide(plainFolder + "/page.html"));

    // A file outside the program's work folders, then the same page from a web server.
    for (const CString& url : {L"file://" + plainFile, server.url("/page.html")})
    {
        if (url.str().starts_with(L"file:"))
            ASSERT_TRUE(browser.loadHtml(kPage, plainFile));
        else
            browser.navigate(url);
        ASSERT_TRUE(pumpUntil([&] { return ctrl->lastUrl().Left(5) == url.Left(5); }, 30s)) << url.str();
        log.clear();
        browser.callJs(L"f", {L"stayed"});
        EXPECT_TRUE(browser.callJs(L"send", {L"cmd:deleteSessions:1,2,3", L"cmd:go"}));
        ASSERT_TRUE(
            pumpUntil([&] { return log.text().find(L"dropped a command") != std::wstring::npos; }, 30s));
        EXPECT_TRUE(browser.commands.empty());
        // The navigation was refused all the same.
        EXPECT_EQ(ask(L"callsJson"), L"[[\"stayed\"]]");
    }
    EXPECT_EQ(log.text().find(L"deleteSessions"), std::wstring::npos);
}

TEST_F(WebBrowserTest, ScriptCallsPassStringsInOrderAndReportFailures)
{
    const CString folder = makeTempWorkFolder();
    ASSERT_TRUE(browser.loadHtml(kPage, folder + L"/page.html"));
    ASSERT_TRUE(waitLoaded(L"/page.html"));

    EXPECT_TRUE(browser.callJs(L"f", {L"a", L"b\"'"}));
    EXPECT_EQ(ask(L"callsJson"), L"[[\"a\",\"b\\\"'\"]]");

    for (const std::wstring text : {L"", L"\\", L"line\nbreak\t", L"\u00e9\u2028\u2029", L"\U0001F3C1",
                                    L"</script><!--", L"');alert(1);//"})
        EXPECT_EQ(ask(L"codes", {CString(text)}).str(), plat::utf8ToWide(codePoints(text)))
            << codePoints(text);

    EXPECT_FALSE(browser.callJs(L"noSuchFunction", {L"a"}));
    const std::wstring error = browser.lastJsError().str();
    EXPECT_TRUE(error.starts_with(L"JSCall Error:\n")) << error;
    EXPECT_NE(error.find(L"noSuchFunction"), std::wstring::npos) << error;

    // A function that throws reports the engine's message.
    EXPECT_FALSE(browser.callJs(L"JSON.parse", {L"{"}));
    EXPECT_TRUE(browser.lastJsError().str().starts_with(L"JSCall Error:\nSyntaxError"))
        << browser.lastJsError().str();
}
