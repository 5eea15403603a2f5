/*
 * Edits single fields of a fixed 96-byte settings record and moves it between memory and disk.
 * readSystemCfg() fills the bytes, the accessors decode or patch words at fixed offsets, and
 * writeSystemCfg() refreshes the check byte before replacing the file. Setters that test their
 * value return false and leave the record untouched when it is out of range.
 */
#include "SystemCfg.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
uint32_t getU32(const std::array<uint8_t, SystemCfg_S::kSize>& b, size_t at)
{
    // The word is built byte by byte, lowest first, so neither the host's byte order nor its
    // alignment matters: 10 00 00 00 in hex reads as 16.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void putU32(std::array<uint8_t, SystemCfg_S::kSize>& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::string fsPath(const CString& path)
{
    return plat::wideToUtf8(path.str());
}
} // namespace

void SystemCfg_S::updateCheckByte()
{
    uint8_t x = 0;
    for (size_t i = 0; i < kSize; ++i)
    {
        // Byte 4 is left out so that its old value cannot influence the new one; running this
        // twice gives the same byte.
        if (i != 4)
            x ^= bytes[i];
    }
    bytes[4] = x;
}

int SystemCfg_S::getTimeZone() const
{
    // The cast through int16_t restores the sign: bytes FB FF make 0xFFFB, which is -5.
    return int16_t(uint16_t(bytes[6] | bytes[7] << 8));
}

bool SystemCfg_S::setTimeZone(int hours)
{
    if (hours < -12 || hours > 14)
        return false;
    const auto raw = uint16_t(int16_t(hours));
    bytes[6] = uint8_t(raw);
    bytes[7] = uint8_t(raw >> 8);
    return true;
}

uint32_t SystemCfg_S::getLogRate() const
{
    return getU32(bytes, 8);
}

void SystemCfg_S::setLogRate(uint32_t code)
{
    putU32(bytes, 8, code);
}

void SystemCfg_S::setLogRate2(uint32_t code)
{
    putU32(bytes, 12, code);
}

void SystemCfg_S::setLogRate3(uint32_t code)
{
    putU32(bytes, 16, code);
}

float SystemCfg_S::getLogStartSpeed() const
{
    return std::bit_cast<float>(getU32(bytes, 40));
}

bool SystemCfg_S::setLogStartSpeed(float kmh)
{
    // NaN needs its own test, since kmh < 0 is false for it.
    if (std::isnan(kmh) || kmh < 0.0f)
        return false;
    putU32(bytes, 40, std::bit_cast<uint32_t>(kmh));
    return true;
}

uint32_t SystemCfg_S::getSleepSeconds() const
{
    return getU32(bytes, 80);
}

bool SystemCfg_S::setSleepSeconds(uint32_t seconds)
{
    if (seconds < 10 || seconds > 9999)
        return false;
    putU32(bytes, 80, seconds);
    return true;
}

float SystemCfg_S::getFixedPoint92() const
{
    return float(getU32(bytes, 92)) * (1.0f / 256.0f);
}

bool SystemCfg_S::setFixedPoint92(float value)
{
    const double raw = std::trunc(double(value) * 256.0);
    // Out of the word's range the conversion would be undefined.
    if (std::isnan(raw) || raw < double(std::numeric_limits<int32_t>::min()) ||
        raw > double(std::numeric_limits<uint32_t>::max()))
        return false;
    // Negative values go through int32_t, because converting a negative double straight to
    // unsigned is undefined. So 1.5 is stored as 384, and -1 as -256, which is 0xFFFFFF00.
    putU32(bytes, 92, raw < 0 ? uint32_t(int32_t(raw)) : uint32_t(raw));
    return true;
}

bool readSystemCfg(const CString& path, SystemCfg_S& cfg)
{
    // Clearing first means no bytes of an earlier record survive a failed open or a short read.
    cfg.bytes.fill(0);
    std::FILE* f = std::fopen(fsPath(path).c_str(), "rb");
    if (!f)
        return false;
    (void)std::fread(cfg.bytes.data(), 1, SystemCfg_S::kSize, f);
    std::fclose(f);
    return true;
}

bool writeSystemCfg(SystemCfg_S& cfg, const CString& path, int* err)
{
    cfg.updateCheckByte();
    // The logger's settings are all in this file: a pulled drive or a kill keeps the old one.
    return plat::replaceFile(
        fsPath(path), std::string_view(reinterpret_cast<const char*>(cfg.bytes.data()), SystemCfg_S::kSize), err);
}
