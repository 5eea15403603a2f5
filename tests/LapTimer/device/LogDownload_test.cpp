// The log memory download against the simulated logger holding a generated flash image.
#include "DeviceCmdFixture.h"
#include "DeviceInfo.h"
#include "LapTimer/logger/MtkFlashFixture.h"
#include "LogDumpParser.h"
#include "LogPointList.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "Platform/serial/SerialPort.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

using namespace devtest;
using namespace mtkfixture;

namespace
{
constexpr unsigned kMiB = 1048576;
constexpr uint32_t kT0 = 1700000000;

struct GeneratedFlash
{
    std::vector<uint8_t> image;
    std::vector<Rec> points;
};

// `written` sectors of records from the start, the rest erased; `oldFrom` on, sectors of an
// older lap of the log (a wrapped log keeps them after the sector being written).
GeneratedFlash generate(unsigned flashSize, int written, int oldFrom = -1)
{
    GeneratedFlash g;
    g.image.assign(flashSize, 0xFF);
    const int sectors = static_cast<int>(flashSize / Sector::kSize);
    uint32_t t = kT0;
    auto fill = [&](int index) {
        Sector s(BASIC);
        for (int i = 0; i < 150; ++i)
        {
            Rec r;
            r.utc = t++;
            r.valid = 2;
            r.lat = 45.0 + index * 0.01 + i * 1e-5;
            r.lon = 7.0 + i * 1e-5;
            r.height = static_cast<float>(index);
            r.speed = static_cast<float>(i);
            r.rcr = 1;
            s.record(BASIC, r);
            g.points.push_back(r);
        }
        std::copy(s.bytes().begin(), s.bytes().end(),
                  g.image.begin() + static_cast<long>(index) * Sector::kSize);
    };
    if (oldFrom >= 0)
        for (int i = oldFrom; i < sectors; ++i)
            fill(i);
    for (int i = 0; i < written; ++i)
        fill(i);
    return g;
}

// The logger reports its memory figures in hexadecimal.
std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

struct ProgressLog
{
    std::vector<std::vector<int>> calls; // percent, code, arguments
    int cancelAtChunk = -1;
    int chunks = 0;
    std::function<void()> onChunk;
};

bool record(int percent, void* user, int code, ...)
{
    auto* log = static_cast<ProgressLog*>(user);
    std::vector<int> call = {percent, code};
    if (code == 112)
    {
        va_list ap;
        va_start(ap, code);
        call.push_back(va_arg(ap, int));
        call.push_back(va_arg(ap, int));
        va_end(ap);
        if (log->onChunk)
            log->onChunk();
        if (log->chunks++ == log->cancelAtChunk)
            return false;
    }
    log->calls.push_back(call);
    return true;
}

class LogDownloadTest : public DeviceCmdTest
{
protected:
    void SetUp() override
    {
        m_path = testenv::makeTempDir("dl") + "/dump.bin";
        resetDump();
    }
    void resetDump()
    {
        if (m_dump.isOpen())
            m_dump.Close();
        m_dump.Open(plat::utf8ToWide(m_path).c_str(),
                    CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
    }
    // A standard-set logger holding the image.
    CDeviceCmd& logger(const GeneratedFlash& g, int used, const char* flashId,
                       const char* firmware = "AXN_1.0")
    {
        CDeviceCmd& c = attach(3, 10);
        sim().setMemoryImage(g.image);
        sim().setSetting("used", hex(used));
        sim().setSetting("flashid", flashId);
        sim().setSetting("firmware", firmware);
        return c;
    }
    int download(ProgressLog& log)
    {
        DeviceProgress_S progress;
        progress.init(record, &log, 0, 100);
        CDeviceInfo info;
        zqAString_C name;
        const int r = m_cmd->downloadLogMemory(m_dump, info, progress, name);
        m_dump.Flush();
        m_name = name.c_str();
        return r;
    }
    std::string dumpBytes() { return testenv::readAll(m_path); }
    static std::string part(const std::vector<uint8_t>& image, size_t from, size_t n)
    {
        return std::string(reinterpret_cast<const char*>(image.data()) + from, n);
    }
    std::vector<std::string> memoryReads()
    {
        std::vector<std::string> out;
        for (const std::string& q : sim().written())
            if (q.rfind("PMTK182,7,", 0) == 0 || q.rfind("PNKV182,7,", 0) == 0)
                out.push_back(q);
        return out;
    }

    std::string m_path;
    CFile m_dump;
    std::string m_name;
};
} // namespace

TEST(LogDownloadRules, FirstPassEndAndHighSpeedFirmware)
{
    struct
    {
        int used;
        unsigned flash;
        unsigned end;
    } ends[] = {
        {1, CDeviceCmd::kFlash4MiB, 65535},         {2, CDeviceCmd::kFlash4MiB, 131071},
        {65537, CDeviceCmd::kFlash4MiB, 131071},    {65538, CDeviceCmd::kFlash4MiB, 196607},
        {4128769, CDeviceCmd::kFlash4MiB, 4194303}, // base + 65535 is the flash's last byte
        {4128770, CDeviceCmd::kFlash4MiB, 4194303}, // base + 65535 beyond it: base - 1
        {0, CDeviceCmd::kFlash4MiB, 65535},
    };
    for (const auto& e : ends)
        EXPECT_EQ(CDeviceCmd::downloadEnd(e.used, e.flash), e.end) << e.used;

    struct
    {
        const char* firmware;
        bool high;
    } firmware[] = {
        {"", false},          {"M-core_1.94,0001", false}, {"M-core_2.01,0001", true},
        {"B-core_1.1", true}, {"B-core_1.09", false},      {"Mcore_2.0", true},
        {"Mcore_1.9", false}, {"AXN JF-430", true},        {"AXN_1.0", false},
    };
    for (const auto& f : firmware)
        EXPECT_EQ(CDeviceCmd::supportsHighSpeedDownload(f.firmware), f.high) << f.firmware;
}

TEST_F(LogDownloadTest, UsedPartOfTheFlashArrivesByteForByte)
{
    // 15 sectors written, the 16th erased: the first pass reads 1 MiB, and the erased sector at
    // its end shows the log has not wrapped around.
    const GeneratedFlash g = generate(CDeviceCmd::kFlash8MiB, 15);
    logger(g, 15 * 65536 - 100, "C22017");
    sim().setSetting("name", "Track day");
    ProgressLog log;
    ASSERT_EQ(download(log), 0);

    const std::string dump = dumpBytes();
    ASSERT_EQ(dump.size(), kMiB);
    EXPECT_TRUE(dump == part(g.image, 0, kMiB));
    EXPECT_EQ(memoryReads().size(), 32u);
    EXPECT_EQ(memoryReads().front(), "PMTK182,7,0,8000");
    EXPECT_EQ(m_name, "Track day");

    // Progress: start, one report per chunk below 100, then the end.
    ASSERT_EQ(log.calls.size(), 34u);
    EXPECT_EQ(log.calls.front(), (std::vector<int>{0, 106}));
    EXPECT_EQ(log.calls[1], (std::vector<int>{0, 112, 0, static_cast<int>(kMiB)}));
    EXPECT_EQ(log.calls[32], (std::vector<int>{96, 112, 31 * 32768, static_cast<int>(kMiB)}));
    EXPECT_EQ(log.calls.back(), (std::vector<int>{100, 106}));

    // Logging stopped before and resumed after.
    const std::vector<std::string> w = sim().written();
    EXPECT_EQ(sim().queryCount("PNKV182,LOG,1,0"), 1);
    EXPECT_EQ(w.back(), "PNKV182,LOG,1,1");
    EXPECT_EQ(sim().setting("logging"), "1");

    // The points in the dump are the generator's.
    CLogPointList points(false);
    CLogDumpParser parser(&m_dump, 0);
    ASSERT_EQ(parser.parseDump(points), static_cast<int>(g.points.size()));
    for (size_t i = 0; i < g.points.size(); ++i)
    {
        const LogPoint_S& p = points.at(static_cast<int>(i));
        ASSERT_EQ(p.time, g.points[i].utc);
        ASSERT_DOUBLE_EQ(p.lat, g.points[i].lat);
        ASSERT_DOUBLE_EQ(p.lon, g.points[i].lon);
        ASSERT_FLOAT_EQ(p.speed, g.points[i].speed);
    }
}

TEST_F(LogDownloadTest, WrappedLogIsReadToTheEndOfTheFlash)
{
    // The sector after the one being written holds the older lap (it starts 00 10 ...), so
    // the second pass reads from 1 MiB to the end of the 8 MiB flash.
    GeneratedFlash g = generate(CDeviceCmd::kFlash8MiB, 15, 15);
    g.image[15 * 65536] = 0x00;
    g.image[15 * 65536 + 1] = 0x10;
    logger(g, 15 * 65536 - 100, "C22017");
    ProgressLog log;
    ASSERT_EQ(download(log), 0);
    const std::string dump = dumpBytes();
    ASSERT_EQ(dump.size(), CDeviceCmd::kFlash8MiB);
    EXPECT_TRUE(dump == part(g.image, 0, CDeviceCmd::kFlash8MiB));
    EXPECT_EQ(memoryReads().size(), 256u);
    EXPECT_EQ(memoryReads()[32], "PMTK182,7,100000,8000");
    // The second pass reports against the whole flash.
    const std::vector<int>& second = log.calls[33];
    EXPECT_EQ(second,
              (std::vector<int>{12, 112, static_cast<int>(kMiB), static_cast<int>(CDeviceCmd::kFlash8MiB)}));
}

TEST_F(LogDownloadTest, SmallLogsAndEmptyLogs)
{
    struct
    {
        int used;
        int count;
        const char* flashId;
        unsigned dumpSize;
    } cases[] = {
        {1, 20, "C22016", 65536},      // two chunks
        {65537, 20, "C22016", 131072}, // four chunks
        {5000, 0, "C22016", 0},        // no record: nothing read
    };
    for (const auto& c : cases)
    {
        // One sector written: the sector after the first pass's last chunk is erased.
        const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 1);
        logger(g, c.used, c.flashId);
        sim().setSetting("count", hex(c.count));
        resetDump();
        ProgressLog log;
        ASSERT_EQ(download(log), 0) << c.used;
        const std::string dump = dumpBytes();
        EXPECT_EQ(dump.size(), c.dumpSize) << c.used;
        EXPECT_TRUE(dump == part(g.image, 0, c.dumpSize)) << c.used;
        EXPECT_EQ(memoryReads().size(), c.dumpSize / 32768) << c.used;
        if (c.count == 0)
        {
            EXPECT_EQ(sim().queryCount("PNKV182,LOG"), 0);
        }
    }
}

