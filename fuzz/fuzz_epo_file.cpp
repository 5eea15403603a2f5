// The assisted-GPS EPO file as the upload reads it: its size judged, its first and last record's
// times, then every packet in turn. A file judged valid gives exactly its packet count of
// packets, each numbered and framed, and no packet after them.
#include "FuzzSupport.h"

#include "EpoFile.h"

#include <cstdio>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeInput("EPO.DAT", data, size);
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!stream)
        fuzz::fail("cannot open the input");
    if (epoFileSize(stream.get()) != static_cast<long>(size))
        fuzz::fail("the size differs from the file's");
    if (!epoIsValidFile(stream.get()))
        return 0;
    if (size == 0 || size % kEpoRecordSize != 0 || size > static_cast<size_t>(kEpoMaxBytes))
        fuzz::fail("a file of broken records judged valid");
    const int packets = epoPacketCount(stream.get());
    if (packets != static_cast<int>((size / kEpoRecordSize + kEpoPacketRecords - 1) / kEpoPacketRecords))
        fuzz::fail("a packet count that does not fit the records");
    (void)epoDayCount(stream.get());
    uint16_t week = 0;
    uint32_t seconds = 0;
    if (!epoLastSetTime(stream.get(), week, seconds) || seconds >= 604800u)
        fuzz::fail("no time for the last record");
    epoResetSequence(stream.get());
    if (!epoFirstSetTime(stream.get(), week, seconds) || seconds >= 604800u)
        fuzz::fail("no time for the first record");
    epoResetSequence(stream.get());
    uint8_t packet[kEpoPacketSize];
    for (int i = 0; i < packets; ++i)
    {
        if (!epoReadPacket(i, stream.get(), packet))
            fuzz::fail("a packet of the count missing");
        if (packet[0] != 0x04 || packet[1] != 0x24 || packet[kEpoPacketSize - 2] != 0x0D ||
            packet[kEpoPacketSize - 1] != 0x0A)
            fuzz::fail("a packet without its frame");
    }
    if (epoReadPacket(packets, stream.get(), packet))
        fuzz::fail("a packet after the last record");
    return 0;
}
