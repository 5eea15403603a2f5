// The map page control in a real browser under Xvfb, with a stand-in page script that logs the
// calls it gets and sends the start sequence back the way the shipped one does.

#include "LapTimer/sport/SportFixture.h"

#include "FileUrl.h"
#include "GoogleMapHtmlCtrl.h"
#include "MapZoomProj.h"
#include "ProjHtmlPage.h"
#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "WebPage.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlViaPoint.h"
#include "zqGeoBox.h"

#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace sporttest;
using namespace std::chrono_literals;
using testenv::pumpUntil;

namespace
{
// The stub's handshake: initLayout and mapMain announce themselves, the control answers with
// appGenerateData, and the first such call sends onAfterInitGData. The started flag keeps later
// data calls from sending that again, while appReloadData asks for the data anew, so a reload
// shows up as a second appGenerateData. Each call is logged as an array with the function's name
// first, and the tests look for pieces of the JSON text.
const char kStubScript[] = R"(
var calls = [];
function send(t) { window.jsCmd.Call(t); }
function log(name, args) { calls.push([name].concat(Array.prototype.slice.call(args))); }
function callsJson() { return JSON.stringify(calls); }
function initLayout() { send('cmd:onInitLayout'); }
function mapMain() { send('cmd:GenerateData'); }
function appGenerateData(l, p, i) {
  log('appGenerateData', arguments);
  window.lastLines = eval(l);
  if (!window.started) { window.started = true; send('cmd:onAfterInitGData'); }
}
function firstLineName() { return window.lastLines.length ? window.lastLines[0].name : ''; }
function pageLineName() { return gvoaLines.length ? gvoaLines[0].name : ''; }
function appReloadData() { log('appReloadData', arguments); send('cmd:GenerateData'); }
['appEnableEditMap', 'wndZoomToFromAP', 'appAddLapPoint', 'appUpdateLapPoint', 'appRemoveLapPoint',
 'onUpdateMarker'].forEach(function (n) { window[n] = function () { log(n, arguments); }; });
)";

// The page is not opened by SetUp; each test sets its options on map() first and then calls
// setTrack or another call that shows a page.
struct MapCtrlUiTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
        // gtest calls SetUp on the fully built object, so a derived fixture's programFolder() is
        // the one that runs.
        const std::string program = programFolder();
        frame = new wxFrame(nullptr, wxID_ANY, L"map", wxDefaultPosition, wxSize(800, 600));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        ctrl = std::make_unique<CGoogleMapHtmlCtrl>();
        ctrl->map().m_programFolder = CString(plat::utf8ToWide(program));
        // create() keeps the program folder it was given.
        browser = ctrl->create(0, frame);
        ASSERT_TRUE(browser);
        sizer->Add(browser, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
    }
    // A program folder whose page script is the stand-in above.
    virtual std::string programFolder()
    {
        const std::string program = testenv::makeTempDir("program");
        std::filesystem::create_directories(program + "/web/js/gmap");
        // The temporary stream is flushed and closed at the end of this statement, so the whole
        // script is on disk before a page can load it.
        std::ofstream(program + "/web/js/gmap/obgmapview.js") << kStubScript;
        return program;
    }
    void TearDown() override
    {
        // The control goes before the frame that is the browser's parent. wxFrame::Destroy only
        // queues the deletion, so events are pumped afterwards to let it happen before the project
        // is closed.
        ctrl.reset();
        frame->Destroy();
        testenv::pumpFor(50ms);
        m_tracks.clear();
        setSportLapModelFactory(nullptr);
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // Calls a page function without arguments and returns its result as text. The document is
    // fetched anew each time, as a navigation replaces it. EXPECT is used because gtest's ASSERT
    // macros need a function returning void.
    std::wstring ask(const CString& function)
    {
        CWebPage page;
        page.SetDocument(browser->GetDocument());
        CString out;
        EXPECT_TRUE(page.CallJScript(function, {}, &out)) << page.GetLastError().str();
        return out.str();
    }
    std::wstring calls() { return ask(L"callsJson"); }
    // Polls the log for up to 30 seconds. The log only grows while a page lives, so a call made
    // before the wait began matches too; pick a part that cannot have been logged earlier.
    bool waitFor(const std::wstring& part)
    {
        return pumpUntil([&] { return calls().find(part) != std::wstring::npos; }, 30s);
    }
    // Writes a database of sample points, opens it, renames its single line and makes a track of
    // that line for a new user. The track therefore works on the same line object that carries the
    // given name.
    CSportTrack* userTrack(const wchar_t* lineName, int points = 30)
    {
        CSportUser* user = CSportProjMgr::getInstance()->createUser(L"Rider", true);
        const std::string name = uniqueName("mapui");
        makeTrackDb(name, samplePoints(points));
        hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
        trackDoc = db;
        utList_C lines;
        EXPECT_TRUE(db && db->listLines(lines, nullptr, true) == 1);
        auto* line = static_cast<hxlLine_C*>(lines.headPosition()->item);
        line->setName(lineName);
        return createTrackFromLine(line, user, CString(plat::utf8ToWide(name)), 1, 0);
    }

    // Lets a test add places to the same database that holds the track's line.
    hxlDoc_C* trackDoc = nullptr; // of the last userTrack
    wxFrame* frame = nullptr;
    std::unique_ptr<CGoogleMapHtmlCtrl> ctrl;
    obWebBrowser::CIeWebCtrl* browser = nullptr;
};
} // namespace

