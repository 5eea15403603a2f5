/*
 * Pins down the bytes of the frames CWifiFrame builds and the way it cuts replies out of a byte
 * stream. A frame starts with FF, a group byte and a big-endian 16-bit payload length, and the
 * expected bytes are written out by hand or made by packet(). The building tests compare finished
 * frames or single fields. The reading tests wrap such bytes in CStreamSource, which decides how
 * much one read yields, and pass it to readPacket. Each test makes its own data, so their order
 * does not matter.
 */
#include "WifiFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Takes ints so that a table row can mix numbers and characters without casts; each value keeps
// its low 8 bits.
wifiBytes_S bytes(std::initializer_list<int> list)
{
    wifiBytes_S out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// A stream handing out at most step bytes per read (0: as many as asked), counting what was taken.
class CStreamSource : public wifiByteSource_V
{
public:
    CStreamSource(wifiBytes_S data, size_t step) : m_data(std::move(data)), m_nStep(step) {}
    size_t readSome(uint8_t* buffer, size_t capacity) override
    {
        // m_nPos never passes the size, so the subtraction cannot wrap. Once the data is used up n
        // is 0, and a read that returns 0 marks the end of the stream.
        size_t n = std::min(capacity, m_data.size() - m_nPos);
        if (m_nStep > 0)
            n = std::min(n, m_nStep);
        std::copy_n(m_data.begin() + static_cast<long>(m_nPos), n, buffer);
        m_nPos += n;
        return n;
    }
    size_t taken() const { return m_nPos; }

private:
    wifiBytes_S m_data;
    size_t m_nStep;
    size_t m_nPos = 0;
};

wifiBytes_S packet(uint8_t group, size_t payload, uint8_t fill)
{
    // The length goes high byte first and counts the payload alone, not these four bytes: 1030 is
    // 0x0406 and gives 4, 6.
    wifiBytes_S p = {0xFF, group, static_cast<uint8_t>(payload >> 8), static_cast<uint8_t>(payload)};
    p.insert(p.end(), payload, fill);
    return p;
}
} // namespace

