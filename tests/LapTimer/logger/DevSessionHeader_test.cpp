/*
 * Writes header images for drag, circuit and data log sessions to a temporary folder and reads
 * each one back through CDevSessionHeader. The object takes a kind and a path when it is built,
 * and the kind decides which offsets are read and which getters have something to say. Getters of
 * another kind give neutral answers: -1 for slots, 0 for plain values and nullptr for blocks. The
 * later tests cover names that fill their fields, files that are missing, short or too long, and a
 * kind that is not known.
 */
#include "DevSessionHeader.h"

#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testenv::LeBytes;

namespace
{
class DevSessionHeaderTest : public testing::Test
{
protected:
    std::string m_dir = testenv::makeTempDir("dat");

    // The path is widened one char at a time, which is right only for ASCII paths. Each call
    // returns the path that the header constructor takes.
    std::wstring write(const std::string& name, const LeBytes& bytes)
    {
        const std::string path = m_dir + "/" + name;
        bytes.writeTo(path);
        return std::wstring(path.begin(), path.end());
    }
};

// A zero in bytes 50 to 53 marks the slot as in use. Each slot has a start and an end, 8 bytes per
// slot from offset 56: slot 2 has 30 at offset 72 and -300 at offset 76. Slot 3 ends at byte 88,
// the size of the image.
LeBytes dragHeader(uint8_t off0, uint8_t off1, uint8_t off2, uint8_t off3)
{
    LeBytes b(88);
    b.put<int8_t>(19, 3).put<int8_t>(20, 1).put<uint8_t>(21, 25);
    b.put<uint8_t>(50, off0).put<uint8_t>(51, off1).put<uint8_t>(52, off2).put<uint8_t>(53, off3);
    for (int slot = 0; slot < 4; ++slot)
        b.put<int32_t>(56 + slot * 8, 10 * (slot + 1)).put<int32_t>(60 + slot * 8, -100 * (slot + 1));
    return b;
}

// The offsets set the longest names: the source has 11 bytes, 1024 to 1034, before the open track
// byte at 1035, and the beacon name has 64, 1096 to 1159, before the value at 1160.
LeBytes circuitHeader(const std::string& source, uint8_t openTrack, const std::string& beaconName)
{
    LeBytes b(1164);
    b.put<float>(136, 45.25f).put<float>(140, -7.5f).put<float>(144, 270.0f).put<uint8_t>(148, 0xAB);
    b.putText(1024, source);
    b.put<uint8_t>(1035, openTrack).put<int16_t>(1036, 45).put<uint8_t>(1038, 0x5A);
    b.put<int32_t>(1064, 7).put<uint8_t>(1092, 10);
    b.putText(1096, beaconName);
    b.put<int32_t>(1160, 25);
    return b;
}

TEST_F(DevSessionHeaderTest, KindOfRaceType)
{
    // Indexed by race type: 4 gives kind 0, 5 gives kind 2, and the other six give kind 1.
    const int kinds[] = {1, 1, 1, 1, 0, 2, 1, 1};
    for (int race = 0; race < 8; ++race)
        EXPECT_EQ(CDevSessionHeader::kindOfRaceType(race), kinds[race]) << race;
}

TEST_F(DevSessionHeaderTest, DragHeaderSlots)
{
    CDevSessionHeader h(CDevSessionHeader::KIND_DRAG, write("drag.DAT", dragHeader(0, 1, 0, 1)));
    EXPECT_EQ(h.getDragValueA(), 3);
    EXPECT_EQ(h.getDragValueB(), 1);
    EXPECT_EQ(h.getLogRateByte(), 25);
    EXPECT_EQ(h.countUsedSlots(), 2);
    // The -9 filler shows which entries getUsedSlots writes. Slots 0 and 2 are in use, so it fills
    // two entries in ascending order and leaves the third alone.
    int used[4] = {-9, -9, -9, -9};
    h.getUsedSlots(used);
    EXPECT_EQ(used[0], 0);
    EXPECT_EQ(used[1], 2);
    EXPECT_EQ(used[2], -9);
    // A null array is accepted; the call only has to return.
    h.getUsedSlots(nullptr);
    EXPECT_EQ(h.getSlot0Start(), 10);
    EXPECT_EQ(h.getSlot0End(), -100);
    EXPECT_EQ(h.getSlot0EndCopy(), -100);
    EXPECT_EQ(h.getSlotStart(1), -1); // switched off
    EXPECT_EQ(h.getSlotStart(2), 30);
    EXPECT_EQ(h.getSlotEnd(2), -300);
    // The indexed getters answer for slots 1 to 3 only. Slot 0 holds 10 but still gives -1 here;
    // its values come from getSlot0Start and getSlot0End.
    EXPECT_EQ(h.getSlotStart(0), -1);
    EXPECT_EQ(h.getSlotStart(4), -1);
    EXPECT_EQ(h.getSlotEnd(-1), -1);
    // Circuit getters answer as for another kind.
    EXPECT_EQ(h.getCircuitValueC(), 0);
    EXPECT_EQ(h.getTrackBlock(), nullptr);
    EXPECT_EQ(h.copyBeaconBlock(), nullptr);

    // A slotOff byte of 2 is not "in use" for the count, but its values are still given.
    CDevSessionHeader odd(CDevSessionHeader::KIND_DRAG, write("drag2.DAT", dragHeader(0, 2, 1, 0)));
    // Slots 0 and 3 have a zero byte, so two are counted. Slot 1 with byte 2 is left out of the
    // count yet still gives its start, 20, unlike the byte 1 above that gave -1.
    EXPECT_EQ(odd.countUsedSlots(), 2);
    EXPECT_EQ(odd.getSlotStart(1), 20);
    EXPECT_EQ(odd.getSlotEnd(3), -400);
}

TEST_F(DevSessionHeaderTest, CircuitHeaderFields)
{
    CDevSessionHeader h(CDevSessionHeader::KIND_CIRCUIT, write("c.DAT", circuitHeader("SMP", 1, "TRK_0003")));
    EXPECT_STREQ(h.getTrackBlock(), "SMP");
    EXPECT_STREQ(h.getSecondBlock(), "TRK_0003");
    EXPECT_STREQ(h.getTrackTypeText(), "OT");
    EXPECT_EQ(h.getCircuitValueA(), 7);
    EXPECT_EQ(h.getCircuitValueB(), 25);
    EXPECT_EQ(h.getCircuitValueC(), 45);
    EXPECT_EQ(h.getCircuitByteD(), 0x5A);
    EXPECT_EQ(h.getLogRateByte(), 10);
    const uint8_t* gate = h.copyBeaconBlock();
    ASSERT_NE(gate, nullptr);
    LeBytes want;
    // The same 13 bytes that circuitHeader puts at 136 to 148, now counted from the start of the
    // block.
    want.put<float>(0, 45.25f).put<float>(4, -7.5f).put<float>(8, 270.0f).put<uint8_t>(12, 0xAB);
    EXPECT_EQ(std::memcmp(gate, want.bytes().data(), 13), 0);
    // Index 887 corresponds to file offset 1023, the last byte before the track source, so the
    // block must not run on into that text.
    EXPECT_EQ(gate[887], 0);
    // Drag getters answer as for another kind.
    EXPECT_EQ(h.getSlot0Start(), -1);
    EXPECT_EQ(h.getSlot0End(), -1);
    EXPECT_EQ(h.getDragValueA(), 0);

    // Only the byte value 1 means "OT"; 0 and 2 both give "CT", so this is not a test for
    // non-zero.
    for (uint8_t open : {0, 2})
    {
        CDevSessionHeader closed(CDevSessionHeader::KIND_CIRCUIT,
                                 write("ct.DAT", circuitHeader("X", open, "")));
        EXPECT_STREQ(closed.getTrackTypeText(), "CT") << int(open);
    }
}

TEST_F(DevSessionHeaderTest, UnterminatedNamesAreCutAtTheirFieldWidth)
{
    // Both names fill their fields and leave no room for a terminating zero. A read that ran on
    // would pick up the open track byte after the source and the letters 'AAAA' after the beacon
    // name.
    LeBytes b = circuitHeader(std::string(11, 'S'), 1, std::string(64, 'B'));
    b.put<int32_t>(1160, 0x41414141); // gate width bytes right after the name: 'AAAA'
    CDevSessionHeader h(CDevSessionHeader::KIND_CIRCUIT, write("unterminated.DAT", b));
    EXPECT_EQ(std::string(h.getTrackBlock()), std::string(11, 'S'));
    EXPECT_EQ(std::string(h.getSecondBlock()), std::string(64, 'B'));
    EXPECT_EQ(h.getCircuitValueB(), 0x41414141);
}

TEST_F(DevSessionHeaderTest, DataLogHeader)
{
    LeBytes b(68);
    b.put<float>(4, 1.5f).put<float>(8, -2.0f).put<float>(12, 3.25f);
    // Both are unsigned tenths: 0xFFFFFFFF is 4294967295 and reads as 429496729.5, and 125 reads
    // as 12.5.
    b.put<uint32_t>(16, 0xFFFFFFFFu).put<uint32_t>(20, 125u);
    b.put<int32_t>(24, -5).put<int32_t>(28, 6);
    // The negative values and the limits -128 and 127 show that these six fields keep their sign
    // when widened to int.
    b.put<int16_t>(36, -300).put<int8_t>(38, -1).put<int8_t>(39, 2).put<int8_t>(40, -128).put<int8_t>(41,
                                                                                                      127);
    b.put<int8_t>(42, 0).put<uint8_t>(43, 25);
    // Pairs of stored mode and reported mode: 1 becomes 0, 2 becomes 1, and the other two tried, 0
    // and 3, become 2.
    for (auto [mode, want] : {std::pair{1, 0}, {2, 1}, {0, 2}, {3, 2}})
    {
        b.put<int32_t>(32, mode);
        CDevSessionHeader h(CDevSessionHeader::KIND_DATALOG, write("log.DAT", b));
        EXPECT_EQ(h.getLogMode(), want) << mode;
        EXPECT_EQ(h.getLogRateByte(), 25);
        EXPECT_FLOAT_EQ(h.getLogValueA(), 1.5f);
        EXPECT_FLOAT_EQ(h.getLogValueB(), -2.0f);
        EXPECT_FLOAT_EQ(h.getLogValueC(), 3.25f);
        EXPECT_DOUBLE_EQ(h.getLogTenthsA(), 429496729.5); // unsigned, not -0.1
        EXPECT_DOUBLE_EQ(h.getLogTenthsB(), 12.5);
        EXPECT_EQ(h.getLogValueD(), -5);
        EXPECT_EQ(h.getLogValueE(), 6);
        int v[6];
        h.getLogValues6(v[0], v[1], v[2], v[3], v[4], v[5]);
        EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{-300, -1, 2, -128, 127, 0}));
        EXPECT_EQ(h.getCircuitValueC(), 0);
        EXPECT_EQ(h.getSlot0Start(), -1);
    }
}