TEST_F(MapCtrlUiTest, StartSequenceLapPointsAndReload)
{
    // Written raw into an inline script, the closing tag in this name would end the script early.
    // The same text must come back unchanged from firstLineName below.
    CSportTrack* track = userTrack(L"Lap </script><b>x</b>");
    CSportLapPoint* gate =
        CSportProjMgr::getInstance()->addLapPoint(CSportLapPoint::LAP_START_FINISH, L"SF", 47.0, 8.0, 47.002, 8.0);
    ASSERT_TRUE(gate);
    const std::wstring id = std::to_wstring(gate->getPOI()->getId());
    CMapPageCtrl& map = ctrl->map();
    map.m_enableLapAnalysis = true;
    map.m_enableEarthView = false;

    // Without a track the start sequence still runs, but the line and point lists are empty arrays
    // and no zoom is sent. The lap point is sent all the same, since it belongs to the project and
    // not to a track.
    map.setTrack(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return map.m_pageReady; }, 30s)) << calls();
    const std::wstring start = calls();
    EXPECT_NE(start.find(L"[\"appGenerateData\",\" [  ] \",\" [  ] \","), std::wstring::npos) << start;
    EXPECT_NE(start.find(L"POI_other.png"), std::wstring::npos);
    EXPECT_NE(start.find(L"[\"appEnableEditMap\",\"false\"]"), std::wstring::npos);
    EXPECT_EQ(start.find(L"wndZoomToFromAP"), std::wstring::npos);
    EXPECT_NE(start.find(L"[\"appAddLapPoint\""), std::wstring::npos);
    const CString firstPage = map.lastPagePath();

    // Ready: the track arrives through a data reload, not a new page.
    map.setTrack(track);
    // The stub answers appReloadData with another GenerateData command, and the zoom follows only
    // for a track, so seeing wndZoomToFromAP means that the second round has come through.
    ASSERT_TRUE(waitFor(L"wndZoomToFromAP")) << calls();
    EXPECT_EQ(map.lastPagePath(), firstPage);
    EXPECT_NE(calls().find(L"appReloadData"), std::wstring::npos);
    EXPECT_EQ(ask(L"firstLineName"), L"Lap </script><b>x</b>");
    zqGeoBox_C box;
    track->getLineObject()->getBounds(box);
    int width = 0;
    int height = 0;
    ctrl->viewSize(width, height);
    // The expected zoom is worked out from the line's own bounds and the control's present view
    // size. It is then looked for as the last argument of a logged call, in quotes because
    // arguments reach the page as strings.
    const int zoom = CMapZoomProj::getInstance()->fitZoom(box.min.lon, box.max.lon, box.min.lat, box.max.lat, width, height);
    EXPECT_NE(calls().find(L"\"" + std::to_wstring(zoom) + L"\"]"), std::wstring::npos) << calls();

    // Lap points from the page: a move is answered with the stored position, a removal is real.
    EXPECT_TRUE(browser->callJs(L"send", {CString(L"cmd:LapAnalysisMoveLapPnt:" + id + L":24.1:120.5")}));
    ASSERT_TRUE(waitFor(L"appUpdateLapPoint"));
    // The gate runs from latitude 47.0 to 47.002, so its middle is 47.001; the 24.1 sent with the
    // move must not come back. The backslashes are there because the argument is JSON text itself,
    // quoted once more by callsJson.
    EXPECT_NE(calls().find(L"\\\"lat\\\" : \\\"47.00100000\\\""), std::wstring::npos) << calls();
    EXPECT_TRUE(browser->callJs(L"send", {CString(L"cmd:LapAnalysisRemoveLapPnt:" + id)}));
    ASSERT_TRUE(waitFor(L"[\"appRemoveLapPoint\",\"" + id + L"\"]"));
    EXPECT_TRUE(CSportProjMgr::getInstance()->getLapPoints().empty());
}

