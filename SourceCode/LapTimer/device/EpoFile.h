#pragma once
// MediaTek EPO files (predicted satellite orbits for assisted GPS) and the binary packets that
// carry them to the receiver. A file is nothing but 60-byte satellite records: 32 make a
// six-hour set, 128 a day. Of a record only its time is read; the rest passes through.

#include <cstdint>
#include <cstdio>

constexpr int kEpoRecordSize = 60;
constexpr int kEpoDayBytes = 7680;
constexpr int kEpoPacketRecords = 3;
constexpr int kEpoMaxBytes = 268800; // 35 days
constexpr int kEpoPacketSize = 191;
constexpr int kEpoNmeaPacketSize = 14;
constexpr uint16_t kEpoDataCommand = 722;
constexpr uint16_t kEpoSetProtocolCommand = 253;
constexpr uint16_t kEpoAckCommand = 2;

// Size of the stream, which is left at its start; 0 for no stream.
long epoFileSize(FILE* stream);
// Above 0, whole records, at most 35 days.
bool epoIsValidFile(FILE* stream);
int epoDayCount(FILE* stream);
// Packets of three records, the last one padded.
int epoPacketCount(FILE* stream);
// The GPS week and seconds of week of the record at the stream's position (the first record
// right after a size query); false when 60 bytes cannot be read.
bool epoFirstSetTime(FILE* stream, uint16_t& week, uint32_t& secondsOfWeek);
// The same for the file's last record.
bool epoLastSetTime(FILE* stream, uint16_t& week, uint32_t& secondsOfWeek);
// The time of a record held in memory.
void epoRecordTime(const uint8_t* record, uint16_t& week, uint32_t& secondsOfWeek);
// The next packet from the stream's position: one whole record, then up to two more (a record
// not read in full is sent as zeros). False when not even the first record could be read.
bool epoReadPacket(int index, FILE* stream, uint8_t packet[kEpoPacketSize]);
void epoBuildPacket(uint16_t sequence, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                    uint8_t packet[kEpoPacketSize]);
// Back to the first record.
void epoResetSequence(FILE* stream);
// The packet that returns the receiver to NMEA sentences at the rate (an unknown rate as 0).
void epoBuildNmeaPacket(int baudRate, uint8_t packet[kEpoNmeaPacketSize]);

// EPO images in memory and copies of whole days. Nothing in the program calls these yet; they
// complete the library for tools that cut or repack assisted-GPS data.
constexpr int kEpoSetBytes = 1920;
constexpr int kEpoDayRecords = 128;
constexpr int kEpoRecordWords = 15;
constexpr uint16_t kEpoEndSequence = 0xFFFF;

// Six-hour sets in the stream (whole ones).
int epoSetCount(FILE* stream);
// The checks of epoIsValidFile and epoPacketCount for a size known without a stream.
bool epoIsValidSize(long size);
int epoPacketCountForSize(long size);
// Days begun: a day with any of its data counts as one.
int epoDayCountRoundedUp(FILE* stream);
int epoDayCountRoundedUpForSize(long size);
// Packet `n` of an image of `size` bytes, its records taken from the image (those past its last
// record zero). False when n is negative or past the last packet, or no record is left for it.
bool epoPacketFromImage(int n, const uint8_t* image, long size, uint8_t packet[kEpoPacketSize]);
// The packet that ends a transfer: three zero records, sequence 0xFFFF.
void epoBuildEndPacket(uint8_t packet[kEpoPacketSize]);
// The first `days` days (128 records each) from the source's start to the target's position.
// False when the source holds fewer bytes or a record cannot be read or written.
bool epoCopyDays(FILE* source, FILE* target, int days);
// The same between two images; false too when the target is smaller than the days.
bool epoCopyDaysInMemory(const uint8_t* source, long sourceSize, uint8_t* target, long targetSize, int days);
// A record as 15 words, each from two 16-bit halves (low half first), and back.
void epoLoadRecord(const uint16_t halves[2 * kEpoRecordWords], uint32_t words[kEpoRecordWords]);
void epoStoreRecord(const uint32_t words[kEpoRecordWords], uint16_t halves[2 * kEpoRecordWords]);
int epoConstant110();
