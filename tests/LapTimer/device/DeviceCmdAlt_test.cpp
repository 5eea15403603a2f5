/*
 * Checks the second dialect's methods of the command object, and the standard set's memory read,
 * against a simulated logger. A fixture test attaches, scripts the logger through settings or
 * reply rows, calls a method, and compares its result with the sentences the logger received. Wire
 * comparisons depend on when the sentence list is cleared, because a write begins with a read of
 * its own. Tests that speed up the clock hand the fixture's clock back afterwards.
 */
#include "DeviceCmd.h"

#include "DeviceCmdFixture.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using devtest::DeviceCmdTest;
using devtest::joined;

namespace
{

// Values wrap after FF, so a long run can start anywhere: hexBytes(254, 3) gives FEFF00. Without
// the mask, 256 would need three digits and be cut to "10".
std::string hexBytes(unsigned first, int count)
{
    std::string s;
    char b[3];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(b, sizeof b, "%02X", (first + static_cast<unsigned>(i)) & 0xFF);
        s += b;
    }
    return s;
}
} // namespace

// EF4017 has 17 at characters 5 and 6, enough for 8 MiB in the standard set; the second dialect
// does not know the whole identifier and answers 4 MiB.
TEST(DeviceCmdAltFlash, FlashSizePerDialect)
{
    struct Case
    {
        const char* id;
        unsigned alt;
        unsigned standard;
    };
    // The second dialect looks for whole identifiers, the standard set at characters 5 and 6.
    const Case cases[] = {
        {"1C2017", CDeviceCmd::kFlash8MiB, CDeviceCmd::kFlash8MiB},
        {"20201710", CDeviceCmd::kFlash8MiB, CDeviceCmd::kFlash8MiB},
        {"C22017", CDeviceCmd::kFlash4MiB, CDeviceCmd::kFlash8MiB},
        {"EF4017", CDeviceCmd::kFlash4MiB, CDeviceCmd::kFlash8MiB},
        {"C22016", CDeviceCmd::kFlash4MiB, CDeviceCmd::kFlash4MiB},
    };
    for (const Case& tc : cases)
    {
        EXPECT_EQ(CDeviceCmd::flashSizeFromId(tc.id, true), tc.alt) << tc.id;
        EXPECT_EQ(CDeviceCmd::flashSizeFromId(tc.id, false), tc.standard) << tc.id;
    }
}

TEST_F(DeviceCmdTest, AltReadIsReduced)
{
    CDeviceCmd& c = attachAlt();
    sim().setSetting("flashid", "20201710");
    sim().setSetting("rules", "T5A0");
    sim().setSetting("used", "7F000");
    CDeviceInfo info;
    DeviceProgress_S progress;
    ASSERT_EQ(c.readDeviceConfigAlt(info, progress), 0);
    // The record count must stay last: AltWriteSendsOnlyItsSettings finds the end of the write's
    // own read by it.
    EXPECT_EQ(joined(sim().written()),
              joined({"PNKV002,2", "PNKV182,2,9", "PNKV760,0", "PNKV182,2,8", "PNKV182,2,10"}));
    EXPECT_EQ(c.flashSize(), CDeviceCmd::kFlash8MiB);
    EXPECT_EQ(info.logRules.rulesRead, 1);
    EXPECT_EQ(info.logRules.count(), 1);
    EXPECT_EQ(info.memoryUsedBytes, 0x7F000);
    EXPECT_EQ(info.recordCount, 0x20);
    EXPECT_EQ(info.logFormatMask, CDeviceInfo::kNotSet); // not asked
}

TEST_F(DeviceCmdTest, AltMemoryRepliesInEitherForm)
{
    CDeviceCmd& c = attachAlt();
    SimReply_S row;
    row.request = "PNKV182,2,8";
    // The answer carries the other prefix than the request and is still accepted; its value is
    // hexadecimal, so 1234 means 4660 bytes.
    row.replies = {"PMTK182,3,8,1234"};
    sim().addReply(row);
    int used = 0;
    EXPECT_EQ(c.queryMemoryUsedAlt(used), 0);
    EXPECT_EQ(used, 0x1234);
    // The standard set's log commands are refused on this attachment, and nothing is sent.
    sim().clearQueries();
    EXPECT_EQ(c.queryMemoryUsed(used), 2);
    EXPECT_TRUE(sim().written().empty());
}

TEST_F(DeviceCmdTest, AltEraseAcknowledgements)
{
    struct Case
    {
        const char* reply;
        int result;
    };
    const Case cases[] = {
        {"PNKV001,182,3", 0},
        {"PMTK001,182,6,3", 0},
        {"PNKV001,182,3,1", 2}, // four fields: not the acknowledgement
        {"PMTK001,182,6,2", 2}, // failed
    };
    for (const Case& tc : cases)
    {
        // A new simulator per case drops the previous reply row and starts the query count at
        // zero.
        CDeviceCmd& c = attachAlt();
        SimReply_S row;
        row.request = "PNKV182,6,1";
        row.replies = {tc.reply};
        sim().addReply(row);
        // The erase may take 80 s of protocol time.
        CScaledDevClock fast(200);
        c.setClock(fast);
        DeviceProgress_S progress;
        EXPECT_EQ(c.eraseLogMemoryAlt(progress), tc.result) << tc.reply;
        // Progress reaches its end on failure too.
        EXPECT_EQ(progress.percent, progress.end);
        EXPECT_EQ(sim().queryCount("PNKV182,6,1"), 1) << "no resend";
        // The fast clock ends with this pass, while the command object stays in the fixture until
        // the next attach.
        c.setClock(m_clock);
    }
}