// The program's pages live in a work folder under the runtime folder, whose name is the user's:
// URL syntax in it ("#", "%", "?", a space) must not cut the page's address short, and the page
// must still be taken for the program's own (its start sequence reaches the control).
TEST_F(MapCtrlUiTest, PageInAFolderWithUrlSyntaxInItsNameLoadsAndIsHeard)
{
    const std::string runtime = testenv::makeTempDir("run #1 100%?");
    namespace fs = std::filesystem;
    // The XDG base directory specification asks for a runtime folder that only its owner can
    // access (0700); replace drops the group and other bits.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // Copied into a string, since a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CMapPageCtrl& map = ctrl->map();
    map.setTrack(nullptr);
    // The result is kept rather than asserted at once, so that the variable is restored before a
    // failed ASSERT can leave the test.
    const bool ready = pumpUntil([&] { return map.m_pageReady; }, 30s);
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_TRUE(ready) << plat::wideToUtf8(browser->lastUrl().str());
    // rfind from position 0 is a prefix test, and the added slash keeps a folder whose name merely
    // starts the same from matching.
    EXPECT_EQ(map.lastPagePath().str().rfind(plat::utf8ToWide(runtime) + L"/", 0), 0u);
    EXPECT_EQ(filePathOfUrl(browser->lastUrl()), map.lastPagePath());
}

// The project's preview and failure pages shown through the control as their browser: the
// preview runs its embedded page script from its own folder, the failure page says why.
TEST_F(MapCtrlUiTest, ProjectPreviewAndFailurePagesShowInTheBrowser)
{
    const std::string program = plat::wideToUtf8(ctrl->map().m_programFolder.str());
    std::filesystem::create_directories(program + "/web/js/imgctrl/images");
    std::ofstream(program + "/kelvra_logo.png") << "logo";
    HtmlExportRequest_S options;
    options.programFolder = ctrl->map().m_programFolder;
    hxlProjHtmlPage_C pages(ctrl.get(), options);
    utList_C none;
    CString folder, path;
    pages.preview(folder, path, &none, {}, 0);
    ASSERT_FALSE(path.IsEmpty());
    ASSERT_TRUE(pumpUntil([&] { return filePathOfUrl(browser->lastUrl()) == path; }, 30s))
        << plat::wideToUtf8(browser->lastUrl().str());
    CWebPage page;
    CString out;
    // The address can change before the scripts have run, so the document is fetched again on each
    // try until the page answers. "function" shows that the page script was loaded, "true" that
    // the page's option object was set.
    ASSERT_TRUE(pumpUntil(
        [&] {
            page.SetDocument(browser->GetDocument());
            return page.CallJScript(L"eval", {L"typeof mapMain + ',' + gvoInitOption.ie6Mht"}, &out) &&
                   out == L"function,true";
        },
        30s))
        << plat::wideToUtf8(out.str());

    // The heading is polled separately from the address, because querySelector gives null until
    // the heading has been parsed.
    ASSERT_TRUE(pages.showLoadFailPage());
    ASSERT_TRUE(pumpUntil([&] { return filePathOfUrl(browser->lastUrl()) == pages.loadFailPagePath(); }, 30s));
    ASSERT_TRUE(pumpUntil(
        [&] {
            page.SetDocument(browser->GetDocument());
            return page.CallJScript(L"eval", {L"document.querySelector('h2').textContent"}, &out) &&
                   out == L"Failed to load the map!";
        },
        30s))
        << plat::wideToUtf8(out.str());
}

