// EPO files, their packets, and the upload into the simulated logger's receiver.
#include "AgpsWindow.h"
#include "DevClock.h"
#include "EpoFile.h"
#include "EpoImage.h"
#include "EpoUploader.h"
#include "Platform/serial/SerialPort.h"
#include "support/Poll.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
using epotest::epoImage;

// Closes its temporary file at the end of the scope, so the stream must not be used after the
// object has gone.
struct TmpStream
{
    FILE* f = std::tmpfile();
    explicit TmpStream(const std::vector<uint8_t>& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~TmpStream() { std::fclose(f); }
};

std::vector<uint8_t> nmeaPacket(int rate)
{
    std::vector<uint8_t> p(kEpoNmeaPacketSize);
    epoBuildNmeaPacket(rate, p.data());
    return p;
}

// Log of the progress calls. cancelAt is the zero-based number of the call to be answered with
// false; -1 matches no call, so nothing is cancelled.
struct Calls
{
    std::vector<std::pair<int, int>> seen; // percent, code
    int cancelAt = -1;
};

// Progress callback whose user pointer is a Calls object. The call is recorded first, so size
// minus one is its own number, and a refused call is in the log too. The variable arguments are
// not read.
bool note(int percent, void* user, int code, ...)
{
    auto* c = static_cast<Calls*>(user);
    c->seen.emplace_back(percent, code);
    return static_cast<int>(c->seen.size()) - 1 != c->cancelAt;
}

// GPS hour 420000 is week 2500, second 0.
constexpr uint32_t kHour2500 = 420000;
// UTC seconds at which a GPS week starts: the GPS epoch, 6 January 1980, plus 604800 seconds a
// week, less the 18 leap seconds by which GPS time runs ahead of UTC. timegm reads the fields as
// UTC, so the machine's time zone has no effect.
int64_t gpsWeekUtc(int week)
{
    std::tm t{};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 6;
    return timegm(&t) + static_cast<int64_t>(week) * 604800 - 18;
}
} // namespace

// Days round down here while packets round up: 268860 bytes are 35 whole days and one record, and
// 100 bytes are no day but still one packet. A single record of 60 bytes is already a valid file.
TEST(EpoFile, ValidityDaysAndPackets)
{
    struct
    {
        int bytes;
        bool valid;
        int days;
        int packets;
    } cases[] = {
        {7680, true, 1, 43}, {268800, true, 35, 1494}, {268860, false, 35, 1494},
        {100, false, 0, 1},  {0, false, 0, 0},         {60, true, 0, 1},
    };
    for (const auto& c : cases)
    {
        TmpStream s(std::vector<uint8_t>(static_cast<size_t>(c.bytes), 1));
        EXPECT_EQ(epoIsValidFile(s.f), c.valid) << c.bytes;
        EXPECT_EQ(epoDayCount(s.f), c.days) << c.bytes;
        EXPECT_EQ(epoPacketCount(s.f), c.packets) << c.bytes;
        EXPECT_EQ(std::ftell(s.f), 0) << c.bytes; // the size functions rewind
    }
    EXPECT_FALSE(epoIsValidFile(nullptr));
    EXPECT_EQ(epoFileSize(nullptr), 0);
}

// Reads the first and last set times from the records themselves, then the packets in order. The
// time of the last record is 3 * 21600 + 496 = 65296 seconds into week 2500.
TEST(EpoFile, RecordTimesAndPackets)
{
    std::vector<uint8_t> bytes = epoImage(128, kHour2500);
    // The last record: six-hour set 3, plus v = 1 giving 4096 mod 3600 = 496 seconds.
    bytes[127 * 60 + 10] = 1;
    TmpStream s(bytes);
    uint16_t week = 0;
    uint32_t sow = 0;
    epoFileSize(s.f);
    ASSERT_TRUE(epoFirstSetTime(s.f, week, sow));
    EXPECT_EQ(week, 2500);
    EXPECT_EQ(sow, 0u);
    ASSERT_TRUE(epoLastSetTime(s.f, week, sow));
    EXPECT_EQ(week, 2500);
    EXPECT_EQ(sow, 3u * 6 * 3600 + 496);

    // Packets: header, sequence, three records, XOR of bytes 2..187, CR LF; the last packet of
    // a day carries two records and 60 zero bytes.
    epoResetSequence(s.f);
    uint8_t packet[kEpoPacketSize];
    for (int i = 0; i < 43; ++i)
        ASSERT_TRUE(epoReadPacket(i, s.f, packet)) << i;
    // The buffer still holds packet 42 after this refused read, and the checks below depend on
    // that.
    EXPECT_FALSE(epoReadPacket(43, s.f, packet));
    EXPECT_EQ(packet[0], 0x04);
    EXPECT_EQ(packet[1], 0x24);
    EXPECT_EQ(packet[2] | packet[3] << 8, 191);
    EXPECT_EQ(packet[4] | packet[5] << 8, 722);
    EXPECT_EQ(packet[6] | packet[7] << 8, 42);
    // Packet 42 starts at record 42 * 3 = 126, so only records 126 and 127 are left for it.
    EXPECT_EQ(std::vector<uint8_t>(packet + 8, packet + 128),
              std::vector<uint8_t>(bytes.begin() + 126 * 60, bytes.end()));
    EXPECT_EQ(std::vector<uint8_t>(packet + 128, packet + 188), std::vector<uint8_t>(60, 0));
    uint8_t x = 0;
    for (int i = 2; i < 188; ++i)
        x ^= packet[i];
    EXPECT_EQ(packet[188], x);
    EXPECT_EQ(packet[189], 0x0D);
    EXPECT_EQ(packet[190], 0x0A);
}

