#pragma once
// The session header file (".DAT") beside a lap timer's binary log: the session's settings as
// the device recorded them. The kind follows the session's race type: 0 drag (88 bytes),
// 1 circuit (1164 bytes; every race type but drag and data log), 2 data log (68 bytes).
// A short or missing file reads as zeros beyond its end.

#include <cstdint>
#include <string>

class CDevSessionHeader
{
public:
    enum
    {
        KIND_DRAG = 0,
        KIND_CIRCUIT = 1,
        KIND_DATALOG = 2
    };
    static constexpr int kDragSize = 88;
    static constexpr int kCircuitSize = 1164;
    static constexpr int kDataLogSize = 68;
    static constexpr int kGateBlockSize = 888;

    // The header kind of a session race type (4 drag, 5 data log, others circuit).
    static int kindOfRaceType(int raceType);

    CDevSessionHeader(int kind, const std::wstring& path);
    ~CDevSessionHeader() = default;

    int getKind() const { return m_nKind; }
    uint8_t getLogRateByte() const;

    // Circuit header; each gives 0 or null for another kind. The texts are NUL-terminated
    // copies of their fixed fields, which the file need not terminate.
    const char* getTrackBlock() const;
    const char* getSecondBlock() const;
    const char* getTrackTypeText() const;
    const uint8_t* copyBeaconBlock();
    int getCircuitValueA() const; // beacon count
    int getCircuitValueB() const; // gate width, m
    int getCircuitValueC() const; // minimum lap time, s
    uint8_t getCircuitByteD() const;

    // Drag header.
    int getDragValueA() const; // drag type
    int getDragValueB() const; // unit: 0 metric, 1 imperial
    int countUsedSlots() const;
    void getUsedSlots(int* slots) const;
    int getSlot0Start() const;
    int getSlot0End() const;
    int getSlot0EndCopy() const { return getSlot0End(); }
    int getSlotStart(int slot) const;
    int getSlotEnd(int slot) const;

    // Data-log header (read whatever the kind).
    float getLogValueA() const;
    float getLogValueB() const;
    float getLogValueC() const;
    double getLogTenthsA() const;
    double getLogTenthsB() const;
    int getLogValueD() const;
    int getLogValueE() const;
    int getLogMode() const;
    void getLogValues6(int& v1, int& v2, int& v3, int& v4, int& v5, int& v6) const;

private:
    uint8_t byteAt(int offset) const { return m_bytes[offset]; }
    int16_t i16At(int offset) const;
    uint32_t u32At(int offset) const;
    int32_t i32At(int offset) const { return static_cast<int32_t>(u32At(offset)); }
    float f32At(int offset) const;
    bool slotInUseForValues(int slot) const;

    int m_nKind;
    uint8_t m_bytes[kCircuitSize] = {};
    uint8_t m_gateBlock[kGateBlockSize] = {};
    char m_szTrackSource[11 + 1] = {};
    char m_szBeaconFileName[64 + 1] = {};
};
