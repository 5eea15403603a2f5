// The lap-information page in a real browser: the page renders, its links reach the program
// through the registry, and only the page file it wrote last may send commands.

#include "LapInfoWeb.h"
#include "SelectIgnoreDlg.h"

#include "LapTimer/reports/ReportFixture.h"
#include "ShellHelpers.h"
#include "WebBridge.h"
#include "WebPage.h"
#include "hxlNotifyRegistry.h"

#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <fstream>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
struct Listener
{
    Listener() { id = getAppNotifyRegistry().subscribe(&Listener::onNotify, this); }
    ~Listener() { getAppNotifyRegistry().unsubscribe(id); }
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Listener*>(user);
        self->codes.push_back(code);
        if (code == NOTIFY_GOTO_MAP)
        {
            const int32_t* d = static_cast<const int32_t*>(data);
            self->data.assign(d, d + 3);
        }
        return 0;
    }
    int id = 0;
    std::vector<unsigned> codes;
    std::vector<int> data;
};

class CLoopbackPage
{
public:
    explicit CLoopbackPage(const std::string& html)
    {
        m_server.Get("/page.html", [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
        m_server.set_keep_alive_max_count(1);
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CLoopbackPage()
    {
        m_server.stop();
        m_thread.join();
    }
    CString url() const
    {
        return CString(plat::utf8ToWide("http://127.0.0.1:" + std::to_string(m_nPort) + "/page.html"));
    }

private:
    httplib::Server m_server;
    int m_nPort = 0;
    std::thread m_thread;
};

class LapInfoWebTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        reportfix::Workspace::SetUp();
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"report", wxDefaultPosition, wxSize(900, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_pFrame->SetSizer(sizer);
        web = new CLapInfoWeb;
        ASSERT_TRUE(web->Create(m_pFrame, 1070));
        sizer->Add(web, 1, wxEXPAND);
        m_pFrame->Show();
        m_pFrame->Layout();
        web->openExternal = [this](const CString& url) { external.push_back(url); };
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        pumpFor(50ms);
        reportfix::Workspace::TearDown();
    }

    bool waitFor(const CString& path)
    {
        return pumpUntil([&] { return filePathOfUrl(web->lastUrl()) == path; }, 30s);
    }
    bool waitForUrl(const CString& url)
    {
        return pumpUntil([&] { return web->lastUrl() == url; }, 30s);
    }
    CString eval(const CString& script)
    {
        CString out, error;
        EXPECT_TRUE(CWebPage::runScript(web->webView(), script, out, error)) << error.str();
        return out;
    }
    // Runs a page script and gives the program time to see what it sent.
    void run(const CString& script)
    {
        CString out, error;
        CWebPage::runScript(web->webView(), L"setTimeout(function(){" + script + L"}, 0); 1", out, error);
        pumpFor(400ms);
    }

    CLapInfoWeb* web = nullptr;
    std::vector<CString> external;
    std::unique_ptr<CLapAnalysisData> model;

private:
    wxFrame* m_pFrame = nullptr;
};
} // namespace

TEST_F(LapInfoWebTest, PageLinksReachTheProgramThroughTheRegistry)
{
    const int a = reportfix::addRow(L"Track <1> & \"2\"", L"Me", 3, 2);
    const int c1 = reportfix::addRow(L"Ring", L"Ann", 3, 1);
    const int c2 = reportfix::addRow(L"Ring", L"Bob", 3, 1);
    const std::vector<reportfix::Lap> laps = {{{20.0, 34.0}, 150, 60, 100, 2.0},
                                              {{20.0, 40.0}, 160, 60, 100, 2.0},
                                              {{20.0, 36.0}, 155, 60, 100, 2.0}};
    reportfix::writeLaps(a, 0, laps);
    reportfix::writeLaps(a, c1, laps);
    reportfix::writeLaps(a, c2, laps);
    reportfix::setComps(a, c1, c2);
    SessList_S* cur = reportfix::select(a, {{c1, 3, 1}, {c2, 3, 1}});
    model = std::make_unique<CLapAnalysisData>(cur, 0, 0);
    ASSERT_TRUE(web->UpdateContent(cur, model.get()));
    const CString page = web->pageFile();
    EXPECT_TRUE(page.str().ends_with(L"/LapInfoTempFile0.htm") ||
                page.str().find(L"/LapInfoTempFile") != std::wstring::npos);
    ASSERT_TRUE(waitFor(page));
    // The stored name shows as text, not as markup.
    EXPECT_EQ(CString(L"Track <1> & \"2\""), eval(L"document.querySelector('h1').textContent"));
    EXPECT_EQ(CString(L"9"), eval(L"String(document.querySelectorAll('table.data_table').length + 5)"));
    // The minimum lap time's white figures sit on the page's dark colour, not on the toolkit's
    // light box.
    EXPECT_EQ(CString(L"rgb(14, 17, 25)"),
              eval(L"getComputedStyle(document.getElementById('min_lap_time')).backgroundColor"));
    EXPECT_EQ(CString(L"none"),
              eval(L"getComputedStyle(document.getElementById('min_lap_time')).webkitAppearance"));

    Listener l;
    int mapButton = 0;
    web->page().hooks.selectMapButton = [&] { ++mapButton; };
    // A click on the label of comparison 1's lap 2.
    run(L"document.querySelector(\"a[href*=\\\"goToMap('1','2')\\\"]\").click();");
    ASSERT_TRUE(pumpUntil([&] { return !l.codes.empty(); }, 10s));
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_GOTO_MAP}, l.codes);
    EXPECT_EQ((std::vector<int>{2, 1, 2}), l.data);
    EXPECT_EQ(1, mapButton);
    EXPECT_EQ(page, filePathOfUrl(web->lastUrl()));
    EXPECT_EQ(CString(L"1"), eval(L"String(document.querySelectorAll('h1').length)"));

    // Four tokens: refused and nothing else.
    l.codes.clear();
    run(L"window.location = 'cmd:goToMap::,:7';");
    EXPECT_TRUE(l.codes.empty());
    EXPECT_EQ(CString(L"1"), eval(L"String(document.querySelectorAll('h1').length)"));

    // The minimum lap time from the page's select: three analysis files, the row, one 312.
    run(L"var e = document.getElementById('min_lap_time'); e.value = '35'; SetMinLapTime();");
    ASSERT_TRUE(pumpUntil([&] { return !l.codes.empty(); }, 10s));
    pumpFor(200ms);
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_LAP_VALIDITY_CHANGED}, l.codes);
    for (int variant : {0, c1, c2})
    {
        CSessAnaDb store(a, variant);
        LapRecord_S rows[3] = {};
        ASSERT_EQ(3, store.queryAllLaps(rows, 3));
        EXPECT_EQ(1, rows[0].bFailed) << variant;
        EXPECT_EQ(0, rows[2].bFailed) << variant;
    }
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(35, stored.minValidLapTime);
    EXPECT_EQ(3, stored.bestLapNo);
}

