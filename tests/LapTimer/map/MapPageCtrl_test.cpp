// The map page control against a recording browser host, on real sport tracks and lap points.

#include "LapTimer/sport/SportFixture.h"

#include "FileUrl.h"
#include "MapPageCtrl.h"
#include "MapZoomProj.h"
#include "ShellHelpers.h"
#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "WriteFailure.h"
#include "hxlPOI.h"
#include "zqGeoBox.h"

#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FolderNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sporttest;

namespace
{
// One recorded script call. The strings are copied out of the CString arguments, so a test can
// compare them long after the call has returned.
struct Call_S
{
    std::wstring function;
    std::vector<std::wstring> args;
};

// Stands in for the browser and runs no script. Whatever a live page would send back, such as
// onAfterInitGData, a test must therefore send itself through command(). Calls and navigations
// pile up in order until a test clears them, which is why the tests clear calls between steps
// before using fixed indexes.
class CRecordingHost : public mapPageHost_V
{
public:
    bool hasBrowser() const override { return browser; }
    bool callJs(const CString& function, const std::vector<CString>& args) override
    {
        Call_S call{function.str(), {}};
        for (const CString& a : args)
            call.args.push_back(a.str());
        calls.push_back(call);
        return true;
    }
    void navigate(const CString& url) override { navigations.push_back(url.str()); }
    bool loadHtml(const CString& html, const CString& path) override
    {
        // The page is really written to disk, so that tests can read its text back through
        // lastPagePath(). The navigation is recorded as a file URL, the form a browser would be
        // given.
        std::ofstream(plat::wideToUtf8(path.str()), std::ios::binary) << plat::wideToUtf8(html.str());
        navigations.push_back(fileUrlOf(path).str());
        return true;
    }
    void viewSize(int& width, int& height) const override
    {
        // The start sequence test passes the same 800 and 600 to fitZoom to work out the zoom it
        // expects, so the two places must change together.
        width = 800;
        height = 600;
    }
    // Counts the switches to busy and ignores the switches back.
    void setBusy(bool busy) override { busyChanges += busy ? 1 : 0; }

    std::vector<std::wstring> names() const
    {
        std::vector<std::wstring> out;
        for (const Call_S& c : calls)
            out.push_back(c.function);
        return out;
    }

    bool browser = true;
    std::vector<Call_S> calls;
    std::vector<std::wstring> navigations;
    int busyChanges = 0;
};

// Gives each test a program folder holding just the map script, a recording host and a controller
// bound to that host. Tests drive the controller with setTrack, resetPage and page commands, then
// read the result from the host's records and from the name of the last page.
struct MapPageCtrlTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
        // Page numbers outlive a single controller. Without this reset the names would go on from
        // the preceding test, and the expectations of GoogleMapTempFile0.htm would depend on test
        // order.
        resetMapPageNumbers();
        program = testenv::makeTempDir("program");
        std::filesystem::create_directories(program + "/web/js/gmap");
        // The script has to exist before a page is made: without it the controller shows the
        // failure page instead of the map page.
        std::ofstream(program + "/web/js/gmap/obgmapview.js") << "function initLayout() {}\n";
        ctrl.m_programFolder = CString(plat::utf8ToWide(program));
    }
    void TearDown() override
    {
        m_tracks.clear();
        setSportLapModelFactory(nullptr);
        // The project manager is a process-wide instance, so users and lap points left in it would
        // show up in the next test.
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // A user's track of n points.
    CSportTrack* userTrack(CSportUser* user, int points)
    {
        // A name of its own keeps this track's database apart from those of other tracks made in
        // the same run.
        const std::string name = uniqueName("map");
        makeTrackDb(name, samplePoints(points));
        hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
        utList_C lines;
        // The database is expected to list exactly one line; the head of the list is then the line
        // the track is built from.
        EXPECT_TRUE(db && db->listLines(lines, nullptr, true) == 1);
        auto* line = static_cast<hxlLine_C*>(lines.headPosition()->item);
        return createTrackFromLine(line, user, CString(plat::utf8ToWide(name)), 1, 0);
    }

    // Returns whether the command was handled and drops the cancel flag; the test of command
    // matching calls onJsCommand directly because it needs both.
    bool command(const wchar_t* text)
    {
        bool cancel = false;
        return ctrl.onJsCommand(text, &cancel);
    }

    // Leaves out the folder, which differs from run to run, so that names can be compared with
    // fixed text.
    std::wstring pageName() const
    {
        return std::filesystem::path(plat::wideToUtf8(ctrl.lastPagePath().str())).filename().wstring();
    }

    std::string program;
    CRecordingHost host;
    // Declared after host because members are built in order and destroyed in reverse: the host
    // exists before the controller receives it and is still there when the controller goes.
    CMapPageCtrl ctrl{host, 0};
};
} // namespace

