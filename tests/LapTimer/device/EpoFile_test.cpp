// The EPO library for images in memory and copies of whole days, checked against the stream
// functions the upload uses.
#include "EpoFile.h"
#include "EpoImage.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using epotest::epoImage;

// Owns an anonymous temporary file for the length of a scope: the bytes are written and the stream
// rewound, so the code under test starts reading at offset 0. Without an argument it is an empty
// stream, which the copy test uses as its target.
struct TmpStream
{
    FILE* f = std::tmpfile();
    explicit TmpStream(const std::vector<uint8_t>& bytes = {})
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~TmpStream() { std::fclose(f); }
    std::vector<uint8_t> bytes() const
    {
        // epoFileSize leaves the stream at its start, so after a copy has moved the position to
        // the end, fread still gets the whole file.
        std::vector<uint8_t> out(static_cast<size_t>(epoFileSize(f)));
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        return out;
    }
};

// The buffer starts zeroed, so a byte that build leaves unwritten shows up as zero in a
// comparison.
std::vector<uint8_t> packetOf(const std::function<void(uint8_t*)>& build)
{
    std::vector<uint8_t> p(kEpoPacketSize);
    build(p.data());
    return p;
}
} // namespace

// A record is 60 bytes, a set 32 records (1920 bytes) and a day four sets (7680 bytes). Packets
// carry three records and round up: 7680 bytes are 128 records, hence 43 packets. One record more,
// 7740 bytes, still fits packet 43 but begins a second day. A valid size is a non-zero multiple of
// 60 up to 35 days, so 268860 is refused though its counts are still worked out.
TEST(EpoLibrary, SizesSetsAndDaysBegun)
{
    struct
    {
        long bytes;
        bool valid;
        int packets;
        int daysBegun;
        int sets;
    } cases[] = {
        {7680, true, 43, 1, 4},   {7740, true, 43, 2, 4},         {1920, true, 11, 1, 1},
        {268800, true, 1494, 35, 140}, {268860, false, 1494, 36, 140}, {100, false, 1, 1, 0},
        {0, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(epoIsValidSize(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(epoPacketCountForSize(c.bytes), c.packets) << c.bytes;
        EXPECT_EQ(epoDayCountRoundedUpForSize(c.bytes), c.daysBegun) << c.bytes;
        // The stream forms agree with the size forms and leave the stream at its start.
        TmpStream s(std::vector<uint8_t>(static_cast<size_t>(c.bytes), 1));
        EXPECT_EQ(epoIsValidFile(s.f), c.valid) << c.bytes;
        EXPECT_EQ(epoDayCountRoundedUp(s.f), c.daysBegun) << c.bytes;
        EXPECT_EQ(epoSetCount(s.f), c.sets) << c.bytes;
        EXPECT_EQ(std::ftell(s.f), 0) << c.bytes;
    }
    // A null stream counts as empty.
    EXPECT_EQ(epoSetCount(nullptr), 0);
    EXPECT_EQ(epoDayCountRoundedUp(nullptr), 0);
    EXPECT_EQ(epoConstant110(), 110);
}

TEST(EpoLibrary, PacketsFromAnImageAreTheUploadsPackets)
{
    const std::vector<uint8_t> day = epoImage(128);
    TmpStream s(day);
    for (int n = 0; n < 43; ++n)
    {
        uint8_t fromFile[kEpoPacketSize];
        ASSERT_TRUE(epoReadPacket(n, s.f, fromFile)) << n;
        // ASSERT_TRUE inside the lambda leaves only the lambda. The loop goes on, and the
        // comparison below then sees the zeroed buffer.
        const auto fromImage = packetOf([&](uint8_t* p) { ASSERT_TRUE(epoPacketFromImage(n, day.data(), 7680, p)); });
        EXPECT_EQ(fromImage, std::vector<uint8_t>(fromFile, fromFile + kEpoPacketSize)) << n;
    }
    uint8_t p[kEpoPacketSize];
    // Valid packet numbers for 128 records run from 0 to 42.
    EXPECT_FALSE(epoPacketFromImage(43, day.data(), 7680, p));
    EXPECT_FALSE(epoPacketFromImage(-1, day.data(), 7680, p));
    EXPECT_FALSE(epoPacketFromImage(0, nullptr, 7680, p));
    // 100 bytes: one whole record and a packet for it, the rest zeros; 30 bytes: a packet counted
    // but no record left for it.
    ASSERT_TRUE(epoPacketFromImage(0, day.data(), 100, p));
    // The records occupy bytes 8 to 187 of a packet, three times 60.
    EXPECT_EQ(std::vector<uint8_t>(p + 8, p + 68), std::vector<uint8_t>(day.begin(), day.begin() + 60));
    EXPECT_EQ(std::vector<uint8_t>(p + 68, p + 188), std::vector<uint8_t>(120, 0));
    EXPECT_EQ(epoPacketCountForSize(30), 1);
    EXPECT_FALSE(epoPacketFromImage(0, day.data(), 30, p));
}

// The end packet has the layout of a data packet, with length 0xBF (191) and sequence 0xFFFF but
// no records. Its checksum is the XOR of bytes 2 to 187: 0xBF ^ 0xD2 ^ 0x02 = 0x6F, as the two
// 0xFF bytes cancel out.
TEST(EpoLibrary, EndPacket)
{
    const auto end = packetOf([](uint8_t* p) { epoBuildEndPacket(p); });
    EXPECT_EQ(std::vector<uint8_t>(end.begin(), end.begin() + 8),
              (std::vector<uint8_t>{0x04, 0x24, 0xBF, 0x00, 0xD2, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(end.begin() + 8, end.begin() + 188), std::vector<uint8_t>(180, 0));
    EXPECT_EQ(std::vector<uint8_t>(end.begin() + 188, end.end()), (std::vector<uint8_t>{0x6F, 0x0D, 0x0A}));
}

TEST(EpoLibrary, WholeDaysAreCopiedOrNothingIsClaimed)
{
    // Two days and one record more.
    const std::vector<uint8_t> source = epoImage(257);
    const std::vector<uint8_t> twoDays(source.begin(), source.begin() + 2 * kEpoDayBytes);
    {
        TmpStream from(source), to;
        ASSERT_TRUE(epoCopyDays(from.f, to.f, 2));
        EXPECT_EQ(to.bytes(), twoDays);
    }
    {
        // From the source's start, whatever its position.
        TmpStream from(source), to;
        // Offset 600 is record 10; a copy that began there would differ from the source's first
        // day.
        std::fseek(from.f, 600, SEEK_SET);
        ASSERT_TRUE(epoCopyDays(from.f, to.f, 1));
        EXPECT_EQ(to.bytes(), std::vector<uint8_t>(source.begin(), source.begin() + kEpoDayBytes));
    }
    {
        TmpStream from(source), to;
        EXPECT_FALSE(epoCopyDays(from.f, to.f, 3));
        EXPECT_FALSE(epoCopyDays(nullptr, to.f, 1));
    }
    {
        // A target that cannot be written.
        const std::string path = testenv::makeTempDir("epo") + "/target.epo";
        // The file must exist before it can be opened for reading, and a stream opened with "rb"
        // refuses every write.
        std::fclose(std::fopen(path.c_str(), "wb"));
        TmpStream from(source);
        FILE* readOnly = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(readOnly);
        EXPECT_FALSE(epoCopyDays(from.f, readOnly, 1));
        std::fclose(readOnly);
    }

    // The 0xEE filling differs from what a full copy leaves, so a stretch the copy missed would
    // show.
    std::vector<uint8_t> target(2 * kEpoDayBytes, 0xEE);
    ASSERT_TRUE(epoCopyDaysInMemory(source.data(), static_cast<long>(source.size()), target.data(),
                                    static_cast<long>(target.size()), 2));
    EXPECT_EQ(target, twoDays);
    EXPECT_FALSE(epoCopyDaysInMemory(source.data(), static_cast<long>(source.size()), target.data(),
                                     static_cast<long>(target.size()), 3));
    // The source is one record short of a day, while the target has room for two.
    EXPECT_FALSE(epoCopyDaysInMemory(source.data(), kEpoDayBytes - 60, target.data(),
                                     static_cast<long>(target.size()), 1));
}

TEST(EpoLibrary, RecordWordsFromLittleEndianHalves)
{
    const std::vector<uint8_t> record = epoImage(1);
    uint16_t halves[2 * kEpoRecordWords];
    // Each half is put together from its two bytes by shifting, so the input is the same whatever
    // the host's byte order.
    for (int i = 0; i < 2 * kEpoRecordWords; ++i)
        halves[i] = static_cast<uint16_t>(record[2 * i] | record[2 * i + 1] << 8);
    uint32_t words[kEpoRecordWords];
    epoLoadRecord(halves, words);
    // The first word holds the GPS hour 420000 (0x0668A0) in its low three bytes.
    EXPECT_EQ(words[0], 0x030668A0u);
    for (int i = 0; i < kEpoRecordWords; ++i)
    {
        // The top byte is widened before the shift, because a value of 0x80 or more shifted by 24
        // would not fit an int.
        const uint32_t le = record[4 * i] | record[4 * i + 1] << 8 | record[4 * i + 2] << 16 |
                            static_cast<uint32_t>(record[4 * i + 3]) << 24;
        EXPECT_EQ(words[i], le) << i;
    }
    // Storing must undo loading: all 30 halves come back unchanged.
    uint16_t back[2 * kEpoRecordWords] = {};
    epoStoreRecord(words, back);
    EXPECT_EQ(std::vector<uint16_t>(back, back + 30), std::vector<uint16_t>(halves, halves + 30));
}