TEST(WifiFrameTest, RequestsHaveTheExactWireBytes)
{
    wifiBytes_S header;
    ASSERT_TRUE(CWifiFrame::uploadHeader(6, 2049, header));
    wifiBytes_S fixedField;
    ASSERT_TRUE(CWifiFrame::fixedMoveField("/C_BEACON/SHARED/BCN12.BIN", fixedField));

    // Two rows hold derived values. 2049 bytes are two chunks of 1024 and one of 1, so the upload
    // header says 0, 3 for the count and 0, 0, 8, 1 for the size. Chunk 258 is sent as 1, 2, and
    // its data sum 0x80 + 0x90 + 0x01 = 0x111 is kept as 0x11.
    const struct
    {
        const char* what;
        wifiBytes_S got;
        wifiBytes_S want;
    } cases[] = {
        {"wifi off", CWifiFrame::request(kWifiGroupControl, 0x03), bytes({0xFF, 0xFA, 0, 1, 3})},
        {"device info", CWifiFrame::request(kWifiGroupQuery, 0x01), bytes({0xFF, 0xFC, 0, 1, 1})},
        {"drag list", CWifiFrame::sessionListRequest(0), bytes({0xFF, 0xFB, 0, 2, 1, 1})},
        {"circuit list", CWifiFrame::sessionListRequest(1), bytes({0xFF, 0xFB, 0, 2, 1, 2})},
        {"gpslog list", CWifiFrame::sessionListRequest(2), bytes({0xFF, 0xFB, 0, 2, 1, 3})},
        {"unknown kind is circuit", CWifiFrame::sessionListRequest(7), bytes({0xFF, 0xFB, 0, 2, 1, 2})},
        {"upload 2049 bytes", header, bytes({0xFF, 0xFC, 0, 8, 2, 6, 0, 3, 0, 0, 8, 1})},
        {"chunk", CWifiFrame::uploadChunk(258, bytes({0x80, 0x90, 0x01}).data(), 3),
         bytes({0xFF, 0xFC, 0, 7, 3, 1, 2, 0x11, 0x80, 0x90, 0x01})},
        {"old session request", CWifiFrame::sessionFileRequest(false, 2, 1, "S01"),
         bytes({0xFF, 0xFB, 0, 12, 2, 2, 1, 2, 'S', '0', '1', 0, 0, 0, 0, 0})},
        {"new session request, name cut at 8", CWifiFrame::sessionFileRequest(true, 3, 2, "ABCDEFGHIJ"),
         bytes({0xFF, 0xFB, 0, 12, 8, 3, 2, 2, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Move: FD 01, length m + 11, "/temp.bin " and the field.
    const wifiBytes_S nul = CWifiFrame::nulMoveField("/CONFIG/DeviceName.txt");
    // 22 characters and the closing zero.
    EXPECT_EQ(nul.size(), 23u);
    const wifiBytes_S move = CWifiFrame::moveRequest(nul);
    // The 15 bytes before the field are the four of the head, the command byte and the ten of
    // "/temp.bin ". The length leaves out the head, so it is 23 + 11 = 34.
    ASSERT_EQ(move.size(), 23u + 15);
    EXPECT_EQ(wifiBytes_S(move.begin(), move.begin() + 15),
              bytes({0xFF, 0xFD, 0, 34, 1, '/', 't', 'e', 'm', 'p', '.', 'b', 'i', 'n', ' '}));
    EXPECT_EQ(wifiBytes_S(move.begin() + 15, move.end()), nul);
    EXPECT_EQ(CWifiFrame::moveRequest(fixedField).size(), 128u + 15);
    // The path has 26 characters, so index 25 is its last one and the rest of the 128 bytes must
    // be zero.
    EXPECT_EQ(fixedField[25], 'N');
    EXPECT_TRUE(std::all_of(fixedField.begin() + 26, fixedField.end(), [](uint8_t b) { return b == 0; }));
    // 128 characters would fill the field and leave no closing zero, so the path is refused rather
    // than cut.
    EXPECT_FALSE(CWifiFrame::fixedMoveField(std::string(128, 'x'), fixedField));

    const wifiBytes_S byPath = CWifiFrame::byPathRequest("/C_BEACON/TRACKMAP/UpdateList.csv");
    // Head 4, command 1, path 33 and closing zero 1 make 39; the length field counts the last
    // three, 35 or 0x23.
    ASSERT_EQ(byPath.size(), 39u);
    EXPECT_EQ(wifiBytes_S(byPath.begin(), byPath.begin() + 5), bytes({0xFF, 0xFB, 0, 0x23, 9}));
    EXPECT_EQ(byPath.back(), 0);
}

TEST(WifiFrameTest, ChunkSumIsTheByteSumModulo256AtEveryLengthAndOffset)
{
    // Long enough for the furthest read, offset 7 plus 1024 bytes.
    wifiBytes_S data(1100);
    // The odd step 37 runs through all 256 byte values before it repeats (200, 237, 18, ...), so
    // neighbours differ and many bytes are above 127, where signed arithmetic would go wrong.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 200);
    // Around the block lengths of the sum's fast path, and a whole chunk that wraps many times.
    const size_t counts[] = {0, 1, 15, 16, 17, 31, 32, 33, 1023, 1024};
    const size_t offsets[] = {0, 1, 7};
    for (size_t count : counts)
    {
        for (size_t offset : offsets)
        {
            // Added up at full width and cut to 8 bits only in the comparison; 1024 bytes of 255
            // are 261120, far from overflowing.
            unsigned want = 0;
            for (size_t i = 0; i < count; ++i)
                want += data[offset + i];
            EXPECT_EQ(CWifiFrame::byteSum(data.data() + offset, count), static_cast<uint8_t>(want))
                << count << " bytes at " << offset;
        }
    }
}

TEST(WifiFrameTest, UploadHeaderRefusesEmptyAndOversizedFiles)
{
    wifiBytes_S out;
    EXPECT_FALSE(CWifiFrame::uploadHeader(6, 0, out));
    EXPECT_FALSE(CWifiFrame::uploadHeader(6, kWifiMaxUploadBytes + 1, out));
    // Nothing was in out before the two refusals, so this shows that a refused call writes nothing
    // to it.
    EXPECT_TRUE(out.empty());
    // 64 MiB + 1 would wrap the 16-bit chunk count.
    EXPECT_FALSE(CWifiFrame::uploadHeader(6, 64ull * 1024 * 1024 + 1, out));

    ASSERT_TRUE(CWifiFrame::uploadHeader(1, kWifiMaxUploadBytes, out));
    // The count follows the four head bytes, the command and the argument byte, hence offset 6,
    // with the 32-bit size at offset 8. 65535 is the most the field can hold.
    EXPECT_EQ(CWifiFrame::readU16(out.data() + 6), 65535);
    ASSERT_TRUE(CWifiFrame::uploadHeader(1, 3 * 1024, out));
    EXPECT_EQ(CWifiFrame::readU16(out.data() + 6), 3) << "a whole number of chunks, the last one full";
    EXPECT_EQ(CWifiFrame::readU32(out.data() + 8), 3u * 1024);
}

TEST(WifiFrameTest, ReadsWholePacketsHoweverTheStreamIsCut)
{
    // Two replies back to back, one with a length whose high bit is set in the low byte.
    wifiBytes_S first = packet(0xFC, 0x81, 0xAB);
    wifiBytes_S second = packet(0xFB, 5, 0x01);
    wifiBytes_S stream = first;
    stream.insert(stream.end(), second.begin(), second.end());

    // Step 1 cuts everywhere, step 3 splits the four-byte head, and step 0 hands over whatever is
    // asked for, so a reader that asked for too much would swallow part of the second packet.
    for (size_t step : {size_t(0), size_t(1), size_t(3), size_t(7)})
    {
        CStreamSource source(stream, step);
        wifiBytes_S got;
        ASSERT_TRUE(CWifiFrame::readPacket(source, got)) << "step " << step;
        EXPECT_EQ(got, first) << "step " << step;
        EXPECT_EQ(source.taken(), first.size()) << "nothing of the next packet is taken, step " << step;
        ASSERT_TRUE(CWifiFrame::readPacket(source, got)) << "step " << step;
        EXPECT_EQ(got, second);
        EXPECT_FALSE(CWifiFrame::readPacket(source, got)) << "the stream has ended";
    }
}

TEST(WifiFrameTest, RefusesPacketsItCannotTrust)
{
    const wifiBytes_S data1030 = packet(0xFB, 1030, 0);
    const struct
    {
        const char* what;
        wifiBytes_S stream;
        // Limits the whole packet with its head: 1020 bytes of payload make 1024 and pass as a
        // reply, 1021 do not. The data packet limit of 1034 is likewise 1030 + 4.
        size_t capacity;
        bool ok;
    } cases[] = {
        {"largest reply", packet(0xFC, 1020, 0), kWifiMaxReply, true},
        {"reply over 1024", packet(0xFC, 1021, 0), kWifiMaxReply, false},
        {"largest data packet", data1030, kWifiMaxPacket, true},
        {"over 1034 even when asked for more", packet(0xFB, 1031, 0), 4096, false},
        {"length 0xFFFF", packet(0xFB, 0xFFFF, 0), kWifiMaxPacket, false},
        {"first byte not FF", bytes({0xFE, 0xFC, 0, 1, 1}), kWifiMaxReply, false},
        {"short head", bytes({0xFF, 0xFC, 0}), kWifiMaxReply, false},
        {"body cut short", bytes({0xFF, 0xFC, 0, 3, 1, 2}), kWifiMaxReply, false},
        {"empty payload", bytes({0xFF, 0xFC, 0, 0}), kWifiMaxReply, true},
    };
    for (const auto& c : cases)
    {
        CStreamSource source(c.stream, 1);
        wifiBytes_S got;
        EXPECT_EQ(CWifiFrame::readPacket(source, got, c.capacity), c.ok) << c.what;
        // A refusal must leave got empty, even when part of the body had already arrived, so a
        // caller never sees half a packet.
        EXPECT_EQ(got.empty(), !c.ok) << c.what;
    }
}
