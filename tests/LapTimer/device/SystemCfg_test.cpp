/*
 * Checks a 96-byte settings record through its typed setters and getters, its raw bytes and its
 * file form. Byte 4 is a check byte that brings the XOR over the written file to zero, and the
 * fields sit at fixed little-endian offsets, such as the time zone at 6 and the buzzer flag at 35.
 * The tests that touch files work in a new temporary folder and compare bytes, so an edit that
 * disturbs a neighbouring field shows up.
 */
#include "SystemCfg.h"

#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace
{
std::string readBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so callers check the size or the
    // whole content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CString wide(const std::string& path)
{
    // Widens byte by byte, which is right only for ASCII paths.
    return CString(std::wstring(path.begin(), path.end()));
}

uint8_t xorOf(const std::string& bytes)
{
    uint8_t x = 0;
    for (char c : bytes)
        x ^= uint8_t(c);
    return x;
}

// A record as a logger might hold it: every byte set, so a stray write shows.
testenv::LeBytes loggerRecord()
{
    testenv::LeBytes b(SystemCfg_S::kSize);
    for (size_t i = 0; i < SystemCfg_S::kSize; ++i)
        b.bytes()[i] = uint8_t(0x5A + 7 * i);
    // Fields read back later get known values over the fill; byte 4 keeps its fill, 0x5A + 7 * 4 =
    // 0x76.
    b.put<int16_t>(6, 8).put<uint32_t>(8, 1).put<uint32_t>(12, 1).put<uint32_t>(16, 1);
    b.bytes()[32] = 1;
    b.bytes()[34] = 0;
    b.bytes()[35] = 0;
    b.put<float>(40, 10.0f).put<uint32_t>(80, 600);
    return b;
}
} // namespace

TEST(SystemCfgTest, WriteMakesTheWholeFileXorToZeroAndKeepsUneditedBytes)
{
    const std::string dir = testenv::makeTempDir();
    const std::string path = dir + "/SYSTEM.CFG";

    SystemCfg_S zero;
    // The preset check byte must not count: if 0x77 were kept or went into the XOR, byte 4 of the
    // file would not be 0.
    zero.bytes[4] = 0x77;
    ASSERT_TRUE(writeSystemCfg(zero, wide(path)));
    EXPECT_EQ(readBytes(path), std::string(96, '\0')) << "an all-zero record has check byte 0";

    const testenv::LeBytes original = loggerRecord();
    original.writeTo(path);
    SystemCfg_S cfg;
    ASSERT_TRUE(readSystemCfg(wide(path), cfg));
    EXPECT_EQ(cfg.getTimeZone(), 8);
    EXPECT_FALSE(cfg.isBuzzerEnabled());
    cfg.setBuzzerEnabled(1);
    ASSERT_TRUE(writeSystemCfg(cfg, wide(path)));

    const std::string written = readBytes(path);
    ASSERT_EQ(written.size(), 96u);
    EXPECT_EQ(xorOf(written), 0);
    // The original check byte was arbitrary; compare against the record as it should be.
    std::string expected(original.bytes().begin(), original.bytes().end());
    expected[35] = 1;
    uint8_t check = 0;
    // Byte 4 is left out of the XOR. Storing the result there cancels the other 95 bytes, since x
    // ^ x is 0.
    for (size_t i = 0; i < 96; ++i)
        check ^= i == 4 ? 0 : uint8_t(expected[i]);
    expected[4] = char(check);
    EXPECT_EQ(written, expected);

    // Flipping only the buzzer byte again changes byte 35 and bit 0 of byte 4, nothing else.
    cfg.setBuzzerEnabled(0);
    ASSERT_TRUE(writeSystemCfg(cfg, wide(path)));
    const std::string again = readBytes(path);
    for (size_t i = 0; i < 96; ++i)
    {
        if (i == 4)
            EXPECT_EQ(uint8_t(again[i]) ^ uint8_t(written[i]), 1) << "check byte";
        else if (i == 35)
            EXPECT_EQ(again[i], 0);
        else
            EXPECT_EQ(again[i], written[i]) << "byte " << i;
    }
}