// The rate sits in bytes 7 to 10, low byte first: 115200 is 0x0001C200. The sum at byte 11 is the
// XOR of bytes 2 to 10, here 0x0E ^ 0xFD ^ 0xC2 ^ 0x01 = 0x30. For 921600 the packet carries rate
// 0, which gives the same sum as rate 0 itself, 0xF3.
TEST(EpoFile, ReturnToNmeaPacket)
{
    EXPECT_EQ(nmeaPacket(115200), (std::vector<uint8_t>{0x04, 0x24, 0x0E, 0x00, 0xFD, 0x00, 0x00, 0x00, 0xC2,
                                                        0x01, 0x00, 0x30, 0x0D, 0x0A}));
    const std::pair<int, uint8_t> sums[] = {{4800, 0x21},   {9600, 0x56},   {14400, 0x8B},
                                            {19200, 0xB8},  {38400, 0x65},  {57600, 0x12},
                                            {115200, 0x30}, {921600, 0xF3}, {0, 0xF3}};
    for (const auto& [rate, sum] : sums)
        EXPECT_EQ(nmeaPacket(rate)[11], sum) << rate;
    const std::vector<uint8_t> odd = nmeaPacket(921600);
    EXPECT_EQ(std::vector<uint8_t>(odd.begin() + 7, odd.begin() + 11), std::vector<uint8_t>(4, 0));
}

// m_up is declared last and so destroyed first, while the clock and the simulated logger it was
// given still exist.
class EpoUploadTest : public ::testing::Test
{
protected:
    CEpoUploader& uploader(int rate)
    {
        m_up = std::make_unique<CEpoUploader>(5, 7, rate, m_clock);
        m_up->attach(devtest::openSimPort(m_sim), 3);
        return *m_up;
    }
    // Runs one upload with its progress mapped to the range 10 to 60; the return value is the
    // uploader's result code, 0 for success.
    int upload(const std::vector<uint8_t>& bytes, AgpsWindow_S& window, Calls& calls)
    {
        TmpStream s(bytes);
        DeviceProgress_S progress;
        progress.init(note, &calls, 10, 60);
        return m_up->upload(s.f, window, progress);
    }

    CScaledDevClock m_clock{10};
    CSimLogger m_sim;
    std::unique_ptr<CEpoUploader> m_up;
};

// 128 records travel in 43 packets of 180 payload bytes, 7740 in all: the 7680 bytes of the file
// and 60 of padding.
TEST_F(EpoUploadTest, ReceiverGetsTheWholeFileAndIsReturnedToNmea)
{
    uploader(115200);
    const std::vector<uint8_t> bytes = epoImage(128, kHour2500);
    AgpsWindow_S window;
    Calls calls;
    ASSERT_EQ(upload(bytes, window, calls), 0);

    EXPECT_EQ(m_sim.written().front(), "PMTK253,1,115200");
    std::vector<uint8_t> got = m_sim.epoRecords();
    ASSERT_EQ(got.size(), 43u * 180);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin()));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 7680, got.end()), std::vector<uint8_t>(60, 0));
    // upload can return before the simulator has read the last bytes, so the test waits for 43
    // data packets and the return packet.
    testenv::pollUntil([&] { return m_sim.binaryPackets().size() >= 44u; }, std::chrono::seconds(2));
    const auto packets = m_sim.binaryPackets();
    ASSERT_EQ(packets.size(), 44u);
    for (int i = 0; i < 43; ++i)
        ASSERT_EQ(packets[i][6] | packets[i][7] << 8, i);
    EXPECT_EQ(packets.back(), nmeaPacket(115200));
    EXPECT_FALSE(m_sim.binaryMode());

    // The window in UTC from the GPS epoch: the first set and the last.
    EXPECT_EQ(window.days, 1);
    EXPECT_EQ(window.start.seconds, gpsWeekUtc(2500));
    // The last record belongs to set 3, which starts 18 hours after the first.
    EXPECT_EQ(window.end.seconds, gpsWeekUtc(2500) + 18 * 3600);

    // Progress from 10 to 60: the start, one per packet (never 60), the end.
    ASSERT_EQ(calls.seen.size(), 45u);
    EXPECT_EQ(calls.seen.front(), std::make_pair(10, 113));
    EXPECT_EQ(calls.seen[1], std::make_pair(11, 113));
    EXPECT_EQ(calls.seen[43], std::make_pair(59, 113));
    EXPECT_EQ(calls.seen.back(), std::make_pair(60, 113));
}

