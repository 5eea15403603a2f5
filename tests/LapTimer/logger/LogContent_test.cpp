/*
 * Checks the table of log fields that the flash log parsers depend on: which mask bit stands for
 * which LogContent_S member, and how many bytes the field takes in the standard and the compact
 * form. kFields is the expected table, and each row is run through fromMask, toMask and the size
 * functions. Sizes of combined masks are checked next, with and without room for a full satellite
 * block, and then the presets.
 */
#include "LogContent.h"

#include <gtest/gtest.h>

namespace
{
// One expected row. The member pointer lets a single loop check that each bit sets its own member
// and no other.
struct FieldRow
{
    int bit;
    int mask;
    int LogContent_S::*flag;
    int standard;
    int compact;
};

// Bit, mask value, field, standard and compact sizes of every log content field.
const FieldRow kFields[] = {
    {0, 0x00001, &LogContent_S::utc, 4, 4},     {1, 0x00002, &LogContent_S::valid, 2, 2},
    {2, 0x00004, &LogContent_S::lat, 8, 4},     {3, 0x00008, &LogContent_S::lon, 8, 4},
    {4, 0x00010, &LogContent_S::height, 4, 3},  {5, 0x00020, &LogContent_S::speed, 4, 4},
    {6, 0x00040, &LogContent_S::heading, 4, 4}, {7, 0x00080, &LogContent_S::dsta, 2, 2},
    {8, 0x00100, &LogContent_S::dage, 4, 4},    {9, 0x00200, &LogContent_S::pdop, 2, 2},
    {10, 0x00400, &LogContent_S::hdop, 2, 2},   {11, 0x00800, &LogContent_S::vdop, 2, 2},
    {12, 0x01000, &LogContent_S::nsat, 2, 2},   {13, 0x02000, &LogContent_S::sid, 4, 4},
    {14, 0x04000, &LogContent_S::ele, 2, 2},    {15, 0x08000, &LogContent_S::azi, 2, 2},
    {16, 0x10000, &LogContent_S::snr, 2, 2},    {17, 0x20000, &LogContent_S::rcr, 2, 2},
    {18, 0x40000, &LogContent_S::ms, 2, 2},     {19, 0x80000, &LogContent_S::dist, 8, 8},
};

TEST(LogContentTest, FieldTable)
{
    for (const auto& row : kFields)
    {
        // Guards the table itself against a mistyped mask.
        EXPECT_EQ(row.mask, 1 << row.bit);
        EXPECT_EQ(g_mtkFieldSize[row.bit], row.standard) << row.bit;
        EXPECT_EQ(g_mtkFieldSizeCompact[row.bit], row.compact) << row.bit;

        LogContent_S content;
        content.fromMask(row.mask);
        EXPECT_EQ(content.*row.flag, 1) << row.bit;
        EXPECT_EQ(content.countFields(), 1) << row.bit;
        EXPECT_EQ(content.toMask(), row.mask) << row.bit;

        // The per-satellite fields count only in the bound with a satellite block.
        const bool perSatellite = row.bit >= 14 && row.bit <= 16;
        EXPECT_EQ(mtkRecordSize(row.mask, false), perSatellite ? 0 : row.standard) << row.bit;
        EXPECT_EQ(mtkRecordSize(row.mask, true), perSatellite ? 0 : row.compact) << row.bit;
    }
    // These bits have no field, so their size has to be 0 for a mask of -1 to add up correctly.
    for (int bit = 20; bit < 32; ++bit)
    {
        EXPECT_EQ(g_mtkFieldSize[bit], 0);
        EXPECT_EQ(g_mtkFieldSizeCompact[bit], 0);
    }

    // The basic preset adds up to 4+2+8+8+4+4+2 = 32 bytes, or 23 with the compact 4, 4 and 3 for
    // lat, lon and height. The plain size counts sid once, 4 bytes. The maximum adds 31 more
    // satellite entries: with ele, azi and snr an entry has 10 bytes, so 4 + 310 = 314; with azi
    // alone it has 6, so 4 + 186 = 190. Without sid the other three add nothing.
    struct SizeCase
    {
        int mask;
        int size, compactSize, maxSize, compactMaxSize;
    } sizes[] = {
        {0, 0, 0, 0, 0},
        {0x1C000, 0, 0, 0, 0},     // ele, azi, snr without sid
        {0x2003F, 32, 23, 32, 23}, // basic preset
        {0x2000, 4, 4, 128, 128},  // sid only
        {0x1E000, 4, 4, 314, 314}, // sid with ele, azi, snr
        {0xA000, 4, 4, 190, 190},  // sid with azi
        {0x7FFFF, 56, 47, 56 + 310, 47 + 310},
        {-1, 64, 55, 64 + 310, 55 + 310}, // bits above 19 add nothing
    };
    for (const auto& s : sizes)
    {
        EXPECT_EQ(mtkRecordSize(s.mask, false), s.size) << std::hex << s.mask;
        EXPECT_EQ(mtkRecordSize(s.mask, true), s.compactSize) << std::hex << s.mask;
        EXPECT_EQ(mtkRecordMaxSize(s.mask, false), s.maxSize) << std::hex << s.mask;
        EXPECT_EQ(mtkRecordMaxSize(s.mask, true), s.compactMaxSize) << std::hex << s.mask;
    }
}

TEST(LogContentTest, PresetsAndMasks)
{
    EXPECT_EQ(LogContent_S(LogContent_S::PRESET_BASIC).toMask(), 0x2003F);
    EXPECT_EQ(LogContent_S(LogContent_S::PRESET_ALL_BUT_DIST).toMask(), 0x7FFFF);
    // An unknown preset number sets no field.
    EXPECT_EQ(LogContent_S(7).toMask(), 0);

    LogContent_S content(LogContent_S::PRESET_ALL_BUT_DIST);
    // The object starts with 19 fields set; any left over would push the count above the 7 of the
    // basic preset.
    content.setPreset(LogContent_S::PRESET_BASIC); // clears first
    EXPECT_EQ(content.countFields(), 7);

    content.fromMask(-1); // all 32 bits
    EXPECT_EQ(content.countFields(), 20);
    EXPECT_EQ(content.toMask(), 0xFFFFF);

    // Only the value 1 counts as set.
    content.fromMask(0);
    // The member keeps the 2 it was given, but neither the mask nor the count includes it.
    content.setSpeed(2);
    content.setUtc(1);
    EXPECT_EQ(content.getSpeed(), 2);
    EXPECT_EQ(content.toMask(), 0x1);
    EXPECT_EQ(content.countFields(), 1);
}
} // namespace
