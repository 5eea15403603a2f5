#pragma once
// A time as 100-ns units since 1601-01-01 UTC, held as two 32-bit words with the HIGH word
// first (the order the GPS records store them in).

#include <cstdint>

struct hxlFileTime_S
{
    static constexpr uint64_t kUnixEpoch = 116444736000000000ULL;

    uint32_t high;
    uint32_t low;

    uint64_t value() const { return (static_cast<uint64_t>(high) << 32) | low; }
    void setValue(uint64_t v)
    {
        high = static_cast<uint32_t>(v >> 32);
        low = static_cast<uint32_t>(v);
    }

    void setUnixTime(int64_t seconds, uint32_t milliseconds);
    bool toUnixTime(int64_t* seconds, uint32_t* milliseconds) const;
    // The time plus offsetSeconds broken down as UTC; false when it cannot be.
    bool toDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second,
                    int32_t offsetSeconds, uint32_t* milliseconds = nullptr) const;
};
