// The assisted-GPS dialog in drive mode on a temp folder as the lap timer's drive, and in serial
// mode against the simulated logger, downloading from a loopback HTTPS server with certificate
// checks on.
#include "AGPSDlg.h"

#include "AgpsSource.h"
#include "EpoFile.h"
#include "PDlg.h"
#include "WxGpsCmdUi.h"
#include "DevClock.h"
#include "RegistrySetting.h"

#include "LapTimer/device/EpoImage.h"
#include "Platform/Utf.h"
#include "support/LoopbackWebServer.h"
#include "support/SimLoggerOnPort.h"
#include "support/TestCa.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/timer.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// Looks the control up by id at the moment of the call, so a second call after a button press sees
// the refreshed text. The id must exist in the dialog, as the result of FindWindow is used
// unchecked.
wxString label(wxDialog& d, int id)
{
    return d.FindWindow(id)->GetLabel();
}

class AgpsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = testenv::makeTempDir();
        m_strDrive = m_strDir + "/drive/";
        std::filesystem::create_directories(m_strDrive + "CONFIG");
        m_ca = std::make_unique<testenv::TestCa>(m_strDir);
        // The certificate is issued for "localhost" by the test's own CA, so a fetch passes the
        // certificate checks only when it is given that CA's file.
        m_cert = m_ca->issue("server", "localhost");
        m_server = std::make_unique<testenv::LoopbackWebServer>(&m_cert);
        // The handler reads m_epo when a request arrives, not when the route is added, so
        // serveSerialUpdate can fill it after the server has started.
        m_server->server().Get("/serial/MTK7d.EPO", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(m_epo.begin(), m_epo.end()), "application/octet-stream");
        });
        // m_bFail is looked at on each request: a test can let one download fail with status 500
        // and the next succeed without touching the server.
        m_server->server().Get("/public/AGPS/EPO/MTK7d.EPO", [this](const httplib::Request&, httplib::Response& res) {
            if (m_bFail)
                res.status = 500;
            else
                res.set_content("new epo", "application/octet-stream");
        });
        m_server->start();
    }

    // Puts the dialog in drive mode on the temp folder and replaces its services. Call it before
    // ShowModal. The time is frozen at now, in Unix seconds, so the remaining time shown does not
    // depend on when the test runs.
    void open(CAGPSDlg& dlg, int64_t now)
    {
        dlg.m_bDriveMode = true;
        dlg.m_strDrivePath = CString(plat::utf8ToWide(m_strDrive));
        const std::string caFile = m_ca->caFile();
        // The lambda keeps its own copy of the CA path and still runs the real fetchAgpsFile, so
        // drive mode tests cover the TLS download and the writing of the file.
        dlg.m_services.fetch = [caFile](const std::string& url, const std::string& path) {
            return fetchAgpsFile(url, "", "", caFile, path);
        };
        // Only the server's root is given here. The dialog adds the rest of the path, which has to
        // come to the /public/AGPS/EPO/MTK7d.EPO route of SetUp.
        dlg.m_services.storageBase = plat::wideToUtf8(m_server->url("/"));
        dlg.m_services.now = [now] { return now; };
    }
    // A serial logger's update fetches the file from the loopback server, certificates checked.
    void serveSerialUpdate(int days)
    {
        // Sets from 2024-02-04 00:00 GPS time on, one every six hours.
        m_epo = epotest::epoImage(days * 128, 386400);
        // The serial update takes its address and CA file from these options and not from
        // m_services, so they also reach the static updateSerialAgps, which is given no dialog.
        AgpsSource_S source;
        source.httpUrl = plat::wideToUtf8(m_server->url("/serial/MTK7d.EPO"));
        source.caFile = m_ca->caFile();
        setAgpsSourceOptions(source);
    }
    // Replaces the whole file on each call. The stream is a temporary, so the text is flushed and
    // closed before the dialog can read it.
    void deviceSys(const std::string& text) { std::ofstream(m_strDrive + "CONFIG/Device.sys") << text; }
    // Reads the file as raw bytes; a missing file gives an empty string.
    std::string epo() const
    {
        std::ifstream in(m_strDrive + "MTK7d.EPO", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_strDir;
    std::string m_strDrive;
    std::unique_ptr<testenv::TestCa> m_ca;
    testenv::TestCertificate_S m_cert;
    std::unique_ptr<testenv::LoopbackWebServer> m_server;
    bool m_bFail = false;
    std::vector<uint8_t> m_epo;
};

// The protocol clock of the simulated logger, which the test can also move on by hand.
class CMovableClock : public devClock_V
{
public:
    // The offset is added after scaling, so advanceMs(600) moves this clock on by 600 protocol
    // milliseconds at once.
    int64_t nowMs() override { return m_scaled.nowMs() + m_nOffsetMs.load(); }
    // Sleeping ignores the offset: advanceMs does not shorten a sleep that is already running.
    void sleepMs(int ms) override { m_scaled.sleepMs(ms); }
    void advanceMs(int64_t ms) { m_nOffsetMs += ms; }

private:
    CScaledDevClock m_scaled{20};
    // Atomic, so that a GUI timer can move the clock while another thread reads it.
    std::atomic<int64_t> m_nOffsetMs{0};
};

// Hidden windows are in wxTopLevelWindows too, hence the IsShown test. Null therefore means either
// that the progress window has not appeared yet or that it has gone, and the cancel test relies on
// both.
CPDlg* shownProgress()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CPDlg*>(w); dlg && dlg->IsShown())
            return dlg;
    return nullptr;
}
} // namespace

