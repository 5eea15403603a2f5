#pragma once
// The drive logger's settings record CONFIG/SYSTEM.CFG: 96 bytes, little-endian, floats in IEEE
// single precision. Kept as raw bytes and read and written field by field, so every byte the
// settings dialog does not edit goes back exactly as it was read, whatever the host's layout.

#include "Platform/mfc/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct SystemCfg_S
{
    static constexpr size_t kSize = 96;
    std::array<uint8_t, kSize> bytes{};

    // Byte 4 becomes the XOR of the other 95, so the XOR of the whole record is 0.
    void updateCheckByte();

    int getTimeZone() const;
    bool setTimeZone(int hours); // -12 to +14
    uint32_t getLogRate() const;
    // The three rate words take any code; the dialog writes the same one to all three.
    void setLogRate(uint32_t code);
    void setLogRate2(uint32_t code);
    void setLogRate3(uint32_t code);
    bool isSleepEnabled() const { return bytes[32] != 0; }
    void setSleepEnabled(uint8_t value) { bytes[32] = value; }
    bool isBleEnabled() const { return bytes[34] != 0; }
    void setBleEnabled(uint8_t value) { bytes[34] = value; }
    bool isBuzzerEnabled() const { return bytes[35] != 0; }
    void setBuzzerEnabled(uint8_t value) { bytes[35] = value; }
    float getLogStartSpeed() const;
    bool setLogStartSpeed(float kmh); // at least 0, never NaN
    uint32_t getSleepSeconds() const;
    bool setSleepSeconds(uint32_t seconds); // 10 to 9999
    // Offset 92, in units of 1/256; the raw word is unsigned.
    float getFixedPoint92() const;
    bool setFixedPoint92(float value);
};

// Zero-fills, then reads up to 96 bytes: a short file leaves the tail zero. False only when the
// file cannot be opened.
bool readSystemCfg(const CString& path, SystemCfg_S& cfg);
// Recomputes the check byte and writes the 96 bytes in one piece; false when the file cannot be
// created or the write or close fails, with the errno in *err when asked.
bool writeSystemCfg(SystemCfg_S& cfg, const CString& path, int* err = nullptr);