TEST(SystemCfgTest, SettersRefuseValuesOutOfRangeAndLeaveTheField)
{
    SystemCfg_S cfg;
    ASSERT_TRUE(cfg.setTimeZone(3));
    // Both values lie one step outside the accepted range, whose ends -12 and 14 are tried below.
    for (int zone : {15, -13})
        EXPECT_FALSE(cfg.setTimeZone(zone)) << zone;
    EXPECT_EQ(cfg.getTimeZone(), 3);
    for (int zone : {-12, 14})
    {
        EXPECT_TRUE(cfg.setTimeZone(zone));
        EXPECT_EQ(cfg.getTimeZone(), zone) << "signed 16-bit round trip";
    }

    ASSERT_TRUE(cfg.setSleepSeconds(600));
    // The accepted range is 10 to 9999, so these are its nearest neighbours; 600 must survive both
    // refusals.
    for (uint32_t s : {9u, 10000u})
        EXPECT_FALSE(cfg.setSleepSeconds(s)) << s;
    EXPECT_EQ(cfg.getSleepSeconds(), 600u);
    for (uint32_t s : {10u, 9999u})
        EXPECT_TRUE(cfg.setSleepSeconds(s)) << s;

    ASSERT_TRUE(cfg.setLogStartSpeed(12.5f));
    EXPECT_FALSE(cfg.setLogStartSpeed(-0.1f));
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    EXPECT_FALSE(cfg.setLogStartSpeed(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(cfg.getLogStartSpeed(), 12.5f);
    EXPECT_TRUE(cfg.setLogStartSpeed(0.0f));
    EXPECT_TRUE(cfg.setLogStartSpeed(5000.0f)) << "no upper bound in the record";
}

TEST(SystemCfgTest, FixedPointWordIsUnsignedTwoHundredFiftySixths)
{
    SystemCfg_S cfg;
    // 1.5 * 256 = 384 = 0x0180, stored low byte first as 0x80, 0x01.
    ASSERT_TRUE(cfg.setFixedPoint92(1.5f));
    EXPECT_EQ(cfg.bytes[92], 0x80);
    EXPECT_EQ(cfg.bytes[93], 0x01) << "384 little-endian";
    EXPECT_EQ(cfg.getFixedPoint92(), 1.5f);

    // Only the top bit of the word is set; read as a signed value it would come out as -8388608.
    cfg.bytes[95] = 0x80;
    cfg.bytes[92] = cfg.bytes[93] = cfg.bytes[94] = 0;
    EXPECT_FLOAT_EQ(cfg.getFixedPoint92(), 8388608.0f) << "2^31 / 256, never negative";
    EXPECT_FALSE(cfg.setFixedPoint92(std::numeric_limits<float>::quiet_NaN()));
}

TEST(SystemCfgTest, ShortFileIsZeroFilledAndMissingFilesAreReported)
{
    const std::string dir = testenv::makeTempDir();
    testenv::LeBytes(10).put<int16_t>(6, -5).writeTo(dir + "/short.cfg");
    SystemCfg_S cfg;
    // Non-zero filler proves that the read clears the bytes the 10-byte file does not supply.
    cfg.bytes.fill(0xEE);
    ASSERT_TRUE(readSystemCfg(wide(dir + "/short.cfg"), cfg));
    EXPECT_EQ(cfg.getTimeZone(), -5);
    for (size_t i = 10; i < 96; ++i)
        ASSERT_EQ(cfg.bytes[i], 0) << i;

    EXPECT_FALSE(readSystemCfg(wide(dir + "/none.cfg"), cfg));
    EXPECT_FALSE(writeSystemCfg(cfg, wide(dir + "/no/such/SYSTEM.CFG")));
}