TEST_F(AgpsDialogTest, ShowsTheDriveWindowAndDownloadsOverTheOldFile)
{
    // The AGPS line holds a GPS week and a time within it: week 2300 starts 2300 * 7 = 16100 days
    // after 1980-01-06, on 2024-02-04. The End label checked below is seven days later.
    deviceSys("Model:VX-K3100\r\nAGPS:2300,000000\r\n");
    std::ofstream(m_strDrive + "MTK7d.EPO") << "old epo";
    CAGPSDlg dlg(nullptr);
    // 2024-02-05 00:30 UTC: 5 days 23 hours 30 minutes left.
    open(dlg, 1707093000);
    m_bFail = true;
    testenv::ModalScript script;
    script
        .interact("AGPS Data",
                  [&](wxDialog& d) {
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_START), "Start Time: 2024/2/4 00:00");
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_END), "End Time: 2024/2/11 00:00");
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "Expired in 5 day 23 hour");
                      EXPECT_FALSE(d.FindWindow(CAGPSDlg::IDC_CLEAR)->IsShown());
                      // The first press meets status 500. Its error box opens and is answered
                      // inside this call, so the checks that follow see the state after the
                      // failure.
                      EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
                      EXPECT_TRUE(d.IsModal()) << "a failed download keeps the dialog open";
                      EXPECT_EQ(epo(), "old epo");
                      m_bFail = false;
                      EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
                  })
        .answer("Can not download data from hot start server!", wxID_OK)
        .answer("A-GPS will auto update", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(epo(), "new epo");
}

// Three starting states: a zeroed AGPS line and a missing Device.sys both open the dialog with no
// data, while a Device.sys without an AGPS line counts as an unsupported device.
TEST_F(AgpsDialogTest, NoDataNoLineAndNoFile)
{
    {
        deviceSys("AGPS:0000,000000\n");
        CAGPSDlg dlg(nullptr);
        open(dlg, 0);
        testenv::ModalScript script;
        script.interact("AGPS Data", [](wxDialog& d) {
            EXPECT_EQ(label(d, CAGPSDlg::IDC_START), "Start Time: --");
            EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "No AGPS Data");
            d.EndModal(wxID_CANCEL);
        });
        dlg.ShowModal();
    }
    {
        deviceSys("Model:VX-K3100\n");
        CAGPSDlg dlg(nullptr);
        open(dlg, 0);
        testenv::ModalScript script;
        // There is no interact step here, because only the message box may appear and never the
        // dialog itself.
        script.answer("This device does not support AGPS", wxID_OK);
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL) << "closed before it is shown";
    }
    {
        std::filesystem::remove(m_strDrive + "CONFIG/Device.sys");
        CAGPSDlg dlg(nullptr);
        open(dlg, 0);
        testenv::ModalScript script;
        script.interact("AGPS Data", [](wxDialog& d) {
            EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "No AGPS Data");
            d.EndModal(wxID_CANCEL);
        });
        dlg.ShowModal();
    }
}

