/*
 * Reads one session header into a zeroed byte array when constructed, then decodes fields from it
 * at fixed offsets on each call. The kind given to the constructor sets how many bytes are read
 * and which getters answer with file data. The array has the size of the largest kind, so every
 * offset used here stays inside it, and bytes beyond a smaller header read as zero. Only the two
 * circuit texts are copied out up front, because their fields may lack a terminator.
 */
#include "DevSessionHeader.h"

#include "Platform/Utf.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace
{
// Drag header.
constexpr int kDragType = 19;
constexpr int kDragUnit = 20;
constexpr int kDragLogRate = 21;
// Four state bytes, one per slot, at 50..53.
constexpr int kSlotOff = 50;
// Four pairs of 32-bit start and end values, 8 bytes per slot; the pair of slot 3 ends at byte 87,
// the last of the drag header.
constexpr int kSlots = 56;
// Circuit header.
constexpr int kGateBlock = 136;
constexpr int kTrackSource = 1024;
// This width and kBeaconFileNameSize must match the member arrays, which hold one more byte for
// the NUL.
constexpr int kTrackSourceSize = 11;
constexpr int kOpenTrack = 1035;
constexpr int kMinLapTime = 1036;
constexpr int kCircuitByteD = 1038;
constexpr int kBeaconCount = 1064;
constexpr int kCircuitLogRate = 1092;
constexpr int kBeaconFileName = 1096;
constexpr int kBeaconFileNameSize = 64;
constexpr int kGateWidth = 1160;
// Data-log header.
constexpr int kLogValueA = 4;
constexpr int kLogValueB = 8;
constexpr int kLogValueC = 12;
constexpr int kLogTenthsA = 16;
constexpr int kLogTenthsB = 20;
constexpr int kLogValueD = 24;
constexpr int kLogValueE = 28;
constexpr int kLogMode = 32;
// Seven bytes holding six values: a 16-bit one at 36, then five single bytes at 38..42, just
// before the log rate.
constexpr int kLogValues6 = 36;
constexpr int kDataLogRate = 43;

// A fixed text field up to its first NUL or its width, whichever comes first.
void copyBounded(char* dest, const uint8_t* field, size_t width)
{
    // dest needs width + 1 bytes, since a field without a NUL is copied at full width before the
    // terminator is added.
    const size_t length = strnlen(reinterpret_cast<const char*>(field), width);
    std::memcpy(dest, field, length);
    dest[length] = '\0';
}
} // namespace

int CDevSessionHeader::kindOfRaceType(int raceType)
{
    if (raceType == 4)
        return KIND_DRAG;
    if (raceType == 5)
        return KIND_DATALOG;
    return KIND_CIRCUIT;
}

CDevSessionHeader::CDevSessionHeader(int kind, const std::wstring& path) : m_nKind(kind)
{
    int size = 0;
    if (kind == KIND_DRAG)
        size = kDragSize;
    else if (kind == KIND_CIRCUIT)
        size = kCircuitSize;
    else if (kind == KIND_DATALOG)
        size = kDataLogSize;
    // An unknown kind opens no file and leaves every byte zero.
    if (size == 0)
        return;
    if (FILE* file = std::fopen(plat::wideToUtf8(path).c_str(), "rb"))
    {
        const size_t got = std::fread(m_bytes, 1, static_cast<size_t>(size), file);
        (void)got; // a short file leaves the rest zero
        std::fclose(file);
    }
    if (kind == KIND_CIRCUIT)
    {
        copyBounded(m_szTrackSource, m_bytes + kTrackSource, kTrackSourceSize);
        copyBounded(m_szBeaconFileName, m_bytes + kBeaconFileName, kBeaconFileNameSize);
    }
}

int16_t CDevSessionHeader::i16At(int offset) const
{
    // The cast restores the sign: bytes FF FF give -1.
    return static_cast<int16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
}

