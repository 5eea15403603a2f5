/*
 * Builds track files in memory and checks how CDevTrackFile splits them. After the header come a
 * first block, a second block and then one block per group, each made of a head record and as many
 * records as the beacon count says. header and appendBlock write that layout, with tags that show
 * which block and record a byte came from. The tests then set counts that do not fit the file, cut
 * the file short, try names that could lead out of the folder, and reload the same object to see
 * that old contents go.
 */
#include "DevTrackFile.h"

#include "support/DeviceFileTest.h"
#include "support/LeBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using testenv::LeBytes;

namespace
{
constexpr size_t kRec = CDevTrackFile::kRecordSize;

class DevTrackFileTest : public testenv::DeviceFileTest
{
protected:
    DevTrackFileTest() : DeviceFileTest("circuit", "CIR0001.DAT") {}
};

// The name field runs from 1072 to 1135, 64 bytes, with the width right after it at 1136. The
// counts are written as given, so a test may announce more than it appends.
LeBytes header(int32_t groups, int32_t beacons, const std::string& name, int32_t width)
{
    LeBytes b(CDevTrackFile::kHeaderSize);
    b.put<int32_t>(1056, groups).put<int32_t>(1064, beacons).putText(1072, name).put<int32_t>(1136, width);
    return b;
}

// Appends `records` 36-byte records after a head record, each tagged with `tag` and its index.
void appendBlock(LeBytes& b, uint8_t tag, int records)
{
    // The old size is taken before the resize because the new block starts there. Calls therefore
    // have to be made in file order.
    const size_t at = b.bytes().size();
    b.resize(at + kRec * (1 + records));
    b.put<uint8_t>(at, tag);
    // The first byte of each record holds the tag and its last byte the index counted from 1, so a
    // block of three records ends in 3.
    for (int i = 0; i < records; ++i)
        b.put<uint8_t>(at + kRec * (1 + i), tag)
            .put<uint8_t>(at + kRec * (2 + i) - 1, static_cast<uint8_t>(i + 1));
}

TEST_F(DevTrackFileTest, ReadsHeaderAndEveryBlockInFileOrder)
{
    LeBytes b = header(2, 3, "TRK0007", 25);
    appendBlock(b, 0xA1, 3);
    appendBlock(b, 0xA2, 3);
    appendBlock(b, 0xB1, 3);
    appendBlock(b, 0xB2, 3);

    CDevTrackFile file;
    ASSERT_TRUE(file.load(write(b)));
    EXPECT_EQ(file.getCount(), 3);
    EXPECT_STREQ(file.getHeaderData(), "TRK0007");
    EXPECT_EQ(file.getHeaderValue1136(), 25);

    // Listed in the order the blocks were appended, so a loader that swapped two of them or lost
    // its place would show a wrong tag.
    const DevTrackBlock_S* blocks[] = {&file.getFirstBlock(), &file.getSecondBlock(), &file.getGroups().at(0),
                                       &file.getGroups().at(1)};
    const uint8_t tags[] = {0xA1, 0xA2, 0xB1, 0xB2};
    ASSERT_EQ(file.getGroups().size(), 2u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(blocks[k]->head[0], tags[k]) << k;
        ASSERT_EQ(blocks[k]->records.size(), 3 * kRec) << k;
        EXPECT_EQ(blocks[k]->records[0], tags[k]) << k;
        EXPECT_EQ(blocks[k]->records[3 * kRec - 1], 3) << k;
    }
}

TEST_F(DevTrackFileTest, CountsOutsideTheirBoundsReadTheHeaderOnly)
{
    struct Case
    {
        const char* what;
        int32_t groups;
        int32_t beacons;
        size_t firstRecords;
        size_t secondRecords;
        size_t groupsKept;
    };
    // The three blocks appended below hold 12 records in all. With a count one below the limit,
    // the first block takes its head and the 11 records left, and nothing remains for the second.
    // With a count of 3, each block takes 4 records, so only one group fits however many are
    // announced. A beacon count of zero, below zero or at the limit stops the reading after the
    // header.
    const Case cases[] = {
        {"no beacons", 5, 0, 0, 0, 0},
        {"negative beacons", 1, -3, 0, 0, 0},
        {"beacons at the limit", 1, CDevTrackFile::kBeaconCountLimit, 0, 0, 0},
        {"beacons far beyond the file", 1, CDevTrackFile::kBeaconCountLimit - 1, 11, 0,
         0}, // the rest of the file
        {"huge group count", INT32_MAX, 3, 3, 3, 1},
        {"negative group count", -1, 3, 3, 3, 0},
        {"group count above the groups present", 4, 3, 3, 3, 1},
    };
    for (const auto& c : cases)
    {
        LeBytes b = header(c.groups, c.beacons, "BCN_SHARED", 40);
        appendBlock(b, 1, 3);
        appendBlock(b, 2, 3);
        appendBlock(b, 3, 3);
        CDevTrackFile file;
        ASSERT_TRUE(file.load(write(b))) << c.what;
        // The count is reported as stored even when it was refused for reading, for example -3.
        EXPECT_EQ(file.getCount(), c.beacons) << c.what;
        EXPECT_STREQ(file.getHeaderData(), "BCN_SHARED") << c.what;
        EXPECT_EQ(file.getHeaderValue1136(), 40) << c.what;
        EXPECT_EQ(file.getFirstBlock().records.size(), c.firstRecords * kRec) << c.what;
        EXPECT_EQ(file.getSecondBlock().records.size(), c.secondRecords * kRec) << c.what;
        EXPECT_EQ(file.getGroups().size(), c.groupsKept) << c.what;
    }
}

TEST_F(DevTrackFileTest, TruncatedFileKeepsWhatItHas)
{
    LeBytes b = header(1, 2, "TRK1", 30);
    appendBlock(b, 1, 2);
    appendBlock(b, 2, 2);
    b.resize(b.bytes().size() - kRec / 2); // the second block's last record cut in half

    CDevTrackFile file;
    ASSERT_TRUE(file.load(write(b)));
    EXPECT_EQ(file.getFirstBlock().records.size(), 2 * kRec);
    ASSERT_EQ(file.getSecondBlock().records.size(), 2 * kRec);
    EXPECT_EQ(file.getSecondBlock().records[kRec], 2);
    // This byte held the index 2 before the cut. The record's first half survives, so its tag is
    // still there.
    EXPECT_EQ(file.getSecondBlock().records[2 * kRec - 1], 0); // the missing half is zero
    EXPECT_TRUE(file.getGroups().empty());

    // Shorter than the header: values beyond the end are zero.
    LeBytes shortFile = header(1, 2, "TRK1", 30);
    // 1100 falls inside the name field, after "TRK1" but before the width at 1136, so the name
    // survives and the width reads as 0. The blocks of the previous load must be gone too.
    shortFile.resize(1100);
    ASSERT_TRUE(file.load(write(shortFile)));
    EXPECT_EQ(file.getCount(), 2);
    EXPECT_STREQ(file.getHeaderData(), "TRK1");
    EXPECT_EQ(file.getHeaderValue1136(), 0);
    EXPECT_TRUE(file.getFirstBlock().records.empty());
}

TEST_F(DevTrackFileTest, BeaconFileNameIsBoundedAndStaysInItsFolder)
{
    struct Case
    {
        std::string field;
        const char* name;
    };
    // A null name means that the field is expected back unchanged. Names with a slash, a backslash
    // or just ".." come back empty, while a single dot inside a name is allowed.
    const Case cases[] = {
        {std::string(64, 'T'), nullptr}, // fills the field with no terminator
        {"TRK_A.B", "TRK_A.B"},
        {"../../../etc/passwd", ""},
        {"TRK/../x", ""},
        {"BCN\\SHARED", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        CDevTrackFile file;
        // The width bytes follow the name field directly and are the letters 'AAAA', so a read
        // past the 64 T's would make the name longer.
        ASSERT_TRUE(file.load(write(header(0, 0, c.field, 0x41414141))));
        const std::string expected = c.name ? c.name : c.field;
        EXPECT_EQ(file.getHeaderData(), expected) << c.field;
        EXPECT_EQ(file.getHeaderValue1136(), 0x41414141);
    }
}

TEST_F(DevTrackFileTest, MissingFileLeavesItEmpty)
{
    // Loaded first so that the failed load has a count, a name and a block to clear.
    LeBytes b = header(0, 1, "TRK2", 30);
    appendBlock(b, 1, 1);
    CDevTrackFile file;
    ASSERT_TRUE(file.load(write(b)));
    EXPECT_FALSE(file.load(pathOf("none.DAT")));
    EXPECT_EQ(file.getCount(), 0);
    EXPECT_STREQ(file.getHeaderData(), "");
    EXPECT_TRUE(file.getFirstBlock().records.empty());
}
} // namespace