TEST(AgpsSerialDialogTest, ReadsAndClearsTheLoggersDataOverTheLink)
{
    // The clock is declared before the scope that installs it, so it is destroyed after the scope
    // has ended.
    CScaledDevClock clock(20);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);

    CAGPSDlg dlg(nullptr);
    // Only the time is replaced; m_bDriveMode is left alone, which sends the dialog to the
    // simulated logger on the serial port.
    dlg.m_services.now = [] { return int64_t(1707093000); };
    testenv::ModalScript script;
    script
        .interact("AGPS Data",
                  [](wxDialog& d) {
                      // The simulator's data are from 2006: long expired.
                      EXPECT_TRUE(label(d, CAGPSDlg::IDC_START).StartsWith("Start Time: 2006/"));
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "AGPS Data Expired!");
                      EXPECT_TRUE(d.FindWindow(CAGPSDlg::IDC_CLEAR)->IsShown());
                      EXPECT_TRUE(testenv::pressButton(d, CAGPSDlg::IDC_CLEAR));
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "No AGPS Data");
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_END), "End Time: --");
                      d.EndModal(wxID_CANCEL);
                  })
        .answer("Successfully clear AGPS", wxID_OK);
    dlg.ShowModal();
    // One clear command for one press, so the empty labels above come from a real exchange and not
    // from the dialog alone.
    EXPECT_EQ(sim.queryCount("PMTK127"), 1);
}

TEST_F(AgpsDialogTest, SerialDownloadUploadsTheFetchedFileAndShowsItsWindow)
{
    CScaledDevClock clock(20);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    serveSerialUpdate(1);

    CAGPSDlg dlg(nullptr);
    // Twelve hours into the one-day file that serveSerialUpdate(1) offers: the simulator's 2006
    // data are expired at this time, the new data are not.
    dlg.m_services.now = [] { return int64_t(1707048000); }; // 2024-02-04 12:00 UTC
    testenv::ModalScript script;
    script
        .interact("AGPS Data",
                  [](wxDialog& d) {
                      // The simulator's own data are from 2006.
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_STATE), "AGPS Data Expired!");
                      EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
                      // GPS time runs 18 s ahead of UTC.
                      EXPECT_EQ(label(d, CAGPSDlg::IDC_START), "Start Time: 2024/2/3 23:59");
                      EXPECT_TRUE(label(d, CAGPSDlg::IDC_STATE).StartsWith("Expired in 0 day "))
                          << label(d, CAGPSDlg::IDC_STATE);
                      d.EndModal(wxID_CANCEL);
                  })
        .answer("Successfully download AGPS", wxID_OK);
    dlg.ShowModal();
    // Compares what arrived in the logger with what the server handed out, so a packet lost or out
    // of place in the upload would show.
    EXPECT_TRUE(epotest::sameRecords(sim.epoRecords(), m_epo));
    EXPECT_FALSE(sim.binaryMode()) << "the logger is left speaking sentences";
}

// The "Config device..." update: its window's Cancel stops it at the next packet. The logger
// holds back the switch to binary packets until the window has appeared and Cancel was
// pressed, so no more than the first packet is sent.
TEST_F(AgpsDialogTest, CancelInTheSerialUpdatesWindowStopsItAtTheNextPacket)
{
    CMovableClock clock;
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    serveSerialUpdate(1);
    // Must be set before the update starts. The update then stands still at the switch to binary,
    // and the timer below has time to find the window.
    sim.holdAnswerTo("PMTK253,1,");

    wxString line1;
    wxString button;
    bool moved = false;
    wxTimer timer;
    // Works in steps, one per tick: wait until the logger holds its answer, move the clock past
    // the window's delay, then on a later tick read the window, press Cancel and let the logger go
    // on.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!sim.holding())
            return;
        CPDlg* w = shownProgress();
        if (!w)
        {
            // The window's delay passes while the logger holds its answer.
            if (!moved)
                clock.advanceMs(600);
            moved = true;
            return;
        }
        line1 = w->lineLabel(1)->GetLabel();
        button = w->cancelButton()->GetLabel();
        // Cancel has to come before releaseAnswer. The other way round, the upload could run on
        // before the press is noticed.
        testenv::pressButton(*w, w->cancelButton()->GetId());
        sim.releaseAnswer();
    });
    // The timer must be running first, as updateSerialAgps returns only when the update has ended
    // and nothing else would release the logger.
    timer.Start(10);
    const int ret = CAGPSDlg::updateSerialAgps();
    timer.Stop();
    EXPECT_EQ(ret, 12); // cancelled
    EXPECT_EQ(line1, "Connecting to GPS module...");
    EXPECT_EQ(button, "Cancel");
    // At most the packet already on its way when Cancel was pressed.
    EXPECT_LE(sim.epoRecords().size(), 3u * kEpoRecordSize);
    // Cancelling also has to take the logger back out of binary packets.
    EXPECT_FALSE(sim.binaryMode());
    // The window lingers on this test's clock: it is gone before the clock is.
    EXPECT_TRUE(testenv::pumpUntil([] { return shownProgress() == nullptr; }, std::chrono::seconds(10)));
}
