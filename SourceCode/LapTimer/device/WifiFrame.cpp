/*
 * Builds the packets sent to the device and reads the device's packets from a byte source. Each
 * packet starts with 0xFF, a group byte and a two-byte length, high byte first, that counts what
 * follows the head. request() adds that head to a sub-command and its parameters, and the other
 * builders mostly prepare parameters for it; appendUploadChunk() writes its own head to avoid a
 * copy per chunk. The functions keep no state between calls.
 */
#include "WifiFrame.h"

#include <algorithm>

namespace
{
void putU16(wifiBytes_S& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

bool readExactly(wifiByteSource_V& source, uint8_t* buffer, size_t count)
{
    while (count > 0)
    {
        const size_t got = source.readSome(buffer, count);
        // Zero means that the source has no more to give. A count above the request is refused
        // too, since it would wrap the remaining count.
        if (got == 0 || got > count)
            return false;
        buffer += got;
        count -= got;
    }
    return true;
}
} // namespace

wifiBytes_S CWifiFrame::request(uint8_t group, uint8_t subCommand, const uint8_t* params, size_t paramCount)
{
    wifiBytes_S out;
    out.reserve(kWifiHeadBytes + 1 + paramCount);
    out.push_back(0xFF);
    out.push_back(group);
    // The length includes the sub-command but not the head. The session list request for race kind
    // 1 has one parameter, so its length is 2 and the packet is six bytes long.
    putU16(out, static_cast<uint16_t>(1 + paramCount));
    out.push_back(subCommand);
    if (paramCount > 0)
        out.insert(out.end(), params, params + paramCount);
    return out;
}

uint8_t CWifiFrame::raceKindByte(int raceKind)
{
    return raceKind == 0 ? 1 : raceKind == 2 ? 3 : 2;
}

wifiBytes_S CWifiFrame::sessionListRequest(int raceKind)
{
    const uint8_t kind = raceKindByte(raceKind);
    return request(kWifiGroupSession, 0x01, &kind, 1);
}

bool CWifiFrame::uploadHeader(uint8_t uploadKind, uint64_t fileSize, wifiBytes_S& out)
{
    out.clear();
    if (fileSize == 0 || fileSize > kWifiMaxUploadBytes)
        return false;
    // Rounded up, so a last partial chunk counts: one byte more than a full chunk makes two.
    const auto chunks = static_cast<uint16_t>((fileSize + kWifiChunkBytes - 1) / kWifiChunkBytes);
    const auto size = static_cast<uint32_t>(fileSize);
    const uint8_t params[7] = {uploadKind,
                               static_cast<uint8_t>(chunks >> 8),
                               static_cast<uint8_t>(chunks),
                               static_cast<uint8_t>(size >> 24),
                               static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size)};
    out = request(kWifiGroupQuery, 0x02, params, sizeof params);
    return true;
}

uint8_t CWifiFrame::byteSum(const uint8_t* data, size_t count)
{
    // Sixteen running sums modulo 256 over fixed blocks: the compiler turns the block into
    // vector adds, where one running sum goes a byte at a time over every upload.
    constexpr size_t kLanes = 16;
    uint8_t lanes[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        for (size_t k = 0; k < kLanes; ++k)
            lanes[k] = static_cast<uint8_t>(lanes[k] + data[i + k]);
    }
    uint8_t sum = 0;
    for (; i < count; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    // The order of the additions does not matter modulo 256, so the lanes can be added last.
    // Twenty bytes of 16 leave 16 in each lane and 64 from the four left over; 64 + 256 is 320,
    // which gives 64.
    for (uint8_t lane : lanes)
        sum = static_cast<uint8_t>(sum + lane);
    return sum;
}

wifiBytes_S CWifiFrame::uploadChunk(uint16_t index, const uint8_t* data, size_t count)
{
    wifiBytes_S out;
    appendUploadChunk(out, index, data, count);
    return out;
}

void CWifiFrame::appendUploadChunk(wifiBytes_S& out, uint16_t index, const uint8_t* data, size_t count)
{
    count = std::min(count, kWifiChunkBytes);
    out.push_back(0xFF);
    out.push_back(kWifiGroupQuery);
    // The 4 stands for the sub-command, the two index bytes and the checksum, which covers the
    // data alone.
    putU16(out, static_cast<uint16_t>(count + 4));
    out.push_back(0x03);
    putU16(out, index);
    out.push_back(byteSum(data, count));
    out.insert(out.end(), data, data + count);
}

wifiBytes_S CWifiFrame::moveRequest(const wifiBytes_S& field)
{
    static const char kTemp[] = "/temp.bin ";
    // The space at the end separates the source from the destination that follows. The literal's
    // own NUL is left out, as it would end the text before the destination.
    wifiBytes_S params(kTemp, kTemp + sizeof kTemp - 1);
    params.insert(params.end(), field.begin(), field.end());
    return request(kWifiGroupFile, 0x01, params.data(), params.size());
}

bool CWifiFrame::fixedMoveField(const std::string& path, wifiBytes_S& out)
{
    out.clear();
    // A path as long as the field is refused too, so at least one NUL always follows the text.
    if (path.size() >= kWifiMoveFieldBytes)
        return false;
    out.assign(kWifiMoveFieldBytes, 0);
    std::copy(path.begin(), path.end(), out.begin());
    return true;
}

wifiBytes_S CWifiFrame::nulMoveField(const std::string& path)
{
    wifiBytes_S out(path.begin(), path.end());
    out.push_back(0);
    return out;
}

wifiBytes_S CWifiFrame::sessionFileRequest(bool newForm, uint8_t kindByte, uint8_t fileType,
                                           const std::string& name)
{
    // Three leading bytes and eight for the name: a shorter name is padded with zeros and a longer
    // one is cut. Both forms send the same parameters and differ only in the sub-command.
    uint8_t params[11] = {kindByte, fileType, 2};
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), params + 3);
    return request(kWifiGroupSession, newForm ? 0x08 : 0x02, params, sizeof params);
}

wifiBytes_S CWifiFrame::byPathRequest(const std::string& devicePath)
{
    const wifiBytes_S params = nulMoveField(devicePath);
    return request(kWifiGroupSession, 0x09, params.data(), params.size());
}

bool CWifiFrame::readPacket(wifiByteSource_V& source, wifiBytes_S& out, size_t capacity)
{
    out.clear();
    capacity = std::min(capacity, kWifiMaxPacket);
    uint8_t head[kWifiHeadBytes];
    if (!readExactly(source, head, sizeof head) || head[0] != 0xFF)
        return false;
    // The announced length is checked before any memory is taken for it. A refused packet's body
    // stays unread, so the stream is then out of step. A length of 0 is valid and yields the bare
    // head, which is why callers test the size before they read byte 4.
    const size_t total = kWifiHeadBytes + readU16(head + 2);
    if (total > capacity)
        return false;
    out.assign(head, head + kWifiHeadBytes);
    out.resize(total);
    if (!readExactly(source, out.data() + kWifiHeadBytes, total - kWifiHeadBytes))
    {
        out.clear();
        return false;
    }
    return true;
}