TEST_F(LapInfoWebTest, OnlyThePageFileWrittenLastMaySendCommands)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    model = std::make_unique<CLapAnalysisData>(cur, 0, 0);
    Listener l;

    // A second file in the same page folder, and a page from a web server.
    const CString other = reportPageFolder() + L"/other.htm";
    std::ofstream(plat::wideToUtf8(other.str())) << "<html><body><h1>other</h1></body></html>";
    CLoopbackPage server("<html><body><h1>remote</h1></body></html>");
    for (const CString& url : {fileUrlOf(other), server.url()})
    {
        ASSERT_TRUE(web->UpdateContent(cur, model.get()));
        ASSERT_TRUE(waitFor(web->pageFile()));
        web->navigate(url);
        ASSERT_TRUE(pumpUntil(
            [&] {
                return web->lastUrl().Left(4) == url.Left(4) &&
                       filePathOfUrl(web->lastUrl()) != web->pageFile();
            },
            30s))
            << url.str();
        run(L"window.location = 'cmd:ShowIgnoreLap:';");
        run(L"window.location = 'cmd:goToMap:0:,:1';");
        EXPECT_TRUE(l.codes.empty()) << url.str();
    }

    // Back on the page, its own command goes through. (The engine lower-cases a URL's scheme
    // before the program sees it, so "CMD:" cannot be told from "cmd:" here; the exact match
    // is checked on the page object.)
    ASSERT_TRUE(web->UpdateContent(cur, model.get()));
    ASSERT_TRUE(waitFor(web->pageFile()));
    run(L"ShowIgnoreLap();");
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_SHOW_IGNORED_LAPS}, l.codes);

    // A web link leaves for the system browser; the page stays.
    const CString before = web->lastUrl();
    run(L"window.location = '" + server.url() + L"';");
    ASSERT_EQ(1u, external.size());
    EXPECT_EQ(server.url(), external[0]);
    EXPECT_EQ(before, web->lastUrl());
}

