// The device watcher's probe against simulated loggers on pseudo-terminals.
#include "DevClock.h"
#include "DevModelTable.h"
#include "GpsPortClaims.h"
#include "LoggerProbe.h"
#include "Platform/Utf.h"
#include "SerialLoggerLink.h"
#include "hxlLib.h"
#include "support/ScopedOptionsStore.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
// 5 s of silence pass in a quarter of a second.
constexpr int kTimeFactor = 20;

// Each simulator sits behind its own pointer, so a reference handed out by logger() stays good
// when a later call grows the vector. All simulators live until the test ends, and the scaled
// clock is shared by the probes.
class LoggerProbeTest : public ::testing::Test
{
protected:
    // An idle logger chatters; the probe says nothing before it heard something.
    CSimLogger& logger(const std::string& answer, bool chatter = true)
    {
        m_sims.push_back(std::make_unique<CSimLogger>(chatter ? SimChatter::On : SimChatter::Off));
        CSimLogger& sim = *m_sims.back();
        // With an empty answer no identity reply is registered, which gives a logger that may
        // stream but does not name itself.
        if (!answer.empty())
            sim.addIdentity(answer);
        if (chatter)
            sim.setChatter("GPGGA,000000.000,0000.0000,N,00000.0000,E,0,0,,,M,,M,,", 20);
        return sim;
    }

    CScaledDevClock m_clock{kTimeFactor};
    std::vector<std::unique_ptr<CSimLogger>> m_sims;
};
} // namespace

TEST_F(LoggerProbeTest, EveryModelOfTheReceiverTableIsNoticed)
{
    const DevModelEntry_S* table = devModelTable(5);
    ASSERT_TRUE(table);
    // The table carries no length; the entry with id -1 closes it and is not itself a model.
    for (const DevModelEntry_S* e = table; e->id != -1; ++e)
    {
        CSimLogger& sim = logger(e->name);
        EXPECT_TRUE(probeLoggerTraced(5, sim.portNumber(), "", m_clock)) << e->name;
        // Exactly one query is expected, so a probe that repeats its question fails here even when
        // it recognises the model.
        EXPECT_EQ(sim.queryCount("PNKV000,NKV"), 1) << e->name;
    }
}

TEST_F(LoggerProbeTest, WrongOrMissingAnswersGiveFalse)
{
    struct Case
    {
        const char* what;
        std::string answer;
        bool chatter;
    };
    const Case cases[] = {
        {"another vendor's logger", "NKV_671", true},
        {"streams but never answers", "", true},
        {"nothing at all", "", false},
    };
    for (const Case& c : cases)
    {
        CSimLogger& sim = logger(c.answer, c.chatter);
        EXPECT_FALSE(probeLoggerTraced(5, sim.portNumber(), "", m_clock)) << c.what;
        // Nothing is asked before the logger was heard.
        EXPECT_EQ(sim.queryCount("PNKV000,NKV"), c.chatter ? 1 : 0) << c.what;
    }

    // An answer with a wrong checksum is no answer.
    CSimLogger& corrupt = logger("");
    // The reply names PLV_2700Y, which other tests see accepted, so only the broken checksum can
    // turn the result to false.
    SimReply_S row;
    row.request = "PNKV000,NKV";
    row.replies = {"PNKV001,PLV_2700Y"};
    row.corruptChecksum = true;
    corrupt.addReply(row);
    EXPECT_FALSE(probeLoggerTraced(5, corrupt.portNumber(), "", m_clock));

    EXPECT_FALSE(probeLoggerTraced(5, 250, "", m_clock)); // a port that does not open
}

TEST_F(LoggerProbeTest, TraceFileHoldsTheConversationAndAMissingFolderChangesNothing)
{
    CSimLogger& sim = logger("PLV_2700Y");
    const std::string path = testenv::makeTempDir("trace") + "/NKV_COM_LOG.txt";
    ASSERT_TRUE(probeLoggerTraced(5, sim.portNumber(), path, m_clock));
    // Binary mode keeps line ends untouched, since the search below includes the \r\n that closes
    // the reply.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The search text stops at the '*', so the checksum digits after it are not pinned.
    EXPECT_NE(text.find("OUT->$PNKV000,NKV*"), std::string::npos) << text;
    EXPECT_NE(text.find("IN->PNKV001,PLV_2700Y\r\n"), std::string::npos) << text;

    CSimLogger& other = logger("PLV_2700Y");
    // The trace is a side output: failing to open its file must not change the verdict on the
    // logger.
    EXPECT_TRUE(probeLoggerTraced(5, other.portNumber(), "/nonexistent-folder/NKV_COM_LOG.txt", m_clock));
}

TEST_F(LoggerProbeTest, APortAnOperationHoldsIsBusy)
{
    CSimLogger& sim = logger("PLV_2700Y");
    const int port = sim.portNumber();
    CSerialLoggerLink link(GpsDeviceParts_S{m_clock});
    // The claim plays the part of a running operation. While it stands the probe must report busy
    // and leave the port alone, as a query would mix with that operation's traffic.
    ASSERT_TRUE(claimGpsPort(port, 0));
    EXPECT_EQ(link.probeLogger(port), loggerProbe_V::PROBE_BUSY);
    EXPECT_EQ(sim.queryCount(""), 0);
    releaseGpsPort(port);
    EXPECT_EQ(link.probeLogger(port), loggerProbe_V::PROBE_ANSWERED);
    // The probe that answered leaves no claim behind, so the next operation can take the port.
    EXPECT_FALSE(gpsPortClaimed(port));
}

TEST_F(LoggerProbeTest, TheTraceOptionStoredByHandSendsTheConversationToTheDataFolder)
{
    testenv::ScopedOptionsStore store;
    const std::string folder = plat::wideToUtf8(getHxlLib().getDataFolder().GetString());
    std::filesystem::create_directories(folder);
    const std::string trace = folder + "/NKV_COM_LOG.txt";
    // A trace left by an earlier run would make the check for its absence fail.
    std::filesystem::remove(trace);

    EXPECT_TRUE(probeLogger(5, logger("PLV_2700Y").portNumber(), m_clock));
    EXPECT_FALSE(std::filesystem::exists(trace)); // not set: no trace

    // The option is stored after a probe has already run, so the second probe passes only if the
    // setting is read anew and not remembered from the first.
    store.putDword(L"DeviceTrace", 1);
    EXPECT_TRUE(probeLogger(5, logger("PLV_2700Y").portNumber(), m_clock));
    std::ifstream in(trace, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("OUT->$PNKV000,NKV*"), std::string::npos) << text;
    std::filesystem::remove(trace);
}
