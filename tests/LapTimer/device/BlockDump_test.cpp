// The block-reading logger's dump layout, parsed into points. Built once more under
// AddressSanitizer (test_block_asan): offsets come from the device.
#include "BlockDump.h"
#include "LapTimer/device/BlockFixture.h"
#include "LogPointList.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace blockfixture;

namespace
{
int parse(const std::vector<uint8_t>& b, CLogPointList& list)
{
    return parseBlock(b.data(), list);
}
} // namespace

TEST(BlockDump, RecordFieldsAndPositions)
{
    CLogPointList list(false);
    BlockRec south = kMunich;
    south.ns = 'S';
    south.ew = 'W';
    south.date = "311299";
    south.time = "235959";
    // Only every 36 bytes: the record read from the second start overlaps the first's tail,
    // so each record here is written on its own block.
    ASSERT_EQ(parse(block({kMunich}), list), 1);
    ASSERT_EQ(parse(block({south}), list), 1);
    const LogPoint_S& a = list.at(0);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.time, 1741944615); // 2025-03-14 09:30:15 UTC
    EXPECT_NEAR(a.lat, 48.07038, 1e-9);
    EXPECT_NEAR(a.lon, 11.31, 1e-9);
    EXPECT_FLOAT_EQ(a.height, 520.5f);
    EXPECT_FLOAT_EQ(a.speed, 42.0f);
    EXPECT_EQ(a.flag, 0);
    const LogPoint_S& b = list.at(1);
    EXPECT_EQ(b.time, 4102444799); // 2099-12-31 23:59:59 UTC: the two-digit year counts from 2000
    EXPECT_NEAR(b.lat, -48.07038, 1e-9);
    EXPECT_NEAR(b.lon, -11.31, 1e-9);
}

TEST(BlockDump, OnlyDatesAndTimesThatNameAMomentGiveATime)
{
    struct
    {
        const char* date;
        const char* time;
        int64_t expected; // 0: no time
    } cases[] = {
        {"290224", "120000", 1709208000}, // 2024 is a leap year
        {"290225", "120000", 0},          // 2025 is not
        {"300224", "120000", 0},
        {"310424", "120000", 0},
        {"300424", "235959", 1714521599},
        {"290200", "000000", 951782400}, // 2000: a leap year although a hundredth
        {"010124", "-000001", 0},
        {"010124", "240000", 0},
        {"010124", "126000", 0},
        {"000124", "120000", 0},
        {"011324", "120000", 0},
    };
    for (const auto& c : cases)
    {
        BlockRec rec = kMunich;
        rec.date = c.date;
        rec.time = c.time;
        CLogPointList list(false);
        ASSERT_EQ(parse(block({rec}), list), 1) << c.date << " " << c.time;
        EXPECT_EQ(list.at(0).time, c.expected) << c.date << " " << c.time;
        EXPECT_EQ(list.at(0).valid, 1) << "the position still counts";
    }
}

TEST(BlockDump, EndsMarkersAndHostileOffsets)
{
    // Records overlap when read at a 36-byte step; the markers and ends are 4 bytes, so a
    // block of marker, record, record is laid out by hand at 36-byte starts.
    auto at36 = [](const std::vector<std::vector<uint8_t>>& heads) {
        std::vector<uint8_t> b(kBlockDumpBlockSize, 0xFF);
        for (size_t i = 0; i < heads.size(); ++i)
            std::copy(heads[i].begin(), heads[i].end(), b.begin() + 4 + 36 * static_cast<long>(i));
        b[0] = 4;
        b[1] = 0;
        const uint16_t end = static_cast<uint16_t>(4 + 36 * heads.size());
        b[2] = end & 0xFF;
        b[3] = end >> 8;
        return b;
    };
    const std::vector<uint8_t> rec = [] {
        std::vector<uint8_t> b(kBlockDumpBlockSize, 0);
        putRecord(b, 0, kMunich);
        return std::vector<uint8_t>(b.begin(), b.begin() + 36);
    }();
    const std::vector<uint8_t> marker(4, 0xAA), end(4, 0xFF);

    CLogPointList list(false);
    EXPECT_EQ(parse(at36({marker, rec, rec}), list), 2);
    EXPECT_EQ(list.at(0).flag, 1);
    EXPECT_EQ(list.at(1).flag, 0);
    EXPECT_EQ(parse(at36({end, rec}), list), 0);
    EXPECT_EQ(parse(at36({rec, end, rec}), list), 1);

    std::vector<uint8_t> none = block({kMunich});
    none[0] = none[1] = 0xFF;
    EXPECT_EQ(parse(none, list), 0);

    // Offsets from the device never make a read leave the block.
    struct
    {
        uint16_t first, end;
    } hostile[] = {{65530, 65535}, {65500, 0xFFFE}, {65490, 65535}, {0, 0xFFFF}};
    for (const auto& h : hostile)
    {
        std::vector<uint8_t> b(kBlockDumpBlockSize, '1');
        b[0] = h.first & 0xFF;
        b[1] = h.first >> 8;
        b[2] = h.end & 0xFF;
        b[3] = h.end >> 8;
        CLogPointList l(false);
        parse(b, l);
        for (int i = 0; i < l.getCount(); ++i)
            EXPECT_TRUE(l.at(i).valid == 1);
    }
}

TEST(BlockDump, DumpOfWholeBlocksOnly)
{
    const std::string dir = testenv::makeTempDir("blk");
    const std::vector<uint8_t> one = block({kMunich});
    struct
    {
        const char* what;
        std::string bytes;
        int points;
    } cases[] = {
        {"empty", "", 0},
        {"one block", std::string(one.begin(), one.end()), 1},
        {"two blocks", std::string(one.begin(), one.end()) + std::string(one.begin(), one.end()), 2},
        {"a block and a byte", std::string(one.begin(), one.end()) + "x", 0},
    };
    for (const auto& c : cases)
    {
        const std::string path = dir + "/d.bin";
        testenv::writeFile(path, c.bytes);
        CFile f(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
        CLogPointList list(false);
        EXPECT_EQ(parseBlockDump(f, list), c.points) << c.what;
        EXPECT_EQ(list.getCount(), c.points) << c.what;
    }
}
