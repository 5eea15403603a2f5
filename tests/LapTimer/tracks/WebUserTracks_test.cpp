/*
 * Runs the download of the service's tracks into the local store, and on to a lap timer's folder,
 * against an HTTPS loopback server. webTrack() builds a track record and normally writes the gate
 * file that the server's handler reads, so leaving that file out is how a test provokes a failed
 * fetch. Results are judged by return codes, the messages the fake GUI services collected, the
 * request count, and the rows and gate files in the stores. SetUp names the test authority's file
 * before a test fetches anything, and TearDown clears that setting again.
 */
#include "WebUserTracks.h"

#include "BeaconDeviceExport.h"
#include "LangString.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/LoopbackWebServer.h"

#include <atomic>
#include <filesystem>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// The user's tracks on a loopback HTTPS server whose authority the program is told to trust.
// Each track's gate file is one start/finish gate at its own latitude; "/missing" answers 404.
class WebUserTracksTest : public SessionsTest
{
protected:
    // m_cert is issued by m_ca, so m_ca must stay declared first: members are built in declaration
    // order, whatever order this list has.
    WebUserTracksTest() : m_ca(testenv::makeTempDir("ca")), m_cert(m_ca.issue("server", "localhost")) {}

    void SetUp() override
    {
        SessionsTest::SetUp();
        testenv::testGuiServices().reset();
        CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(m_ca.caFile())));
        m_files = testenv::makeTempDir("bcnx");
        m_server = std::make_unique<testenv::LoopbackWebServer>(&m_cert);
        m_server->server().Get(
            R"(/t/(\d+)\.bcnx)", [this](const httplib::Request& req, httplib::Response& res) {
                // Counted before the file is looked up, so a request that ends in 404 counts too.
                ++m_requests;
                const std::string body = testenv::readAll(m_files + "/" + req.matches[1].str() + ".bcnx");
                if (body.empty())
                    res.status = 404;
                else
                    res.set_content(body, "application/octet-stream");
            });
        m_server->start();
    }
    void TearDown() override
    {
        m_server.reset();
        CRegistrySetting::g_SetWebCaFile(L"");
        testenv::testGuiServices().reset();
        SessionsTest::TearDown();
    }

    // A track of the service whose gate file is served (or not).
    TrackMap_S webTrack(int mapId, double lat, bool served = true, const wchar_t* boundary = L"")
    {
        // The latitude goes into the gate file, so tracks given different latitudes get files with
        // different bytes, which the first test compares.
        if (served)
            writeBcnx(m_files + "/" + std::to_string(mapId) + ".bcnx", lat, 121.0);
        TrackMap_S t;
        t.mapId = mapId;
        t.trackType = 3;
        t.type = L"CT";
        t.sName = L"web" + CString(std::to_wstring(mapId));
        t.fName = L"*Web " + CString(std::to_wstring(mapId));
        t.lat = lat;
        t.lon = 121.0;
        t.boundary = boundary;
        t.bcnxUrl = CString(m_server->url("/t/" + std::to_string(mapId) + ".bcnx"));
        return t;
    }
    std::vector<CString> messages() const { return testenv::testGuiServices().messages(); }
    LocalTrack_S localTrack(const CString& fName)
    {
        LocalTrack_S t;
        EXPECT_TRUE(tracks().queryTrackByName(fName, &t)) << fName.str().c_str();
        return t;
    }

    testenv::TestCa m_ca;
    testenv::TestCertificate_S m_cert;
    std::unique_ptr<testenv::LoopbackWebServer> m_server;
    std::string m_files;
    std::atomic<int> m_requests{0};
};

TEST_F(WebUserTracksTest, DownloadAddsNewTracksWithTheirGateFilesAndBoxes)
{
    // The boundary text fills the local row's box: RTLat 30.5 becomes maxBoundaryLat and LBLon
    // 120.5 becomes minBoundaryLon. Track 502 has no boundary text and keeps zeros.
    CWebUserTracks web(
        {webTrack(501, 30.0, true, L"{\"RTLat\":30.5,\"LBLat\":29.5,\"RTLon\":121.5,\"LBLon\":120.5}"),
         webTrack(502, 31.0)},
        data());
    web.runDownload({true, true});
    EXPECT_EQ(messages(), std::vector<CString>{L"Download ... [success]"});
    const LocalTrack_S first = localTrack(L"*Web 501");
    EXPECT_EQ(first.mapId, 501);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.maxBoundaryLat, 30.5);
    EXPECT_EQ(first.minBoundaryLon, 120.5);
    const LocalTrack_S second = localTrack(L"*Web 502");
    EXPECT_EQ(second.maxBoundaryLat, 0);
    EXPECT_EQ(second.minBoundaryLon, 0);
    EXPECT_TRUE(fs::file_size(bcnsFile(first.id)) > 0);
    EXPECT_NE(testenv::readAll(bcnsFile(first.id)), testenv::readAll(bcnsFile(second.id)));
}

