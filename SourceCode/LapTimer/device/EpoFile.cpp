/*
 * Reads EPO files record by record and wraps the records in binary packets for the receiver.
 * Validity and the counts of days, sets and packets all follow from the byte length alone. The
 * stream functions share the file position, and a size query rewinds it, so a transfer starts from
 * the first record and calls epoReadPacket until it returns false, with no size query in between.
 * The memory variant picks its records by packet number instead; both routes end in
 * epoBuildPacket.
 */
#include "EpoFile.h"

#include <cstring>

namespace
{
void putU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool readRecord(FILE* stream, uint8_t* record)
{
    return std::fread(record, 1, kEpoRecordSize, stream) == static_cast<size_t>(kEpoRecordSize);
}
} // namespace

long epoFileSize(FILE* stream)
{
    if (!stream)
        return 0;
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return size < 0 ? 0 : size;
}

bool epoIsValidFile(FILE* stream)
{
    return epoIsValidSize(epoFileSize(stream));
}

int epoDayCount(FILE* stream)
{
    // Rounds down, so 7740 bytes are one day here but two in epoDayCountRoundedUp.
    return static_cast<int>(epoFileSize(stream) / kEpoDayBytes);
}

int epoPacketCount(FILE* stream)
{
    return epoPacketCountForSize(epoFileSize(stream));
}

void epoRecordTime(const uint8_t* record, uint16_t& week, uint32_t& secondsOfWeek)
{
    const uint32_t hour = record[0] | (record[1] << 8) | (static_cast<uint32_t>(record[2]) << 16);
    const uint32_t v = record[10] | (record[11] << 8);
    // Whole hours come from the first three bytes, the rest of the hour from v * 4096 modulo 3600.
    // Hour 168 with v = 1 gives 604800 + 496 seconds: week 1, second 496.
    const uint32_t seconds = hour * 3600u + (v * 4096u) % 3600u;
    week = static_cast<uint16_t>(seconds / 604800u);
    secondsOfWeek = seconds % 604800u;
}

bool epoFirstSetTime(FILE* stream, uint16_t& week, uint32_t& secondsOfWeek)
{
    uint8_t record[kEpoRecordSize];
    // Reads from the current position and leaves the stream one record further on; rewind before
    // sending packets.
    if (!stream || !readRecord(stream, record))
        return false;
    epoRecordTime(record, week, secondsOfWeek);
    return true;
}

bool epoLastSetTime(FILE* stream, uint16_t& week, uint32_t& secondsOfWeek)
{
    const long size = epoFileSize(stream);
    // The size check keeps the seek from going before the start of a file shorter than one record.
    // Afterwards the stream stands at its end.
    if (size < kEpoRecordSize || std::fseek(stream, size - kEpoRecordSize, SEEK_SET) != 0)
        return false;
    uint8_t record[kEpoRecordSize];
    if (!readRecord(stream, record))
        return false;
    epoRecordTime(record, week, secondsOfWeek);
    return true;
}

bool epoReadPacket(int index, FILE* stream, uint8_t packet[kEpoPacketSize])
{
    uint8_t records[kEpoPacketRecords][kEpoRecordSize] = {};
    if (!stream || !readRecord(stream, records[0]))
        return false;
    // A short read may have filled part of the record, so it is cleared again. With four records,
    // packet 1 carries the fourth and two zero records, and the next call returns false.
    for (int i = 1; i < kEpoPacketRecords; ++i)
        if (!readRecord(stream, records[i]))
            std::memset(records[i], 0, kEpoRecordSize);
    epoBuildPacket(static_cast<uint16_t>(index), records[0], records[1], records[2], packet);
    return true;
}

void epoBuildPacket(uint16_t sequence, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                    uint8_t packet[kEpoPacketSize])
{
    packet[0] = 0x04;
    packet[1] = 0x24;
    putU16(packet + 2, kEpoPacketSize);
    putU16(packet + 4, kEpoDataCommand);
    putU16(packet + 6, sequence);
    std::memcpy(packet + 8, r1, kEpoRecordSize);
    std::memcpy(packet + 68, r2, kEpoRecordSize);
    std::memcpy(packet + 128, r3, kEpoRecordSize);
    // The checksum is the XOR of bytes 2 to 187: length, command, sequence and the three records,
    // without the two lead bytes or the trailer.
    uint8_t sum = 0;
    for (int i = 2; i < 188; ++i)
        sum ^= packet[i];
    packet[188] = sum;
    packet[189] = 0x0D;
    packet[190] = 0x0A;
}

void epoResetSequence(FILE* stream)
{
    if (stream)
        std::fseek(stream, 0, SEEK_SET);
}

