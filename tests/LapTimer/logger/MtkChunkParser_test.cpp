/*
 * Runs the chunk parser over flash images that are built in memory, written to a temporary file
 * and read through CFile. The layout mask comes from a sector header or a settings entry, and a
 * record counts when '*' and a matching XOR byte follow its fields. One parser can fill a point
 * list or a full record list, so two tests parse the same file twice and expect equal counts,
 * which requires the second pass to start from the beginning. The rest covers the lengths derived
 * from a mask and damaged input.
 */
#include "MtkChunkParser.h"

#include "MtkFlashFixture.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace mtkfixture;

namespace
{
constexpr uint32_t kSatLayout = F_UTC | F_VALID | F_SID | F_ELE | F_AZI | F_SNR | F_RCR | F_MS;
constexpr uint32_t kT0 = 1700000000;
constexpr int kRun = 70; // 34-byte records from offset 512: the run crosses the first piece's end

Rec basic(uint32_t utc, uint16_t rcr)
{
    Rec r;
    r.utc = utc;
    r.valid = 2;
    r.lat = 45.5;
    r.lon = 7.25;
    r.speed = 50.0f;
    r.rcr = rcr;
    return r;
}

// Sector 1: a run of checksummed records across a piece boundary, a marker, a layout change to
// satellite records (16-bit count), a record with a wrong checksum. Sector 2 has a bad separator,
// which this parser does not look at.
testenv::LeBytes chunkDump()
{
    Sector s(BASIC);
    // Record 3 alone carries reason bit 0x8 and must come back as type 1; its neighbour with 0x1
    // stays type 0.
    for (int i = 0; i < kRun; ++i)
        s.record(BASIC, basic(kT0 + i, i == 3 ? 0x8 : 0x1));
    // After NKVG come three values of four characters: -100, +200 and 300. They are expected on
    // the point just before the marker, index kRun - 1.
    s.marker("NKVG-100+200 300", 16);
    s.entry(2, kSatLayout);
    Rec sat;
    sat.utc = kT0 + 100;
    sat.valid = 2;
    sat.sats = {{1, 1, 10, 20, 30}, {2, 0, 11, 21, 31}, {3, 1, 12, 22, 32}};
    sat.rcr = 4;
    sat.ms = 900;
    s.record(kSatLayout, sat);
    Rec bad = sat;
    bad.utc = kT0 + 101;
    // Flipping one bit guarantees a mismatch with the XOR of the fields, so this record must be
    // missing from the result.
    s.record(kSatLayout, bad, Sector::xorOf(s.fields(kSatLayout, bad)) ^ 0x40);

    Sector second(BASIC, false);
    second.record(BASIC, basic(kT0 + 200, 1));
    return dump({s, second});
}

std::string writeDump(const testenv::LeBytes& bytes)
{
    const std::string path = testenv::makeTempDir("chunk") + "/dump.bin";
    bytes.writeTo(path);
    return path;
}

TEST(MtkChunkParserTest, FindsRecordsByChecksumAcrossPieces)
{
    const std::string path = writeDump(chunkDump());
    CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CMtkChunkParser parser(&file);
    CLogPointList points(false);
    // 70 from the run, one good satellite record and one from the second sector.
    ASSERT_EQ(parser.parseDump(points), kRun + 2);

    for (int i = 0; i < kRun; ++i)
        ASSERT_EQ(points.at(i).time, kT0 + i) << i;
    EXPECT_EQ(points.at(3).type, 1);
    EXPECT_EQ(points.at(4).type, 0);
    EXPECT_DOUBLE_EQ(points.at(kRun - 1).lon, 7.25);
    EXPECT_EQ(points.at(kRun - 1).gx, -100);
    EXPECT_EQ(points.at(kRun - 1).gz, 300);
    const LogPoint_S& sat = points.at(kRun);
    EXPECT_EQ(sat.time, kT0 + 100);
    EXPECT_FLOAT_EQ(sat.rcr, 4.0f);
    EXPECT_EQ(sat.ms, 900);
    EXPECT_EQ(points.at(kRun + 1).time, kT0 + 200);

    const CMtkChunkParser::MaskState& state = parser.getMaskState();
    // mask is the layout last in force, set back to BASIC by the second header, while unionMask
    // gathers both layouts.
    EXPECT_EQ(state.mask, BASIC);
    EXPECT_EQ(state.unionMask, BASIC | kSatLayout);
    EXPECT_FALSE(state.sawHighBit);

    CMtkLogRecordList records;
    ASSERT_EQ(parser.parseDump(records), kRun + 2);
    const MtkLogRecord_S& full = records.at(kRun);
    ASSERT_EQ(full.satellites.size(), 3u);
    // The used flag shares the id field: satellite 3 was used and carries the extra bit, satellite
    // 2 was not and reads as plain 2.
    EXPECT_EQ(full.satellites[2].id, 3 | MtkSatellite_S::kUsedInFix);
    EXPECT_EQ(full.satellites[1].id, 2);
    EXPECT_EQ(full.satellites[2].snr, 32);
    EXPECT_EQ(records.at(kRun - 1).gy, 200);
}

TEST(MtkChunkParserTest, RecordHoldingStarAndItsRunningChecksumStaysWhole)
{
    // Bytes 0x65 '*' 0x65: a '*' at byte 1 followed by the XOR of byte 0.
    constexpr uint32_t kTrapTime = 0x65652A65u;
    // Taking the first '*' whose next byte equals the running XOR would end record 2 after three
    // bytes and lose its position.
    Sector s(BASIC);
    for (int i = 0; i < 6; ++i)
        s.record(BASIC, basic(i == 2 ? kTrapTime : kT0 + i, 1));
    s.entry(2, kSatLayout);
    for (int i = 0; i < 4; ++i)
    {
        Rec sat;
        sat.utc = i == 1 ? kTrapTime + 1 : kT0 + 10 + i;
        sat.valid = 2;
        sat.sats = {{5, 1, 40, 180, 35}, {9, 0, 12, 90, 20}};
        sat.ms = static_cast<uint16_t>(100 * i);
        s.record(kSatLayout, sat);
    }
    const std::vector<uint32_t> want = {kT0,     kT0 + 1,  kTrapTime,     kT0 + 3,  kT0 + 4,
                                        kT0 + 5, kT0 + 10, kTrapTime + 1, kT0 + 12, kT0 + 13};

    const std::string path = writeDump(dump({s}));
    CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CMtkChunkParser parser(&file);
    CMtkLogRecordList records;
    ASSERT_EQ(parser.parseDump(records), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(records.at(static_cast<int>(i)).utc, want[i]) << i;
    // Index 7 is the six basic records plus satellite record i = 1, hence ms 100 * 1.
    EXPECT_EQ(records.at(7).satellites.size(), 2u);
    EXPECT_EQ(records.at(7).ms, 100);
    CLogPointList points(false);
    EXPECT_EQ(parser.parseDump(points), static_cast<int>(want.size()));
}

TEST(MtkChunkParserTest, MaskStateLengths)
{
    CMtkChunkParser::MaskState state;
    // The first four fields take 4 + 2 + 8 + 8 = 22 bytes, where the satellite id group starts.
    // Its 4 bytes count in fixedLength even with no satellites; a full block is 4 + 2 + 2 = 8, and
    // maxLength is 26 + 32 * 8 = 282.
    state.set(0x8000000Fu | (1u << 13) | (1u << 14) | (1u << 16));
    EXPECT_TRUE(state.sawHighBit);
    EXPECT_EQ(state.fixedLength, 4 + 2 + 8 + 8 + 4);
    EXPECT_EQ(state.sidOffset, 22);
    EXPECT_EQ(state.satBlockLength, 8);
    EXPECT_EQ(state.maxLength, 26 + 32 * 8);
    state.set(BASIC);
    // The high bit stays recorded although the later mask lacks it.
    EXPECT_TRUE(state.sawHighBit);
    EXPECT_EQ(state.sidOffset, -1);
    EXPECT_EQ(state.maxLength, 32);
}

TEST(MtkChunkParserTest, HostileDumpsEndCleanly)
{
    std::mt19937 rng(2048);
    for (int round = 0; round < 12; ++round)
    {
        testenv::LeBytes bytes = chunkDump();
        for (size_t i = 0; i < bytes.bytes().size(); ++i)
        {
            // Rounds divisible by three replace the whole image, the others about one byte in 64.
            // Odd rounds draw from bytes that occur in checksums, entries, separators and markers,
            // which provokes more false matches than plain noise.
            if (round % 3 == 0 || rng() % 64 == 0)
                bytes.bytes()[i] = static_cast<uint8_t>(round % 2 ? "*\xAA\xBBNKV"[rng() % 6] : rng());
        }
        // The image is 131072 bytes, so removing up to 69999 can leave less than one sector.
        bytes.resize(bytes.bytes().size() - rng() % 70000); // often a cut sector
        const std::string path = writeDump(bytes);
        CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
        CMtkChunkParser parser(&file);
        CMtkLogRecordList records;
        // The record count of noise is not predictable, so it is enough that parsing returns and
        // the count is not negative.
        EXPECT_GE(parser.parseDump(records), 0);
    }
    CFile closed;
    CMtkChunkParser parser(&closed);
    CLogPointList points(false);
    EXPECT_EQ(parser.parseDump(points), 0);
}
} // namespace