TEST_F(LogDownloadTest, LostReplyCostsOnlyTheMissingTail)
{
    struct
    {
        const char* what;
        int drop;
        int earlyAck;
        const char* again;
    } cases[] = {
        {"fourth reply lost", 3, -1, "PMTK182,7,1800,6800"},
        {"acknowledged after 15 of 16", -1, 15, "PMTK182,7,7800,800"},
    };
    for (const auto& c : cases)
    {
        const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 1);
        logger(g, 1, "C22016");
        resetDump();
        if (c.drop >= 0)
            sim().dropDataReply(c.drop);
        if (c.earlyAck >= 0)
            sim().acknowledgeEarly(c.earlyAck);
        ProgressLog log;
        ASSERT_EQ(download(log), 0) << c.what;
        EXPECT_TRUE(dumpBytes() == part(g.image, 0, 65536)) << c.what;
        EXPECT_EQ(joined(memoryReads()), joined({"PMTK182,7,0,8000", c.again, "PMTK182,7,8000,8000"}))
            << c.what;
    }
}

TEST_F(LogDownloadTest, HighSpeedCancelRestoresRateAndLogging)
{
    const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 3);
    logger(g, 3 * 65536, "C22016", "M-core_2.01,0001");
    ProgressLog log;
    log.cancelAtChunk = 2;
    std::vector<int> ratesSeen;
    log.onChunk = [&] { ratesSeen.push_back(sim().baudRate()); };
    EXPECT_EQ(download(log), 12);

    // Two chunks were read at the raised rate, then the logger was put back.
    EXPECT_EQ(dumpBytes().size(), 65536u);
    EXPECT_EQ(ratesSeen, (std::vector<int>{460800, 460800, 460800}));
    EXPECT_EQ(sim().baudRate(), 115200);
    std::vector<std::string> rates;
    for (const std::string& q : sim().written())
        if (q.rfind("PMTK182,14,", 0) == 0 || q.rfind("PNKV182,LOG", 0) == 0)
            rates.push_back(q);
    EXPECT_EQ(joined(rates),
              joined({"PNKV182,LOG,1,0", "PMTK182,14,460800", "PMTK182,14,115200", "PNKV182,LOG,1,1"}));
    EXPECT_EQ(sim().setting("logging"), "1");
    EXPECT_EQ(sim().loggerBaud(), 115200);
}

