// The session header (.DAT) beside a binary log, read as each of its three kinds with every
// accessor the import uses.
#include "FuzzSupport.h"

#include "DevSessionHeader.h"

#include <cstring>

namespace
{
// Adds what the accessors return into a sum. Only the slot count has an expected range, so a bad
// read elsewhere shows only as a crash or a sanitizer report.
void readAll(CDevSessionHeader& h)
{
    unsigned long sink = h.getLogRateByte();
    // A null text is skipped; any other must end in a zero byte, or strlen runs past it.
    for (const char* text : {h.getTrackBlock(), h.getSecondBlock(), h.getTrackTypeText()})
        if (text)
            sink += std::strlen(text);
    // Reading the last byte shows that the block reaches its full stated size.
    if (const uint8_t* block = h.copyBeaconBlock())
        sink += block[CDevSessionHeader::kGateBlockSize - 1];
    for (int v : {h.getCircuitValueA(), h.getCircuitValueB(), h.getCircuitValueC(), int(h.getCircuitByteD())})
        sink += static_cast<unsigned>(v);
    // Cast before adding: two large ints could overflow as int, while unsigned sums wrap.
    sink += static_cast<unsigned>(h.getDragValueA()) + static_cast<unsigned>(h.getDragValueB());
    const int used = h.countUsedSlots();
    if (used < 0 || used > 4)
        fuzz::fail("used slot count out of range");
    int slots[4] = {-1, -1, -1, -1};
    h.getUsedSlots(slots);
    for (int v : {h.getSlot0Start(), h.getSlot0End(), h.getSlot0EndCopy()})
        sink += static_cast<unsigned>(v);
    // Slots run from 0 to 3, so -1 and 4 ask just past either end.
    for (int slot = -1; slot <= 4; ++slot)
        sink += static_cast<unsigned>(h.getSlotStart(slot)) + static_cast<unsigned>(h.getSlotEnd(slot));
    volatile double real = h.getLogValueA() + h.getLogValueB() + h.getLogValueC();
    real = real + h.getLogTenthsA() + h.getLogTenthsB();
    for (int v : {h.getLogValueD(), h.getLogValueE(), h.getLogMode()})
        sink += static_cast<unsigned>(v);
    int v[6];
    h.getLogValues6(v[0], v[1], v[2], v[3], v[4], v[5]);
    // The volatile store keeps the compiler from dropping the sum.
    volatile unsigned long keep = sink;
    (void)keep;
    (void)real;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::wide(fuzz::writeInput("session.DAT", data, size));
    for (int kind : {CDevSessionHeader::KIND_DRAG, CDevSessionHeader::KIND_CIRCUIT, CDevSessionHeader::KIND_DATALOG})
    {
        // A new header for each kind, so nothing carries over between readings of the same bytes.
        CDevSessionHeader header(kind, path);
        readAll(header);
    }
    return 0;
}
