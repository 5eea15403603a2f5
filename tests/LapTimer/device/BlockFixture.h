#pragma once
// Blocks of the block-reading logger's dump, laid out at the logger's record offsets.

#include "BlockDump.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace blockfixture
{
struct BlockRec
{
    const char* date; // DDMMYY
    const char* time; // hhmmss
    float height;
    float speed;
    const char* lat;
    char ns;
    const char* lon;
    char ew;
};

// A record at offset `at` of the block, laid out at the logger's offsets.
inline void putRecord(std::vector<uint8_t>& block, size_t at, const BlockRec& r)
{
    uint8_t* p = block.data() + at;
    std::memset(p, ',', 46);
    std::memcpy(p + 0, r.date, std::strlen(r.date));
    std::memcpy(p + 7, r.time, std::strlen(r.time));
    std::memcpy(p + 15, &r.height, 4);
    std::memcpy(p + 19, &r.speed, 4);
    std::memcpy(p + 23, r.lat, std::strlen(r.lat));
    p[33] = static_cast<uint8_t>(r.ns);
    std::memcpy(p + 34, r.lon, std::strlen(r.lon));
    p[45] = static_cast<uint8_t>(r.ew);
}

// A block with records every 36 bytes from `first`; the end offset after the last.
inline std::vector<uint8_t> block(const std::vector<BlockRec>& recs, uint16_t first = 4)
{
    std::vector<uint8_t> b(kBlockDumpBlockSize, 0xFF);
    // The layout's records overlap as read (36-byte step, 46 bytes read): later ones win.
    for (size_t i = 0; i < recs.size(); ++i)
        putRecord(b, first + 36 * i, recs[i]);
    const uint16_t end = static_cast<uint16_t>(first + 36 * recs.size());
    b[0] = first & 0xFF;
    b[1] = first >> 8;
    b[2] = end & 0xFF;
    b[3] = end >> 8;
    return b;
}

inline const BlockRec kMunich = {"140325", "093015", 520.5f, 42.0f, "4807.038", 'N', "01131.000", 'E'};

} // namespace blockfixture