TEST_F(DeviceCmdTest, AltWriteSendsOnlyItsSettings)
{
    CDeviceCmd& c = attachAlt();
    CDeviceInfo want;
    DeviceProgress_S progress;
    ASSERT_EQ(c.readDeviceConfigAlt(want, progress), 0);
    want.logRules.clear();
    // This dialect spells out T, D and S even at -1 and has no B field, giving T-1D-1S-1A0V0; the
    // standard form leaves unset conditions out.
    want.logRules.add(-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    want.logRules.rulesRead = 1;
    want.deviceName = "";
    want.logSeconds = 3; // no criteria on this logger
    sim().clearQueries();
    ASSERT_EQ(c.writeDeviceConfigAlt(want, progress), 0);
    // After its own read, which ends with the record count.
    const std::vector<std::string> all = sim().written();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.at(all.size() - 3), "PNKV182,2,10");
    EXPECT_EQ(joined({all[all.size() - 2], all.back()}), joined({"PNKV760,1,T-1D-1S-1A0V0", "PNKV002,1, "}));
}

TEST_F(DeviceCmdTest, MemoryChunksTakeOnlyExpectedAddressAndLength)
{
    // Standard set: 2048-byte data replies, then the acknowledgement.
    CDeviceCmd& c = attach(3, 10);
    SimReply_S row;
    row.request = "PMTK182,7,10000,1000";
    // The request is for 0x1000 bytes, so two replies of 2048 fill it, the second at 0x10000 +
    // 0x800. Each reply's bytes start at a different value, which lets the checks on bytes 0 and
    // 2048 tell which replies were taken.
    row.replies = {"PMTK182,8,00011000," + hexBytes(9, 2048), // wrong address: ignored
                   "PMTK182,8,00010000," + hexBytes(1, 2047), // short: ignored
                   "PMTK182,8,00010000," + hexBytes(1, 2048), "PMTK182,8,00010800," + hexBytes(7, 2048),
                   "PMTK001,182,7,3"};
    sim().addReply(row);
    EXPECT_EQ(c.requestMemory(0x10000, 0x1000), 0);
    ASSERT_EQ(c.chunk().size(), 4096u);
    EXPECT_EQ(c.chunk()[0], 1);
    EXPECT_EQ(c.chunk()[2048], 7);

    // Acknowledged before the tail: incomplete.
    SimReply_S early;
    early.request = "PMTK182,7,20000,1000";
    early.replies = {"PMTK182,8,00020000," + hexBytes(3, 2048), "PMTK001,182,7,3"};
    sim().addReply(early);
    // Result 3 means incomplete, and the half that arrived stays in the chunk.
    EXPECT_EQ(c.requestMemory(0x20000, 0x1000), 3);
    EXPECT_EQ(c.chunk().size(), 2048u);

    // A corrupted data sentence (bad checksum) is dropped: the read waits and runs out.
    SimReply_S bad;
    bad.request = "PMTK182,7,30000,800";
    bad.replies = {"PMTK182,8,00030000," + hexBytes(3, 2048)};
    bad.corruptChecksum = true;
    sim().addReply(bad);
    CScaledDevClock fast(2000); // 12 s per try, ten resends
    c.setClock(fast);
    // Eleven tries of 12 s make 132 s of protocol time, about 66 ms here. The 2048 bytes kept from
    // the previous read must be gone afterwards.
    EXPECT_EQ(c.requestMemory(0x30000, 0x800), 2);
    c.setClock(m_clock);
    EXPECT_TRUE(c.chunk().empty());
}

TEST_F(DeviceCmdTest, AltChunkCompletesWithoutAcknowledgement)
{
    CDeviceCmd& c = attachAlt();
    SimReply_S row;
    row.request = "PNKV182,7,10000,100";
    // Replies hold 128 bytes in this dialect, so the second belongs at 0x10000 + 0x80. The
    // 127-byte one is ignored, and the read ends once 256 bytes are there.
    row.replies = {"PNKV182,8,10000," + hexBytes(0, 128), "PNKV182,8,10000," + hexBytes(0, 127),
                   "PNKV182,8,10080," + hexBytes(128, 128)};
    sim().addReply(row);
    EXPECT_EQ(c.requestMemoryAlt(0x10000, 0x100), 0);
    ASSERT_EQ(c.chunk().size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(c.chunk()[i], i);
    // The shortened text also counts reads of another address or length, so a request for a
    // missing tail would show.
    EXPECT_EQ(sim().queryCount("PNKV182,7"), 1);
}