TEST_F(MapPageCtrlTest, CommandsMatchNameAndFieldCountExactly)
{
    // The two results are separate. The leading word "cmd" alone cancels the navigation, while
    // handling also needs a known name with the right number of fields. So "cmd:mapMouseMove:1" is
    // cancelled but not handled, having one field where two are needed. Empty parts are skipped,
    // as "::cmd::onInitLayout:" shows, and "CMD" or "cmd2" does not count as the leading word.
    struct Case
    {
        const wchar_t* text;
        bool handled;
        bool cancelled;
    } cases[] = {
        {L"cmd:mapMouseMove:1:2", true, true},
        {L"cmd:mapMouseMove:1", false, true},
        {L"::cmd::onInitLayout:", true, true},
        {L"cmd", false, true},
        {L"CMD:onInitLayout", false, false},
        {L"cmd2:onInitLayout", false, false},
        {L"", false, false},
        {L"cmd:mapTypeChanged", false, true},
        {L"cmd:UserAddPOI:a:b:c:d", true, true},
        {L"cmd:NoSuchCommand", false, true},
        {L"cmd:POIProperyEdit:3", true, true},
        {L"cmd:RefreshStatus:1:2:3:4:5", false, true},
    };
    for (const Case& c : cases)
    {
        bool cancel = false;
        EXPECT_EQ(ctrl.onJsCommand(c.text, &cancel), c.handled) << plat::wideToUtf8(c.text);
        EXPECT_EQ(cancel, c.cancelled) << plat::wideToUtf8(c.text);
    }
    // Even the accepted commands send nothing to the page here, where no track has been set.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MapPageCtrlTest, StartSequenceThenReloadsWithoutANewPage)
{
    CSportUser* user = CSportProjMgr::getInstance()->createUser(L"Rider", true);
    CSportTrack* track = userTrack(user, 40);
    CSportLapPoint* gate =
        CSportProjMgr::getInstance()->addLapPoint(CSportLapPoint::LAP_SPLIT, L"S1", 47.0, 8.0, 47.001, 8.0);
    ASSERT_TRUE(gate);
    ctrl.m_enableLapAnalysis = true;

    // Having no track is still a reason to show a map: a page is written under number 0 and
    // navigated to.
    ctrl.setTrack(nullptr);
    EXPECT_EQ(pageName(), L"GoogleMapTempFile0.htm");
    EXPECT_TRUE(isInsideTempWorkFolder(ctrl.lastPagePath()));
    ASSERT_EQ(host.navigations.size(), 1u);
    EXPECT_EQ(filePathOfUrl(host.navigations[0]), ctrl.lastPagePath());
    const std::string page = testenv::readAll(plat::wideToUtf8(ctrl.lastPagePath().str()));
    EXPECT_NE(page.find("gBrowserEngine = 'CHROME';"), std::string::npos);
    EXPECT_NE(page.find("gApJsCtrl = true;"), std::string::npos);
    EXPECT_NE(page.find("\"fileName\" : \"POI_other.png\""), std::string::npos);

    // Before the page is ready: data, but no view.
    EXPECT_TRUE(command(L"cmd:onInitLayout"));
    // The page asks for its data before it reports itself ready. The reply has two empty arrays,
    // the icon list and an edit flag of false; no wndZoomToFromAP call follows yet.
    EXPECT_TRUE(command(L"cmd:GenerateData"));
    ASSERT_EQ(host.names(), (std::vector<std::wstring>{L"appGenerateData", L"appEnableEditMap"}));
    EXPECT_EQ(host.calls[0].args[0], L" [  ] ");
    EXPECT_EQ(host.calls[0].args[1], L" [  ] ");
    EXPECT_NE(host.calls[0].args[2].find(L"POI_other.png"), std::wstring::npos);
    EXPECT_EQ(host.calls[1].args, std::vector<std::wstring>{L"false"});
    host.calls.clear();

    EXPECT_TRUE(command(L"cmd:onAfterInitGData"));
    // This command is what turns m_pageReady on, and from here on setTrack talks to the loaded
    // page instead of writing a new one.
    EXPECT_TRUE(ctrl.m_pageReady);
    ASSERT_EQ(host.names(), std::vector<std::wstring>{L"appAddLapPoint"});
    // A lap point is sent as one position, halfway between its two ends: latitudes 47.0 and 47.001
    // give 47.00050000.
    EXPECT_EQ(host.calls[0].args[0], L" { \"id\" : " + std::to_wstring(gate->getPOI()->getId()) +
                                         L" , \"lat\" : \"47.00050000\" , \"lng\" : \"8.00000000\" , \"name\" : "
                                         L"\"S1\" , \"type\" : \"ESplitPoint\" } ");
    host.calls.clear();

    // Ready: a new track only asks the page to reload its data.
    ctrl.setTrack(track);
    // The navigation count stays at one. The track's data does not travel with appReloadData; it
    // goes out when the page answers with GenerateData.
    EXPECT_EQ(host.navigations.size(), 1u);
    EXPECT_EQ(host.names(), std::vector<std::wstring>{L"appReloadData"});
    host.calls.clear();
    EXPECT_TRUE(command(L"cmd:GenerateData"));
    ASSERT_EQ(host.names(),
              (std::vector<std::wstring>{L"appGenerateData", L"appEnableEditMap", L"wndZoomToFromAP"}));
    EXPECT_TRUE(host.calls[0].args[0].starts_with(L" [ {'id':"));
    EXPECT_EQ(host.calls[1].args, std::vector<std::wstring>{L"true"});
    zqGeoBox_C box;
    track->getLineObject()->getBounds(box);
    // The expected zoom is worked out from the line's own bounds and the host's view size, so it
    // follows the sample points if they change.
    const int zoom = CMapZoomProj::getInstance()->fitZoom(box.min.lon, box.max.lon, box.min.lat, box.max.lat, 800, 600);
    EXPECT_EQ(host.calls[2].args[2], std::to_wstring(zoom));
    // Just the first five characters of the latitude are compared, which leaves the exact centre
    // of the sample points open.
    EXPECT_EQ(host.calls[2].args[0].substr(0, 5), L"47.00");
    host.calls.clear();

    // Forgetting the tracks answers the next data request as for none: the default view.
    EXPECT_TRUE(command(L"cmd:ReloadGoogleMapPage"));
    EXPECT_TRUE(command(L"cmd:GenerateData"));
    // One call comes from the reload command and three from the data request, so the view is at
    // index 3. With no track left it is latitude 45, longitude 10 at zoom 2.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[3].args, (std::vector<std::wstring>{L"45.00000000", L"10.00000000", L"2"}));
}

TEST_F(MapPageCtrlTest, LapPointsAreEchoedOrRemovedFromThePage)
{
    CSportUser* user = CSportProjMgr::getInstance()->createUser(L"Rider", true);
    CSportTrack* track = userTrack(user, 40);
    ASSERT_TRUE(track->computeStatistics());
    // The cast checks that the track really carries the analysis class the test needs for recalc()
    // and isDirty().
    auto* analysis = dynamic_cast<CSportLapAnalysis*>(track->getLapAnalysis());
    ASSERT_TRUE(analysis);
    CSportLapPoint* gate =
        CSportProjMgr::getInstance()->addLapPoint(CSportLapPoint::LAP_START_FINISH, L"SF", 47.0, 8.0, 47.002, 8.0);
    ASSERT_TRUE(gate);
    const std::wstring id = std::to_wstring(gate->getPOI()->getId());
    // Recalculating after the gate is added clears the dirty mark, so a dirty analysis further
    // down can be put down to the removal.
    analysis->recalc();
    ASSERT_FALSE(analysis->isDirty());

    // A drag on the page is not applied: the stored position goes back.
    EXPECT_TRUE(command((L"cmd:LapAnalysisMoveLapPnt:" + id + L":24.1:120.5").c_str()));
    ASSERT_EQ(host.names(), std::vector<std::wstring>{L"appUpdateLapPoint"});
    // The reply ignores the 24.1 and 120.5 that were sent. It holds the middle of the stored ends,
    // 47.0 and 47.002, and carries just the id and position, without the name and type sent when a
    // point is added.
    EXPECT_EQ(host.calls[0].args[0],
              L" { \"id\" : " + id + L" , \"lat\" : \"47.00100000\" , \"lng\" : \"8.00000000\" } ");
    host.calls.clear();

    EXPECT_TRUE(command((L"cmd:LapAnalysisRemoveLapPnt:" + id).c_str()));
    // Removal has three effects that belong together: the point leaves the project, the analysis
    // is marked for recalculation, and the page is told which id to drop.
    EXPECT_TRUE(CSportProjMgr::getInstance()->getLapPoints().empty());
    EXPECT_TRUE(analysis->isDirty());
    ASSERT_EQ(host.names(), std::vector<std::wstring>{L"appRemoveLapPoint"});
    EXPECT_EQ(host.calls[0].args, std::vector<std::wstring>{id});
    host.calls.clear();
    // Gone: the same command and an empty id find nothing.
    EXPECT_TRUE(command((L"cmd:LapAnalysisRemoveLapPnt:" + id).c_str()));
    // This command is accepted with no fields at all, unlike mapMouseMove, which needs its two. A
    // point that cannot be found still counts as handled, but nothing is sent to the page.
    EXPECT_TRUE(command(L"cmd:LapAnalysisMoveLapPnt"));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MapPageCtrlTest, PageNamesCycleAndAReadyPageWritesNone)
{
    std::vector<std::wstring> names;
    // Sixteen rounds are one more than the fifteen names, 0 to 14, so the last round comes back to
    // 0. The counter then stands at 1, and the page names later in this test build on that.
    for (int i = 0; i < 16; ++i)
    {
        ctrl.resetPage();
        names.push_back(pageName());
    }
    EXPECT_EQ(names.front(), L"GoogleMapTempFile0.htm");
    EXPECT_EQ(names[14], L"GoogleMapTempFile14.htm");
    EXPECT_EQ(names[15], L"GoogleMapTempFile0.htm");

    std::vector<std::wstring> failures;
    // Failure pages have a counter of their own with five names, so the sixth page is number 0
    // again. These rounds do not move the map page counter.
    for (int i = 0; i < 6; ++i)
    {
        ctrl.showLoadFailedPage();
        failures.push_back(pageName());
    }
    EXPECT_EQ(failures[4], L"FailConnectGoogleMapTemp4.htm");
    EXPECT_EQ(failures[5], L"FailConnectGoogleMapTemp0.htm");
    const std::string failPage = testenv::readAll(plat::wideToUtf8(ctrl.lastPagePath().str()));
    EXPECT_NE(failPage.find("onClick=\"window.jsCmd.Call('CMD:ReloadGoogleMapPage')\""), std::string::npos);
    EXPECT_NE(failPage.find("Failed to load the map!"), std::string::npos);

    // A track without a line object: no page; the number is taken all the same.
    CSportTrack lineless(nullptr, nullptr);
    const size_t shown = host.navigations.size();
    // Takes number 1 without showing a page, which is why the setTrack(nullptr) after it lands on
    // GoogleMapTempFile2.htm.
    ctrl.setTrack(&lineless);
    EXPECT_EQ(host.navigations.size(), shown);
    ctrl.setTrack(nullptr);
    EXPECT_EQ(pageName(), L"GoogleMapTempFile2.htm");

    // Its data request is answered as for no track.
    ctrl.setTrack(&lineless);
    host.calls.clear();
    EXPECT_TRUE(command(L"cmd:GenerateData"));
    // Two calls and no zoom, because the page is not ready at this point. The setTrack before it
    // has used up number 3.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].args[0], L" [  ] ");
    EXPECT_EQ(host.calls[1].args[0], L"false");

    // Ready: no file, no number taken.
    EXPECT_TRUE(command(L"cmd:onAfterInitGData"));
    ctrl.setTrack(nullptr);
    // Clearing the flag by hand makes the next setTrack write a page again. It gets number 4,
    // right after the lineless track's 3, which shows that the call made while ready took no
    // number.
    ctrl.m_pageReady = false;
    ctrl.setTrack(nullptr);
    EXPECT_EQ(pageName(), L"GoogleMapTempFile4.htm");

    // zoomTo: nothing for (0,0) at zoom 0 or before the page is ready.
    host.calls.clear();
    ctrl.zoomTo(zqGeoPoint_C(0, 0), 3);
    ctrl.m_pageReady = true;
    ctrl.zoomTo(zqGeoPoint_C(0, 0), 0);
    ctrl.zoomTo(zqGeoPoint_C(0, 0), 3);
    // Of the three attempts just the last gets through: the first comes before the page is ready
    // and the second has zoom 0. The point (0,0) is therefore a valid target as long as the zoom
    // is not 0.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].args, (std::vector<std::wstring>{L"0.00000000", L"0.00000000", L"3"}));
}

TEST_F(MapPageCtrlTest, APageWithoutItsScriptGivesWayToTheFailurePage)
{
    std::filesystem::remove(program + "/web/js/gmap/obgmapview.js");
    ctrl.resetPage();
    // A single navigation means the failure page came up directly, without the map page being
    // shown first.
    ASSERT_EQ(host.navigations.size(), 1u);
    EXPECT_EQ(pageName(), L"FailConnectGoogleMapTemp0.htm");
    EXPECT_FALSE(ctrl.m_pageReady);

    // A missing style or language table only costs looks: the map page is shown.
    std::filesystem::create_directories(program + "/web/js/gmap");
    std::ofstream(program + "/web/js/gmap/obgmapview.js") << "function initLayout() {}\n";
    ctrl.resetPage();
    // Number 1, not 0: the attempt that ended in the failure page had already taken a map page
    // number.
    EXPECT_EQ(pageName(), L"GoogleMapTempFile1.htm");
    EXPECT_EQ(filePathOfUrl(host.navigations.back()), ctrl.lastPagePath());
}

// The map page is the program's own file: one that cannot be written is said with its name and
// the system's cause, and no page (nor an earlier one) is shown as if it were the track's.
TEST_F(MapPageCtrlTest, APageThatCannotBeWrittenIsSaidWithItsCause)
{
    testenv::FakeGuiServices& gui = testenv::testGuiServices();
    // Messages are kept outside the fixture, so earlier ones are dropped before the exact list is
    // compared.
    gui.reset();
    const std::string folder = plat::wideToUtf8(ctrl.pageFolder().str());
    ASSERT_FALSE(folder.empty());
    const std::string page = folder + "/GoogleMapTempFile0.htm";
    // A directory with the page's name makes the write fail with EISDIR, even for a user whom file
    // permissions would not stop.
    std::filesystem::create_directory(page);
    ctrl.resetPage();
    EXPECT_TRUE(host.navigations.empty());
    // The path is empty rather than pointing at the page that failed, so a caller cannot take it
    // for a page that was written.
    EXPECT_TRUE(ctrl.lastPagePath().IsEmpty());
    EXPECT_EQ(gui.messages(), std::vector<CString>{fileWriteFailureText(CString(plat::utf8ToWide(page)), EISDIR)});
    // The blocking directory is the sole entry expected, so a temporary file left behind by the
    // failed write would be noticed.
    EXPECT_EQ(testenv::namesIn(folder), std::vector<std::string>{"GoogleMapTempFile0.htm"}) << "nothing half written";
    EXPECT_TRUE(std::filesystem::is_directory(page));

    // The next page has a free name again, and is shown without a word.
    gui.reset();
    ctrl.resetPage();
    // The failed attempt used up number 0, so the retry does not run into the same directory
    // again.
    EXPECT_EQ(pageName(), L"GoogleMapTempFile1.htm");
    EXPECT_EQ(host.navigations.size(), 1u);
    EXPECT_TRUE(gui.messages().empty());
}