// The Ignore dialog offers the minimum lap time the page shows, wherever the stored one lies, and
// OK with the list untouched stores nothing new.
TEST_F(LapInfoWebTest, TheIgnoreDialogShowsAndKeepsTheMinimumThePageShows)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps()); // 73.4 s to 95 s: the list runs 70 to 180
    const struct
    {
        int stored;
        const char* shown;
    } cases[] = {{0, "10"}, {20, "20"}, {75, "75"}, {240, "240"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SessList_S* cur = reportfix::select(a);
        cur->minValidLapTime = c.stored;
        ASSERT_TRUE(CSessListDb::getInstance()->updateSession(cur));
        model = std::make_unique<CLapAnalysisData>(cur, 0, 0);
        ASSERT_TRUE(web->UpdateContent(cur, model.get()));
        ASSERT_TRUE(waitFor(web->pageFile()));
        EXPECT_EQ(CString(plat::utf8ToWide(c.shown)), eval(L"document.getElementById('min_lap_time').value"));

        CSelectIgnoreDlg dlg({L"Lap 01,73.4,1200.0", L"Lap 02,78.5,1200.0", L"Lap 03,95.0,1200.0"},
                             {false, false, false}, CSessListDb::getInstance()->getCurSession(), nullptr);
        wxString offered;
        testenv::ModalScript script;
        script.interact(wxString(), [&](wxDialog&) {
            offered = dlg.minLapTimeList()->GetStringSelection();
            wxWindow* ok = dlg.FindWindow(wxID_OK);
            wxCommandEvent e(wxEVT_BUTTON, wxID_OK);
            e.SetEventObject(ok);
            ok->ProcessWindowEvent(e);
        });
        ASSERT_EQ(wxID_OK, dlg.ShowModal());
        EXPECT_EQ(wxString::FromUTF8(c.shown), offered);
        SessList_S stored;
        CSessListDb::getInstance()->querySessionById(a, &stored);
        EXPECT_EQ(c.stored, stored.minValidLapTime) << "nothing chosen, nothing stored";
    }
}

TEST_F(LapInfoWebTest, PageFileNamesCycleAndZoomRendersAgain)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    model = std::make_unique<CLapAnalysisData>(cur, 0, 0);
    std::vector<std::wstring> numbers;
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(web->UpdateContent(cur, model.get()));
        const std::wstring name = web->pageFile().str();
        numbers.push_back(name.substr(name.size() - 5, 1));
    }
    // The counter is shared by every lap page of the run, so the cycle may start anywhere.
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ((std::stoi(numbers[i - 1]) + 1) % 5, std::stoi(numbers[i]));

    web->zoomIn();
    web->zoomIn();
    ASSERT_TRUE(waitFor(web->pageFile()));
    EXPECT_EQ(CString(L"120%"), eval(L"document.body.style.zoom"));
}