TEST_F(MapCtrlUiTest, FailurePageButtonsReachTheControlAndForeignPagesDoNot)
{
    CMapPageCtrl& map = ctrl->map();
    map.showLoadFailedPage();
    const CString failPage = map.lastPagePath();
    ASSERT_TRUE(pumpUntil([&] { return browser->lastUrl().str().ends_with(L"FailConnectGoogleMapTemp0.htm"); }, 30s));
    CWebPage page;
    page.SetDocument(browser->GetDocument());
    CString out;
    // The reload button sends "CMD:ReloadGoogleMapPage": a new map page is written and shown.
    ASSERT_TRUE(page.CallJScript(L"eval", {L"document.querySelector('input').onclick()"}, &out))
        << page.GetLastError().str();
    // Two waits: the path leaves the failure page as soon as the new map page is written, while
    // m_pageReady needs that page's start sequence to come back.
    ASSERT_TRUE(pumpUntil([&] { return map.lastPagePath().str().find(L"GoogleMapTempFile") != std::wstring::npos; }, 30s));
    ASSERT_TRUE(pumpUntil([&] { return map.m_pageReady; }, 30s));

    // A page from a web server has the same bridge but is not heard.
    httplib::Server server;
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>remote</body></html>", "text/html");
    });
    // One request per connection, so no idle connection is left for the server to wait on when it
    // stops.
    server.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known and the socket open by the time the
    // browser navigates; listen_after_bind then blocks its thread until stop().
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const CString url(plat::utf8ToWide("http://127.0.0.1:" + std::to_string(port) + "/page.html"));
    browser->navigate(url);
    ASSERT_TRUE(pumpUntil([&] { return browser->lastUrl() == url; }, 30s));
    const CString shown = map.lastPagePath();
    map.m_pageReady = false;
    CWebPage remote;
    remote.SetDocument(browser->GetDocument());
    // This must succeed: it shows that the bridge exists on the remote page and the command was
    // sent. Otherwise an unchanged path would prove nothing.
    EXPECT_TRUE(remote.CallJScript(L"eval", {L"window.jsCmd.Call('cmd:ReloadGoogleMapPage')"}, &out));
    // Nothing happening cannot be polled for, so a fixed time is given in which a heard command
    // would have written a new page.
    testenv::pumpFor(500ms);
    EXPECT_EQ(map.lastPagePath(), shown);
    EXPECT_TRUE(browser->lastUrl() == url);
    server.stop();
    thread.join();
    (void)failPage;
}

namespace
{
// The program's own page tree, as the build puts it beside the program.
struct ShippedMapUiTest : MapCtrlUiTest
{
    // The source tree's resources are used in place, without a copy.
    std::string programFolder() override
    {
        return (std::filesystem::path(LAPMIRA_SOURCE_DIR) / "resources").string();
    }
    void SetUp() override
    {
        MapCtrlUiTest::SetUp();
        // Errors of the page's scripts, kept where the test can read them.
        browser->webView()->AddUserScript(
            L"window.pageErrors = []; window.addEventListener('error', function (e) {"
            L" pageErrors.push(e.message + ' @' + e.filename + ':' + e.lineno); });",
            wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    }
    // Unlike ask(), this evaluates a whole script in the web view, so an expression such as
    // JSON.stringify(...) can be passed.
    std::wstring run(const wchar_t* script)
    {
        CString out;
        CString error;
        EXPECT_TRUE(CWebPage::runScript(browser->webView(), script, out, error)) << error.str();
        return out.str();
    }
};
} // namespace

// The page the program writes must be read as HTML: read as XHTML, its script never starts.
TEST_F(ShippedMapUiTest, ThreePointTrackDrawsItsLineAndPoints)
{
    CSportTrack* track = userTrack(L"Ring", 3);
    hxlLine_C* line = track->getLineObject();
    hxlDoc_C* doc = trackDoc;
    hxlType_C* type = hxlType_C::Create(doc, L"Place", L"", nullptr, nullptr, 9, true);
    for (double lon : {8.0, 8.0002})
    {
        // zqGeoPoint_C takes the longitude first, whereas addLapPoint above takes the latitude
        // first.
        hxlPOI_C* poi =
            hxlCreatePOI(doc, L"Stop", type, zqIntPoint_C(0, 0), zqGeoPoint_C(lon, 47.0001, 0), nullptr, false);
        // The places are made in the track's own database and tied to its line as via points,
        // which is how they come to the page along with the track.
        ASSERT_TRUE(poi && hxlInsertViaPoint(doc, line, L"Stop", poi, nullptr, nullptr, 0));
    }
    CMapPageCtrl& map = ctrl->map();
    map.setTrack(track);
    ASSERT_TRUE(pumpUntil([&] { return map.m_pageReady; }, 30s)) << run(L"JSON.stringify(window.pageErrors)");
    // One line and the two stops; the three track points shape the line and are not counted as
    // places. Drawing may end after the page reports ready, hence the poll.
    EXPECT_TRUE(pumpUntil([&] { return run(L"obgDrawnCounts()") == L"{\"lines\":1,\"pois\":2}"; }, 30s))
        << run(L"obgDrawnCounts()");
    EXPECT_EQ(run(L"JSON.stringify(window.pageErrors)"), L"[]");
}
