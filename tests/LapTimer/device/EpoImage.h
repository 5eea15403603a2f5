#pragma once
// Assisted-GPS files made up for the upload tests, and the check of what a receiver got.

#include "EpoFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace epotest
{
// n records; record i names GPS hour `hour0 + 6 * (i / 32)` (one set every six hours).
inline std::vector<uint8_t> epoImage(int records, uint32_t hour0 = 420000)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(records) * kEpoRecordSize);
    for (int i = 0; i < records; ++i)
    {
        uint8_t* r = bytes.data() + static_cast<size_t>(i) * kEpoRecordSize;
        for (int k = 0; k < kEpoRecordSize; ++k)
            r[k] = static_cast<uint8_t>(i * 7 + k);
        const uint32_t hour = hour0 + 6u * static_cast<uint32_t>(i / 32);
        r[0] = hour & 0xFF;
        r[1] = (hour >> 8) & 0xFF;
        r[2] = (hour >> 16) & 0xFF;
        r[10] = r[11] = 0;
    }
    return bytes;
}

// The records the receiver got: the file's, then the zero padding of a day's last packet.
inline bool sameRecords(const std::vector<uint8_t>& got, const std::vector<uint8_t>& file)
{
    return got.size() >= file.size() && std::equal(file.begin(), file.end(), got.begin()) &&
           std::all_of(got.begin() + static_cast<long>(file.size()), got.end(),
                       [](uint8_t b) { return b == 0; });
}
} // namespace epotest