namespace
{
// A port that cannot run at 460800: its driver throws, or takes the setting and keeps its rate.
// The first `allow` attempts succeed, the next `refuse` fail, later ones succeed again.
class CRateRefusingCmd : public CDeviceCmd
{
public:
    CRateRefusingCmd(devClock_V& clock, bool throws, int allow, int refuse)
        : CDeviceCmd(3, 7, 115200, clock), m_bThrows(throws), m_nAllow(allow), m_nRefuse(refuse)
    {
    }

protected:
    void tunePort(const SerialState_S& state) override
    {
        if (state.baudRate != 460800 || m_nAllow-- > 0 || m_nRefuse-- <= 0)
        {
            CDeviceCmd::tunePort(state);
            return;
        }
        if (m_bThrows)
            throw CSerialException(EINVAL);
        SerialState_S kept = state;
        kept.baudRate = 115200;
        CDeviceCmd::tunePort(kept);
    }

private:
    bool m_bThrows;
    int m_nAllow;
    int m_nRefuse;
};
} // namespace

// The logger must never be left at a rate the port cannot speak: it could not be told to come
// back, and the sentence that resumes logging would go unheard.
TEST_F(LogDownloadTest, PortThatCannotRunAtTheRaisedRateLeavesTheLoggerAtItsOwn)
{
    struct Case
    {
        const char* what;
        bool throws;
        int allow;
        int refuse;
        int told; // how often the logger was told to switch
    };
    const Case cases[] = {
        {"driver refuses", true, 0, 100, 0},
        {"driver keeps its rate", false, 0, 100, 0},
        {"refused once, after the logger was told", true, 1, 1, 1},
    };
    const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 1);
    for (const Case& c : cases)
    {
        m_cmd.reset();
        m_sim = std::make_unique<CSimLogger>();
        sim().enableCatalogue();
        sim().setMemoryImage(g.image);
        sim().setSetting("used", hex(1));
        sim().setSetting("firmware", "M-core_2.01,0001");
        m_cmd = std::make_unique<CRateRefusingCmd>(m_clock, c.throws, c.allow, c.refuse);
        ASSERT_EQ(m_cmd->attach(openSimPort(sim()), 10), 0);
        resetDump();
        ProgressLog log;
        EXPECT_EQ(download(log), 1) << c.what;
        EXPECT_EQ(dumpBytes().size(), 0u) << c.what;
        EXPECT_EQ(sim().queryCount("PMTK182,14,460800"), c.told) << c.what;
        // Both sides back at 115200, and logging on again.
        EXPECT_EQ(sim().loggerBaud(), 115200) << c.what;
        EXPECT_EQ(sim().baudRate(), 115200) << c.what;
        EXPECT_EQ(sim().setting("logging"), "1") << c.what;
        EXPECT_EQ(sim().written().back(), "PNKV182,LOG,1,1") << c.what;
    }
}