TEST_F(WebUserTracksTest, ResultsForTicksDuplicatesAndFailures)
{
    CWebUserTracks web({webTrack(601, 32.0), webTrack(602, 33.0, false)}, data());
    // Ticks are matched to tracks by position and may be fewer than the tracks: a missing tick
    // counts as not ticked, so {} ticks nothing and {true} means track 601 alone.
    EXPECT_EQ(web.downloadChecked({false, false}, true), kWebTracksNothingTicked);
    EXPECT_EQ(web.downloadChecked({}, true), kWebTracksNothingTicked);
    EXPECT_EQ(web.downloadChecked({true}, true), kWebTracksAdded);
    EXPECT_TRUE(messages().empty());
    const LocalTrack_S added = localTrack(L"*Web 601");

    // The track is present by now. With the second argument false that is a silent failure; with
    // true it is kWebTracksAllPresent plus one message naming the track.
    EXPECT_EQ(web.downloadChecked({true}, false), kWebTracksFailed);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(web.downloadChecked({true}, true), kWebTracksAllPresent);
    EXPECT_EQ(messages(), std::vector<CString>{L"Track [601] already exists ==> \"" + added.fName + L"\""});
    EXPECT_EQ(countUserTracks(), 1);

    EXPECT_EQ(web.downloadChecked({false, true}, true), kWebTracksFailed);
}

TEST_F(WebUserTracksTest, FailedDownloadKeepsEarlierTracksAndStopsTheLoop)
{
    CWebUserTracks web({webTrack(701, 34.0), webTrack(702, 35.0, false), webTrack(703, 36.0)}, data());
    web.runDownload({true, true, true});
    EXPECT_EQ(messages(), std::vector<CString>{L"Download ... [fail]"});
    // Track 701 is fetched, 702 is answered with 404, and 703 is never asked for: two requests.
    EXPECT_EQ(m_requests.load(), 2);
    LocalTrack_S kept;
    EXPECT_TRUE(tracks().queryTrackByName(L"*Web 701", &kept));
    EXPECT_FALSE(tracks().queryTrackByName(L"*Web 703", &kept));
}

// The track's gate file cannot be placed (a folder stands at the new track's path): the download
// fails, no row is kept, and the retry adds the track once.
TEST_F(WebUserTracksTest, AGateFileThatCannotBeCopiedFailsAndTheRetryAddsOneRow)
{
    LocalTrack_S probe;
    probe.trackType = TRACK_USER;
    // The probe row is added to learn the latest id. The blocked path is then last + 1, which
    // relies on the store not handing out the deleted id again.
    const int last = tracks().addTrack(&probe);
    // The probe has no gate file, so deleteTrack reports none deleted: its row is what must go.
    static_cast<void>(tracks().deleteTrack(last));
    ASSERT_FALSE(tracks().queryTrackById(last, &probe));
    const std::string inTheWay = bcnsFile(last + 1);
    fs::create_directories(inTheWay + "/x");

    CWebUserTracks web({webTrack(801, 37.0)}, data());
    web.runDownload({true});
    EXPECT_EQ(messages(), std::vector<CString>{L"Download ... [fail]"});
    EXPECT_EQ(countUserTracks(), 0);

    fs::remove_all(inTheWay);
    testenv::testGuiServices().reset();
    web.runDownload({true});
    web.runDownload({true});
    // The second of the two runs finds the track present: it adds the duplicate text but no
    // further success message, and no second row.
    EXPECT_EQ(messages(), (std::vector<CString>{L"Download ... [success]", CWebUserTracks::duplicateText(801, L"*Web 801")}));
    EXPECT_EQ(countUserTracks(), 1);
    EXPECT_TRUE(fs::file_size(bcnsFile(localTrack(L"*Web 801").id)) > 0);
}

TEST_F(WebUserTracksTest, ServerOfAnotherAuthorityIsRefused)
{
    testenv::TestCa other(testenv::makeTempDir("otherca"));
    // The server still shows the certificate issued by m_ca while the program now trusts another
    // authority, so the fetch fails before a gate file arrives.
    CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(other.caFile())));
    CWebUserTracks web({webTrack(801, 37.0)}, data());
    EXPECT_EQ(web.downloadChecked({true}, true), kWebTracksFailed);
    EXPECT_EQ(countUserTracks(), 0);
}

TEST_F(WebUserTracksTest, ToDeviceFetchesEachTrackOnceAndListsTheWrittenFiles)
{
    const std::string drive = testenv::makeTempDir("drive");
    const DeviceTarget_S device{4, CString(plat::utf8ToWide(drive + "/"))};
    CWebUserTracks web({webTrack(901, 38.0), webTrack(902, 39.0), webTrack(903, 40.0)}, data());
    auto toDevice = [&](const std::vector<Beacon_S>& gates) {
        return exportBeaconsToDevice(device, false, false, gates);
    };
    EXPECT_TRUE(web.runToDevice({true, false, true}, toDevice));
    // Tracks 901 and 903 are ticked. Each is stored locally and written to the device from a
    // single fetch, and the files are numbered BCN1 and BCN2 without a gap for the unticked 902.
    EXPECT_EQ(m_requests.load(), 2);
    EXPECT_EQ(messages(), std::vector<CString>{lang(395) + L"\nBCN1\nBCN2"});
    EXPECT_EQ(fs::file_size(drive + "/C_BEACON/SHARED/BCN1.BIN"), 136u + 12);
    EXPECT_TRUE(fs::exists(drive + "/C_BEACON/SHARED/BCN2.BIN"));
    EXPECT_EQ(countUserTracks(), 2);

    testenv::testGuiServices().reset();
    // A default target names no drive, so the export refuses with its own message first;
    // runToDevice() then reports the failure after it.
    const DeviceTarget_S none;
    EXPECT_FALSE(web.runToDevice({false, true}, [&](const std::vector<Beacon_S>& gates) {
        return exportBeaconsToDevice(none, false, false, gates);
    }));
    EXPECT_EQ(messages(), (std::vector<CString>{lang(785), L"Download ... [fail]"}));
}
} // namespace