// In each case the simulator must see the mode sentence first and the return packet last, whatever
// happens between. With five acknowledgements the sixth packet goes unanswered, hence six data
// packets. Call 0 is the start and call 3 belongs to packet 2; refusing it leaves packets 0 and 1
// sent, so a packet is reported before it is written.
TEST_F(EpoUploadTest, FailuresStillReturnTheReceiverToNmea)
{
    struct
    {
        const char* what;
        int rate;
        int records;
        int ackLimit;
        int cancelAt;
        int result;
        size_t dataPackets;
    } cases[] = {
        {"missing acknowledgement", 115200, 128, 5, -1, 2, 6},
        {"not an EPO file", 115200, 0, -1, -1, 15, 0},
        {"cancelled", 115200, 128, -1, 3, 12, 2},
        {"fast link: asks at 115200, returns with rate 0", 921600, 32, -1, -1, 0, 11},
    };
    for (const auto& c : cases)
    {
        CSimLogger sim;
        m_up = std::make_unique<CEpoUploader>(5, 7, c.rate, m_clock);
        m_up->attach(devtest::openSimPort(sim), 3);
        sim.setEpoAckLimit(c.ackLimit);
        // 100 bytes are no multiple of the record size, so the upload ends with 15 before any data
        // packet.
        std::vector<uint8_t> bytes =
            c.records ? epoImage(c.records, kHour2500) : std::vector<uint8_t>(100, 1);
        AgpsWindow_S window;
        Calls calls;
        calls.cancelAt = c.cancelAt;
        TmpStream s(bytes);
        DeviceProgress_S progress;
        progress.init(note, &calls, 0, 100);
        EXPECT_EQ(m_up->upload(s.f, window, progress), c.result) << c.what;
        // The uploader is a member and would outlive this round's simulator, so it is released
        // while the simulator still exists.
        m_up.reset();
        // The last packet may still be on its way through the terminal.
        testenv::pollUntil([&] { return sim.binaryPackets().size() >= c.dataPackets + 1; }, std::chrono::seconds(2));
        const auto packets = sim.binaryPackets();
        ASSERT_EQ(packets.size(), c.dataPackets + 1) << c.what;
        EXPECT_EQ(packets.back(), nmeaPacket(c.rate)) << c.what;
        EXPECT_FALSE(sim.binaryMode()) << c.what;
        EXPECT_EQ(sim.written().front(), "PMTK253,1,115200") << c.what;
        if (c.result == 15)
        {
            // A refused file leaves the window without days.
            EXPECT_EQ(window.days, 0) << c.what;
        }
    }
}

namespace
{
// A port whose writes of data packets fail.
class CFailingUploader : public CEpoUploader
{
public:
    using CEpoUploader::CEpoUploader;
    std::vector<size_t> writes;

protected:
    void writePort(const void* bytes, size_t count) override
    {
        // Recorded before the throw, so the failed write is counted as well.
        writes.push_back(count);
        if (count == static_cast<size_t>(kEpoPacketSize))
            throw CSerialException(5);
        CEpoUploader::writePort(bytes, count);
    }
};
} // namespace

// The exception from the port must not leave upload: it becomes result 16, no second data packet
// is tried, and the receiver is still switched back.
TEST_F(EpoUploadTest, FailedWriteIsAFailedPacket)
{
    CFailingUploader up(5, 7, 115200);
    up.attach(devtest::openSimPort(m_sim), 3);
    TmpStream s(epoImage(128, kHour2500));
    AgpsWindow_S window;
    DeviceProgress_S progress;
    EXPECT_EQ(up.upload(s.f, window, progress), 16);
    // The mode sentence, the one failed packet, and the return packet all the same.
    ASSERT_EQ(up.writes.size(), 3u);
    EXPECT_EQ(up.writes[1], static_cast<size_t>(kEpoPacketSize));
    EXPECT_EQ(up.writes[2], static_cast<size_t>(kEpoNmeaPacketSize));
}
