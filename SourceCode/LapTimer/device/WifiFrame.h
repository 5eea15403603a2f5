#pragma once
// The WiFi loggers' packet: 0xFF, the command group, a big-endian 16-bit payload length, then the
// payload (sub-command in a request, status in a reply). The device is not authenticated, so a
// reply is read as exactly its head and its stated length, and anything longer than a download
// data packet, or not starting with 0xFF, ends the conversation instead of being resynchronised.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using wifiBytes_S = std::vector<uint8_t>;

constexpr size_t kWifiHeadBytes = 4;
// A reply fits 1024 bytes; a download data packet carries up to 1024 data bytes after 6 more.
constexpr size_t kWifiMaxReply = 1024;
constexpr size_t kWifiMaxPacket = 1034;
constexpr size_t kWifiChunkBytes = 1024;
// Chunk count and chunk index are 16-bit on the wire.
constexpr uint64_t kWifiMaxUploadBytes = 65535ull * kWifiChunkBytes;
// The most a download keeps, whatever the device announces: far above an hour logged at 25 Hz.
constexpr uint64_t kWifiMaxDownloadBytes = 256ull * 1024 * 1024;
// The destination field of a move by a fixed-width path.
constexpr size_t kWifiMoveFieldBytes = 128;

enum : uint8_t
{
    kWifiGroupControl = 0xFA,
    kWifiGroupSession = 0xFB,
    kWifiGroupQuery = 0xFC,
    kWifiGroupFile = 0xFD,
};

class wifiByteSource_V
{
public:
    virtual ~wifiByteSource_V() = default;
    // Up to capacity bytes into buffer; 0 when the stream ended, failed or its time ran out.
    virtual size_t readSome(uint8_t* buffer, size_t capacity) = 0;
};

class CWifiFrame
{
public:
    // FF, group, length, the sub-command and its parameters.
    static wifiBytes_S request(uint8_t group, uint8_t subCommand, const uint8_t* params = nullptr,
                               size_t paramCount = 0);
    // Race kind 0 drag, 1 circuit, 2 gpslog (anything else: circuit).
    static uint8_t raceKindByte(int raceKind);
    static wifiBytes_S sessionListRequest(int raceKind);
    // False (out empty) for an empty file or one whose chunks do not fit 16-bit fields.
    static bool uploadHeader(uint8_t uploadKind, uint64_t fileSize, wifiBytes_S& out);
    // count from 1 to kWifiChunkBytes.
    static wifiBytes_S uploadChunk(uint16_t index, const uint8_t* data, size_t count);
    // The same chunk appended to out (chunks go out back to back).
    static void appendUploadChunk(wifiBytes_S& out, uint16_t index, const uint8_t* data, size_t count);
    static uint8_t byteSum(const uint8_t* data, size_t count);
    // The move of the device's temporary upload file to the destination field.
    static wifiBytes_S moveRequest(const wifiBytes_S& field);
    // The path NUL-filled to 128 bytes (false when it does not fit with one NUL).
    static bool fixedMoveField(const std::string& path, wifiBytes_S& out);
    // The path and one NUL.
    static wifiBytes_S nulMoveField(const std::string& path);
    // Sub-command 8 (newForm) or 2; kind byte 1..3; file type 1 .BIN, 2 .DAT; the name up to 8
    // bytes, NUL-filled.
    static wifiBytes_S sessionFileRequest(bool newForm, uint8_t kindByte, uint8_t fileType,
                                          const std::string& name);
    // FB 09 with the device path and its NUL.
    static wifiBytes_S byPathRequest(const std::string& devicePath);

    // Reads one whole packet into out: the head, then exactly its stated length, never a byte of
    // the packet after it. Fails (out empty) when the stream ends first, the first byte is not
    // 0xFF, or the packet is longer than capacity (at most kWifiMaxPacket).
    static bool readPacket(wifiByteSource_V& source, wifiBytes_S& out, size_t capacity = kWifiMaxReply);

    static uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
    static uint32_t readU32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
};