uint32_t CDevSessionHeader::u32At(int offset) const
{
    // Each byte is widened to unsigned before shifting, so a high top byte is never shifted into
    // the sign bit of an int.
    return static_cast<uint32_t>(m_bytes[offset]) | (static_cast<uint32_t>(m_bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(m_bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(m_bytes[offset + 3]) << 24);
}

float CDevSessionHeader::f32At(int offset) const
{
    // Reinterprets the assembled bits as a float, with no numeric conversion.
    return std::bit_cast<float>(u32At(offset));
}

uint8_t CDevSessionHeader::getLogRateByte() const
{
    if (m_nKind == KIND_DRAG)
        return byteAt(kDragLogRate);
    if (m_nKind == KIND_CIRCUIT)
        return byteAt(kCircuitLogRate);
    return byteAt(kDataLogRate);
}

const char* CDevSessionHeader::getTrackBlock() const
{
    // For a circuit header this is never null; a missing file gives an empty string.
    return m_nKind == KIND_CIRCUIT ? m_szTrackSource : nullptr;
}

const char* CDevSessionHeader::getSecondBlock() const
{
    return m_nKind == KIND_CIRCUIT ? m_szBeaconFileName : nullptr;
}

const char* CDevSessionHeader::getTrackTypeText() const
{
    if (m_nKind != KIND_CIRCUIT)
        return nullptr;
    // Only the value 1 means open, so a missing file reads as "CT".
    return byteAt(kOpenTrack) == 1 ? "OT" : "CT";
}

const uint8_t* CDevSessionHeader::copyBeaconBlock()
{
    if (m_nKind != KIND_CIRCUIT)
        return nullptr;
    // The returned pointer refers to a member buffer: it lives as long as this object, and the
    // next call fills the same buffer again.
    std::memcpy(m_gateBlock, m_bytes + kGateBlock, kGateBlockSize);
    return m_gateBlock;
}

int CDevSessionHeader::getCircuitValueA() const
{
    return m_nKind == KIND_CIRCUIT ? i32At(kBeaconCount) : 0;
}

int CDevSessionHeader::getCircuitValueB() const
{
    return m_nKind == KIND_CIRCUIT ? i32At(kGateWidth) : 0;
}

int CDevSessionHeader::getCircuitValueC() const
{
    return m_nKind == KIND_CIRCUIT ? i16At(kMinLapTime) : 0;
}

uint8_t CDevSessionHeader::getCircuitByteD() const
{
    return m_nKind == KIND_CIRCUIT ? byteAt(kCircuitByteD) : 0;
}

int CDevSessionHeader::getDragValueA() const
{
    // Read as a signed byte, so FF gives -1 rather than 255.
    return m_nKind == KIND_DRAG ? static_cast<int8_t>(byteAt(kDragType)) : 0;
}

int CDevSessionHeader::getDragValueB() const
{
    return m_nKind == KIND_DRAG ? static_cast<int8_t>(byteAt(kDragUnit)) : 0;
}

int CDevSessionHeader::countUsedSlots() const
{
    int count = 0;
    // A zero byte marks a used slot. The kind is not checked, so a header that was never read
    // counts all 4 as used.
    for (int slot = 0; slot < 4; ++slot)
        count += byteAt(kSlotOff + slot) == 0 ? 1 : 0;
    return count;
}

void CDevSessionHeader::getUsedSlots(int* slots) const
{
    if (!slots)
        return;
    // Writes the indices of used slots packed at the front and leaves later entries untouched; the
    // caller provides room for up to 4 and takes the number from countUsedSlots(). State bytes 0,
    // 1, 0, 1 give 0 and 2.
    int n = 0;
    for (int slot = 0; slot < 4; ++slot)
    {
        if (byteAt(kSlotOff + slot) == 0)
            slots[n++] = slot;
    }
}

int CDevSessionHeader::getSlot0Start() const
{
    // Slot 0 is returned whatever its state byte says.
    return m_nKind == KIND_DRAG ? i32At(kSlots) : -1;
}

int CDevSessionHeader::getSlot0End() const
{
    return m_nKind == KIND_DRAG ? i32At(kSlots + 4) : -1;
}

// Only an explicit "not in use" byte (1) hides a slot's values; slot 0 has its own getters.
bool CDevSessionHeader::slotInUseForValues(int slot) const
{
    // This test is looser than the one in countUsedSlots(): a state byte of 2 is not counted as
    // used, yet its values are still returned. The range check also keeps the computed offsets
    // inside the slot table.
    return m_nKind == KIND_DRAG && slot >= 1 && slot <= 3 && byteAt(kSlotOff + slot) != 1;
}

int CDevSessionHeader::getSlotStart(int slot) const
{
    // For slot 2 the start is at 56 + 16 = 72 and the end at 76.
    return slotInUseForValues(slot) ? i32At(kSlots + slot * 8) : -1;
}

int CDevSessionHeader::getSlotEnd(int slot) const
{
    return slotInUseForValues(slot) ? i32At(kSlots + slot * 8 + 4) : -1;
}

float CDevSessionHeader::getLogValueA() const
{
    return f32At(kLogValueA);
}

float CDevSessionHeader::getLogValueB() const
{
    return f32At(kLogValueB);
}

float CDevSessionHeader::getLogValueC() const
{
    return f32At(kLogValueC);
}

double CDevSessionHeader::getLogTenthsA() const
{
    // Stored as an unsigned count of tenths: 125 gives 12.5.
    return u32At(kLogTenthsA) / 10.0;
}

double CDevSessionHeader::getLogTenthsB() const
{
    return u32At(kLogTenthsB) / 10.0;
}

int CDevSessionHeader::getLogValueD() const
{
    return i32At(kLogValueD);
}

int CDevSessionHeader::getLogValueE() const
{
    return i32At(kLogValueE);
}

int CDevSessionHeader::getLogMode() const
{
    // Stored modes 1 and 2 become 0 and 1; everything else, including the 0 of a missing file,
    // becomes 2.
    const int mode = i32At(kLogMode);
    if (mode == 1)
        return 0;
    if (mode == 2)
        return 1;
    return 2;
}

void CDevSessionHeader::getLogValues6(int& v1, int& v2, int& v3, int& v4, int& v5, int& v6) const
{
    // Only the first value is 16 bits wide, so the offsets of the others start at 2; all six are
    // sign-extended.
    v1 = i16At(kLogValues6);
    v2 = static_cast<int8_t>(byteAt(kLogValues6 + 2));
    v3 = static_cast<int8_t>(byteAt(kLogValues6 + 3));
    v4 = static_cast<int8_t>(byteAt(kLogValues6 + 4));
    v5 = static_cast<int8_t>(byteAt(kLogValues6 + 5));
    v6 = static_cast<int8_t>(byteAt(kLogValues6 + 6));
}
