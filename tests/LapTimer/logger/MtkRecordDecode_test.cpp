#include "MtkRecordDecode.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

namespace
{
// The point decoder works from offsets laid out once per mask; the full-record decoder walks the
// fields one by one. On any layout, satellite count and cut they must agree on the length and
// on every field the point keeps.
TEST(MtkRecordDecodeTest, PointFromLayoutAgreesWithTheFieldWalk)
{
    std::mt19937 rng(4105);
    std::vector<uint8_t> bytes(1200);
    MtkLayout layout;
    MtkLogRecord_S record;
    LogPoint_S point;
    int decoded = 0;
    for (int round = 0; round < 20000; ++round)
    {
        uint32_t mask = rng() & 0xFFFFFu;
        if (round % 4 == 0)
            mask |= 1u << LOG_BIT_SID;
        if (round % 7 == 0)
            mask |= 0x80000000u | (rng() & 0x7FF00000u); // bits past the fields change nothing
        const mtkflash::SatCount rule = round % 2 ? mtkflash::SatCount::Byte : mtkflash::SatCount::Word32;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        layout.set(mask);
        if (mask & (1u << LOG_BIT_SID))
        {
            // A plausible count at the first sid field, now and then none or too many.
            const int count = static_cast<int>(rng() % 40);
            bytes[layout.head + 2] = static_cast<uint8_t>(round % 9 == 0 ? 255 : count);
            bytes[layout.head + 3] = 0;
        }
        const int avail = static_cast<int>(rng() % 2 ? bytes.size() : rng() % 160);

        const int fromLayout = decodeMtkPoint(bytes.data(), avail, layout, rule, point);
        const int fromWalk = decodeMtkRecord(bytes.data(), avail, mask, rule, record);
        ASSERT_EQ(fromLayout, fromWalk) << std::hex << mask << std::dec << " avail " << avail;
        if (fromLayout < 0)
            continue;
        ++decoded;
        SCOPED_TRACE(mask);
        ASSERT_EQ(point.time, record.utc);
        ASSERT_EQ(point.valid, (record.valid & 1u) ? 0 : record.valid);
        ASSERT_EQ(std::bit_cast<uint64_t>(point.lat), std::bit_cast<uint64_t>(record.lat));
        ASSERT_EQ(std::bit_cast<uint64_t>(point.lon), std::bit_cast<uint64_t>(record.lon));
        ASSERT_EQ(std::bit_cast<uint32_t>(point.height), std::bit_cast<uint32_t>(record.height));
        ASSERT_EQ(std::bit_cast<uint32_t>(point.speed), std::bit_cast<uint32_t>(record.speed));
        ASSERT_EQ(std::bit_cast<uint32_t>(point.heading), std::bit_cast<uint32_t>(record.heading));
        ASSERT_EQ(point.rcr, static_cast<float>(record.rcr));
        ASSERT_EQ(point.type, (record.rcr & 0x8u) ? LogPoint_S::TYPE_MARKED : LogPoint_S::TYPE_POINT);
        ASSERT_EQ(point.ms, static_cast<int16_t>(record.ms));

        // The mask-taking form lays the record out the same way.
        LogPoint_S again;
        ASSERT_EQ(decodeMtkPoint(bytes.data(), avail, mask, rule, again), fromLayout);
        ASSERT_EQ(again.time, point.time);
    }
    EXPECT_GT(decoded, 5000);
}
} // namespace