void epoBuildNmeaPacket(int baudRate, uint8_t packet[kEpoNmeaPacketSize])
{
    static const int kRates[] = {4800, 9600, 14400, 19200, 38400, 57600, 115200};
    uint32_t rate = 0;
    for (int r : kRates)
        if (r == baudRate)
            rate = static_cast<uint32_t>(r);
    packet[0] = 0x04;
    packet[1] = 0x24;
    putU16(packet + 2, kEpoNmeaPacketSize);
    putU16(packet + 4, kEpoSetProtocolCommand);
    packet[6] = 0; // NMEA
    // The rate goes out low byte first: 115200 is 0x0001C200 and is sent as 00 C2 01 00.
    for (int i = 0; i < 4; ++i)
        packet[7 + i] = static_cast<uint8_t>(rate >> (8 * i));
    uint8_t sum = 0;
    for (int i = 2; i < 11; ++i)
        sum ^= packet[i];
    packet[11] = sum;
    packet[12] = 0x0D;
    packet[13] = 0x0A;
}

int epoSetCount(FILE* stream)
{
    return static_cast<int>(epoFileSize(stream) / kEpoSetBytes);
}

bool epoIsValidSize(long size)
{
    // Whole records are enough; the size need not be a whole number of sets or days.
    return size > 0 && size % kEpoRecordSize == 0 && size <= kEpoMaxBytes;
}

int epoPacketCountForSize(long size)
{
    const long bytes = kEpoRecordSize * kEpoPacketRecords;
    // Rounds up to whole packets of 180 bytes: 240 bytes give (240 + 179) / 180 = 2.
    return size <= 0 ? 0 : static_cast<int>((size + bytes - 1) / bytes);
}

int epoDayCountRoundedUp(FILE* stream)
{
    return epoDayCountRoundedUpForSize(epoFileSize(stream));
}

int epoDayCountRoundedUpForSize(long size)
{
    return size <= 0 ? 0 : static_cast<int>((size + kEpoDayBytes - 1) / kEpoDayBytes);
}

bool epoPacketFromImage(int n, const uint8_t* image, long size, uint8_t packet[kEpoPacketSize])
{
    const long records = image && size > 0 ? size / kEpoRecordSize : 0;
    const long first = static_cast<long>(n) * kEpoPacketRecords;
    // The packet count rounds up over bytes, but only whole records can be sent. An image of 200
    // bytes counts two packets yet holds three records, so packet 1 would start at record 3 and is
    // refused.
    if (n < 0 || n >= epoPacketCountForSize(size) || first >= records)
        return false;
    uint8_t chosen[kEpoPacketRecords][kEpoRecordSize] = {};
    for (int i = 0; i < kEpoPacketRecords && first + i < records; ++i)
        std::memcpy(chosen[i], image + (first + i) * kEpoRecordSize, kEpoRecordSize);
    epoBuildPacket(static_cast<uint16_t>(n), chosen[0], chosen[1], chosen[2], packet);
    return true;
}

void epoBuildEndPacket(uint8_t packet[kEpoPacketSize])
{
    const uint8_t zeros[kEpoRecordSize] = {};
    // The largest valid file fills 1494 packets, so its sequence numbers end at 1493 and cannot be
    // mistaken for this one.
    epoBuildPacket(kEpoEndSequence, zeros, zeros, zeros, packet);
}

bool epoCopyDays(FILE* source, FILE* target, int days)
{
    // The size query also rewinds the source, which is why the copy starts at its first record.
    // The target is not moved. Zero days succeed without writing a record.
    if (!source || !target || days < 0 || epoFileSize(source) < static_cast<long>(days) * kEpoDayBytes)
        return false;
    uint8_t record[kEpoRecordSize];
    for (long i = 0; i < static_cast<long>(days) * kEpoDayRecords; ++i)
    {
        if (!readRecord(source, record) ||
            std::fwrite(record, 1, kEpoRecordSize, target) != static_cast<size_t>(kEpoRecordSize))
            return false;
    }
    // Buffered writes can still fail here, so the flush decides the result.
    return std::fflush(target) == 0;
}

bool epoCopyDaysInMemory(const uint8_t* source, long sourceSize, uint8_t* target, long targetSize, int days)
{
    const long bytes = static_cast<long>(days) * kEpoDayBytes;
    if (!source || !target || days < 0 || sourceSize < bytes || targetSize < bytes)
        return false;
    if (bytes > 0)
        std::memcpy(target, source, static_cast<size_t>(bytes));
    return true;
}

void epoLoadRecord(const uint16_t halves[2 * kEpoRecordWords], uint32_t words[kEpoRecordWords])
{
    // Halves 0x5678 and 0x1234 make 0x12345678. The upper half is widened to unsigned before the
    // shift, since a promoted int could overflow.
    for (int i = 0; i < kEpoRecordWords; ++i)
        words[i] = halves[2 * i] | static_cast<uint32_t>(halves[2 * i + 1]) << 16;
}

void epoStoreRecord(const uint32_t words[kEpoRecordWords], uint16_t halves[2 * kEpoRecordWords])
{
    for (int i = 0; i < kEpoRecordWords; ++i)
    {
        halves[2 * i] = static_cast<uint16_t>(words[i] & 0xFFFF);
        halves[2 * i + 1] = static_cast<uint16_t>(words[i] >> 16);
    }
}

int epoConstant110()
{
    return 110;
}