// A memory read the logger refuses is not asked again: the download ends with 2 and logging
// goes on.
TEST_F(LogDownloadTest, RefusedMemoryReadEndsTheDownload)
{
    const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 1);
    logger(g, 1, "C22016");
    SimReply_S refused;
    refused.request = "PMTK182,7,8000,";
    refused.refuse = 2;
    sim().addReply(refused);
    ProgressLog log;
    EXPECT_EQ(download(log), 2);
    EXPECT_EQ(joined(memoryReads()), joined({"PMTK182,7,0,8000", "PMTK182,7,8000,8000"}));
    EXPECT_EQ(dumpBytes().size(), 32768u);
    EXPECT_EQ(sim().setting("logging"), "1");
}

TEST_F(LogDownloadTest, NoPortIsNoLogger)
{
    CDeviceCmd c(3, 7, 115200, m_clock);
    ProgressLog log;
    DeviceProgress_S progress;
    progress.init(record, &log, 0, 100);
    CDeviceInfo info;
    zqAString_C name;
    EXPECT_EQ(c.downloadLogMemory(m_dump, info, progress, name), 1);
    EXPECT_EQ(c.downloadLogMemoryAlt(m_dump, info, progress, name), 1);
}

TEST_F(LogDownloadTest, SecondDialectSkipsTheFirstSector)
{
    struct
    {
        int used;
        unsigned dumpSize;
    } cases[] = {{70000, 65536}, {1000, 0}};
    for (const auto& c : cases)
    {
        const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 3);
        attachAlt();
        sim().setMemoryImage(g.image);
        sim().setSetting("used", hex(c.used));
        resetDump();
        ProgressLog log;
        DeviceProgress_S progress;
        progress.init(record, &log, 0, 100);
        CDeviceInfo info;
        zqAString_C name;
        ASSERT_EQ(m_cmd->downloadLogMemoryAlt(m_dump, info, progress, name), 0) << c.used;
        m_dump.Flush();
        EXPECT_TRUE(dumpBytes() == part(g.image, 65536, c.dumpSize)) << c.used;
        if (c.dumpSize)
        {
            EXPECT_EQ(joined(memoryReads()), joined({"PNKV182,7,10000,8000", "PNKV182,7,18000,8000"}));
            // The percent counts from flash address 0, the callback from the dump's start.
            EXPECT_EQ(log.calls[1], (std::vector<int>{50, 112, 0, 65536}));
            EXPECT_EQ(log.calls[2], (std::vector<int>{75, 112, 32768, 65536}));
        }
        else
            EXPECT_TRUE(memoryReads().empty());
    }
}

TEST_F(LogDownloadTest, LostAcknowledgementOfACompleteChunk)
{
    // Every data reply of the first chunk arrives, its acknowledgement does not: after the
    // chunk wait the bytes are taken, nothing more is asked for.
    const GeneratedFlash g = generate(CDeviceCmd::kFlash4MiB, 1);
    logger(g, 1, "C22016");
    SimReply_S noAck;
    noAck.request = "PMTK182,7,0,8000";
    noAck.raw = sim().dataSentences(0, 32768);
    noAck.answerLimit = 1;
    sim().addReply(noAck);
    ProgressLog log;
    ASSERT_EQ(download(log), 0);
    EXPECT_TRUE(dumpBytes() == part(g.image, 0, 65536));
    EXPECT_EQ(joined(memoryReads()), joined({"PMTK182,7,0,8000", "PMTK182,7,8000,8000"}));
}
