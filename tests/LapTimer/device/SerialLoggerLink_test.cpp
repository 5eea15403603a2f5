// The receiver path the program really uses, vendor type 5 through CSerialLoggerLink, end to end
// over the simulated logger with its chatter on: the watcher's probe, the settings read, the log
// download into sessions of the session list (real stores in a temp folder), the log-format
// reconfigure and the erase, with a refused command, a lost reply and an unplugged logger.
#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "DeviceResult.h"
#include "LapTimer/logger/MtkFlashFixture.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "ReceiverLogImport.h"
#include "SerialLoggerLink.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sessionstest;

namespace
{
constexpr int kPoints = 100;

std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Two sectors of fixes, the second run two hours after the first: two sessions.
std::vector<uint8_t> twoRuns()
{
    using namespace mtkfixture;
    std::vector<uint8_t> image(4194304, 0xFF);
    for (int index = 0; index < 2; ++index)
    {
        Sector s(BASIC);
        for (int i = 0; i < kPoints; ++i)
        {
            Rec r;
            r.utc = 1700000000 + index * 7200 + i;
            r.valid = 2;
            r.lat = 45.0 + i * 1e-5;
            r.lon = 7.0 + i * 1e-5;
            r.speed = 50.0f;
            r.rcr = 1;
            s.record(BASIC, r);
        }
        std::copy(s.bytes().begin(), s.bytes().end(), image.begin() + static_cast<long>(index) * Sector::kSize);
    }
    return image;
}

// The link as the import calls it, keeping the result it gave.
class CRecordingLink : public logDownloader_V
{
public:
    explicit CRecordingLink(CSerialLoggerLink& link) : m_link(link) {}
    int downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress) override
    {
        result = m_link.downloadLog(points, progress);
        return result;
    }
    int result = -1;

private:
    CSerialLoggerLink& m_link;
};

class SerialLoggerLinkTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        m_sim.addIdentity("WN-K2700MZ");
        m_sim.enableCatalogue();
        m_sim.setSetting("firmware", "M-core_2.01,0001"); // read at 460800
        m_sim.setSetting("mask", "2107F");                 // heading and satellite count on
        m_sim.setMemoryImage(twoRuns());
        m_sim.setSetting("used", hex(2 * 65536 - 100));
        m_sim.setSetting("count", hex(2 * kPoints));
        CRegistrySetting::g_SetGPSAutoScan(false);
        CRegistrySetting::g_SetGPSComPort(m_sim.portNumber());
        CRegistrySetting::g_SetSeparateTrackMinute(20);
        m_context.downloader = &m_link;
        m_context.downloadProgress = [](const LogDownloadProgress_S&) { return true; };
    }

    bool import()
    {
        CReceiverLogImport run(m_context);
        return run.readReceiverLog(&m_ids, 0, &m_duplicates);
    }

    std::vector<int> sizes()
    {
        std::vector<int> out;
        for (const CString& id : m_ids)
            out.push_back(CSessDb(std::stoi(narrow(id)), L"").countWayPoints());
        return out;
    }

    CScaledDevClock m_clock{10};
    CSimLogger m_sim;
    CSerialLoggerLink m_serial{GpsDeviceParts_S{m_clock}};
    CRecordingLink m_link{m_serial};
    ImportContext m_context;
    std::vector<CString> m_ids;
    int m_duplicates = -1;
};
} // namespace

TEST_F(SerialLoggerLinkTest, ProbeReadDownloadReconfigureAndErase)
{
    CSerialLoggerLink& link = m_serial;
    const LogDownloadProgress_F progress = m_context.downloadProgress;
    EXPECT_EQ(link.probeLogger(m_sim.portNumber()), loggerProbe_V::PROBE_ANSWERED);

    CDeviceInfo info;
    ASSERT_EQ(link.readDeviceConfig(&info, progress), 0);
    EXPECT_STREQ(info.firmwareText.c_str(), "M-core_2.01,0001");
    EXPECT_EQ(info.recordCount, 2 * kPoints);

    // The download, one data reply lost on the way: the two runs become two sessions.
    m_sim.dropDataReply(5);
    ASSERT_TRUE(import());
    EXPECT_EQ(m_link.result, 0);
    EXPECT_EQ(sizes(), (std::vector<int>{kPoints, kPoints}));
    EXPECT_EQ(countSessions(), 2);
    // The lost sixth reply cost a request for the rest of its chunk only.
    EXPECT_EQ(m_sim.queryCount("PMTK182,7,2800,5800"), 1);
    EXPECT_EQ(m_sim.queryCount("PMTK182,14,460800"), 1);
    EXPECT_EQ(m_sim.loggerBaud(), 115200);
    EXPECT_EQ(m_sim.setting("logging"), "1");

    // The reconfigure: its first write of the record content is refused, the second taken.
    SimReply_S refused;
    refused.request = "PMTK182,1,2,";
    refused.refuse = 2;
    refused.answerLimit = 1;
    m_sim.addReply(refused);
    EXPECT_NE(link.reconfigureLogFormat(progress), 0);
    EXPECT_EQ(m_sim.setting("mask"), "2107F");
    EXPECT_EQ(m_sim.queryCount("PMTK182,1,2,"), 1);
    ASSERT_EQ(link.reconfigureLogFormat(progress), 0);
    const long mask = std::strtol(m_sim.setting("mask").c_str(), nullptr, 16);
    EXPECT_EQ(mask & mtkfixture::F_HEADING, 0);
    EXPECT_EQ(mask & mtkfixture::F_NSAT, 0);
    EXPECT_EQ(mask & mtkfixture::F_LAT, mtkfixture::F_LAT);

    EXPECT_EQ(link.eraseLog(progress), 0);
    EXPECT_EQ(m_sim.queryCount("PMTK182,6,1"), 1);
}

TEST_F(SerialLoggerLinkTest, UnpluggedInTheDownloadEndsClearlyWithNothingStored)
{
    // The second chunk's answer breaks off after two of its sentences.
    m_sim.unplugAt("PMTK182,7,8000,", 1, 2 * 4120 + 100);
    const int64_t start = m_clock.nowMs();
    EXPECT_FALSE(import());
    // Noticed at once, not after the chunk's ten waits for an answer.
    EXPECT_LT(m_clock.nowMs() - start, 4 * CDeviceCmd::kChunkWaitMs);
    EXPECT_EQ(m_link.result, 1);
    CString text;
    EXPECT_TRUE(deviceResultText(m_link.result, text));
    EXPECT_EQ(text.str(), L"Failed to connect GPS module!");
    EXPECT_TRUE(m_ids.empty());
    EXPECT_EQ(countSessions(), 0);
}
