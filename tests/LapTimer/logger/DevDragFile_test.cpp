/*
 * Builds small drag files in memory, loads them through CDevDragFile and checks what comes back.
 * The images hold a header with the record count at offset 8 and four values from offset 56, then
 * fixed-size records tagged in their first and last bytes. The announced count and the bytes
 * present are chosen separately, so the two can disagree. The fixture's write and pathOf turn an
 * image or a name into the path that load takes. One CDevDragFile may be loaded again, and nothing
 * of the earlier file may show through.
 */
#include "DevDragFile.h"

#include "support/DeviceFileTest.h"
#include "support/LeBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using testenv::LeBytes;

namespace
{
class DevDragFileTest : public testenv::DeviceFileTest
{
protected:
    DevDragFileTest() : DeviceFileTest("drag", "DRAG0001.DAT") {}
};

// Header announcing `count` records, followed by `present` bytes of records; every record
// starts with its number and ends with 0x5A.
LeBytes dragFile(int32_t count, size_t present)
{
    LeBytes b(CDevDragFile::kHeaderSize);
    b.put<int32_t>(8, count).put<int32_t>(56, 1).put<int32_t>(60, 0).put<int32_t>(64, 1320).put<int32_t>(68,
                                                                                                         1);
    b.resize(CDevDragFile::kHeaderSize + present);
    // The step runs while a record has at least one byte, so a cut record still gets its number.
    // With two and a half records present the loop runs for 1, 2 and 3.
    for (size_t at = 0; at < present; at += CDevDragFile::kRecordSize)
    {
        b.put<uint8_t>(CDevDragFile::kHeaderSize + at,
                       static_cast<uint8_t>(1 + at / CDevDragFile::kRecordSize));
        // Only a whole record gets the end tag; in a cut one that byte lies past the end of the
        // file and has to read as zero.
        if (at + CDevDragFile::kRecordSize <= present)
            b.put<uint8_t>(CDevDragFile::kHeaderSize + at + CDevDragFile::kRecordSize - 1, 0x5A);
    }
    return b;
}

TEST_F(DevDragFileTest, ReadsTheConditionAndKeepsTheRecords)
{
    CDevDragFile file;
    ASSERT_TRUE(file.load(write(dragFile(2, 2 * CDevDragFile::kRecordSize))));
    EXPECT_EQ(file.getHeaderValue56(), 1);
    EXPECT_EQ(file.getHeaderValue60(), 0);
    EXPECT_EQ(file.getHeaderValue64(), 1320);
    EXPECT_EQ(file.getHeaderValue68(), 1);
    ASSERT_EQ(file.getRecordCount(), 2);
    EXPECT_EQ(file.getRecord(0)[0], 1);
    EXPECT_EQ(file.getRecord(1)[0], 2);
    EXPECT_EQ(file.getRecord(1)[CDevDragFile::kRecordSize - 1], 0x5A);

    // Loads a second file into the same object: values such as 1320 and the two records must be
    // replaced, not kept.
    auto speedRange = dragFile(0, 0);
    speedRange.put<int32_t>(56, 0).put<int32_t>(60, -20).put<int32_t>(64, 200).put<int32_t>(68, 0);
    ASSERT_TRUE(file.load(write(speedRange)));
    EXPECT_EQ(file.getHeaderValue56(), 0);
    EXPECT_EQ(file.getHeaderValue60(), -20);
    EXPECT_EQ(file.getHeaderValue64(), 200);
    EXPECT_EQ(file.getRecordCount(), 0);
}

TEST_F(DevDragFileTest, CountsAreHeldToTheFile)
{
    struct Case
    {
        const char* what;
        int32_t count;
        size_t present;
        int kept;
    };
    // The count kept is the announced one, floored at zero and capped by the records at least
    // partly present: 3 announced with two and a half present gives 3, 5 announced with two
    // present gives 2.
    const size_t r = CDevDragFile::kRecordSize;
    const Case cases[] = {
        {"last record cut short", 3, 2 * r + r / 2, 3},
        {"fewer records than announced", 5, 2 * r, 2},
        {"huge count", INT32_MAX, 2 * r, 2},
        {"negative count", -1, 2 * r, 0},
        {"INT_MIN count", INT32_MIN, r, 0},
        {"more records than announced", 1, 3 * r, 1},
    };
    for (const auto& c : cases)
    {
        CDevDragFile file;
        ASSERT_TRUE(file.load(write(dragFile(c.count, c.present)))) << c.what;
        ASSERT_EQ(file.getRecordCount(), c.kept) << c.what;
        if (c.kept == 3)
        {
            EXPECT_EQ(file.getRecord(2)[0], 3) << c.what;
            EXPECT_EQ(file.getRecord(2)[r - 1], 0) << c.what; // the missing half is zero
        }
    }
}

TEST_F(DevDragFileTest, ShortAndMissingFilesLeaveItEmpty)
{
    CDevDragFile file;
    // 60 bytes end right after the value at 56, so the later header values are missing, and the 4
    // announced records have no bytes behind them.
    LeBytes shortHeader(60);
    shortHeader.put<int32_t>(8, 4).put<int32_t>(56, 1);
    ASSERT_TRUE(file.load(write(shortHeader)));
    EXPECT_EQ(file.getHeaderValue56(), 1);
    EXPECT_EQ(file.getHeaderValue64(), 0); // beyond the end: zero
    EXPECT_EQ(file.getRecordCount(), 0);

    // A good load comes first, so the zeros below prove that a failed load clears the old 1320 and
    // the old record.
    ASSERT_TRUE(file.load(write(dragFile(1, CDevDragFile::kRecordSize))));
    EXPECT_FALSE(file.load(pathOf("none.DAT")));
    EXPECT_EQ(file.getHeaderValue64(), 0);
    EXPECT_EQ(file.getRecordCount(), 0);
    EXPECT_FALSE(file.load(pathOf(""))); // a folder
}
} // namespace