TEST_F(DevSessionHeaderTest, ShortMissingAndOversizedFilesReadAsZerosBeyondTheirEnd)
{
    // Missing file: a zeroed header.
    CDevSessionHeader missing(CDevSessionHeader::KIND_DRAG, L"/nonexistent/x.DAT");
    EXPECT_EQ(missing.getLogRateByte(), 0);
    // A zero byte means "in use", so an all-zero header reports four used slots, with values of 0
    // and not -1.
    EXPECT_EQ(missing.countUsedSlots(), 4);
    EXPECT_EQ(missing.getSlot0Start(), 0);
    EXPECT_EQ(missing.getSlotEnd(3), 0);
    CDevSessionHeader missingCircuit(CDevSessionHeader::KIND_CIRCUIT, L"/nonexistent/x.DAT");
    EXPECT_STREQ(missingCircuit.getTrackBlock(), "");
    EXPECT_STREQ(missingCircuit.getSecondBlock(), "");

    // A circuit file cut inside the track source: the name ends where the file does.
    LeBytes cut = circuitHeader("SMP", 1, "TRK1");
    // 1026 is two bytes into the source at 1024, which leaves "SM". The rate at 1092 and the value
    // at 1160 are past the end and read as 0.
    cut.resize(1026);
    CDevSessionHeader shortCircuit(CDevSessionHeader::KIND_CIRCUIT, write("short.DAT", cut));
    EXPECT_STREQ(shortCircuit.getTrackBlock(), "SM");
    EXPECT_EQ(shortCircuit.getCircuitValueB(), 0);
    EXPECT_EQ(shortCircuit.getLogRateByte(), 0);

    // Only the kind's bytes are read: a drag file with more behind it.
    LeBytes longDrag = dragHeader(0, 0, 0, 0);
    longDrag.resize(5000);
    // 1092 is where a circuit header keeps its rate. A drag header must still give the 25 from
    // offset 21.
    longDrag.put<uint8_t>(1092, 99);
    CDevSessionHeader drag(CDevSessionHeader::KIND_DRAG, write("long.DAT", longDrag));
    EXPECT_EQ(drag.countUsedSlots(), 4);
    EXPECT_EQ(drag.getLogRateByte(), 25);

    // An unknown kind reads nothing.
    CDevSessionHeader other(7, write("other.DAT", circuitHeader("SMP", 1, "TRK1")));
    EXPECT_EQ(other.getLogRateByte(), 0);
    EXPECT_EQ(other.getTrackBlock(), nullptr);
    EXPECT_EQ(other.getCircuitValueA(), 0);
    EXPECT_EQ(other.getSlot0Start(), -1);
    EXPECT_EQ(other.getSlotStart(2), -1);
}
} // namespace
