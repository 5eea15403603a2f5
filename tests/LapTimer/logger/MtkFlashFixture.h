/*
 * Composes sector images through chained calls on Sector, which dump then joins into one flash
 * image. The constructor writes the header; entry, marker, record and raw write at m_pos and
 * advance it, so call order is the order in flash. A mask change is not remembered: after an entry
 * that switches the layout, the caller passes the new mask to the record calls that follow. The
 * caller also keeps the content within kSize.
 */
#pragma once
// Builds MediaTek flash sectors byte by byte for the dump parser tests: a 512-byte header with
// its mask and separator, then settings-change entries, firmware markers and records laid out
// field by field with the standard sizes; the rest stays erased (0xFF).

#include "support/LeBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mtkfixture
{
// fields() writes in ascending bit order, except that F_ELE, F_AZI and F_SNR repeat inside each
// satellite block and are left out when F_SID is not set.
enum : uint32_t
{
    F_UTC = 1u << 0,
    F_VALID = 1u << 1,
    F_LAT = 1u << 2,
    F_LON = 1u << 3,
    F_HEIGHT = 1u << 4,
    F_SPEED = 1u << 5,
    F_HEADING = 1u << 6,
    F_DSTA = 1u << 7,
    F_DAGE = 1u << 8,
    F_PDOP = 1u << 9,
    F_HDOP = 1u << 10,
    F_VDOP = 1u << 11,
    F_NSAT = 1u << 12,
    F_SID = 1u << 13,
    F_ELE = 1u << 14,
    F_AZI = 1u << 15,
    F_SNR = 1u << 16,
    F_RCR = 1u << 17,
    F_MS = 1u << 18,
    F_DIST = 1u << 19,
    // 4 + 2 + 8 + 8 + 4 + 4 + 2 = 32 bytes of fields, 34 with '*' and the checksum.
    BASIC = F_UTC | F_VALID | F_LAT | F_LON | F_HEIGHT | F_SPEED | F_RCR,
};

struct Sat
{
    uint8_t id = 0;
    uint8_t used = 0;
    int16_t ele = 0;
    uint16_t azi = 0;
    uint16_t snr = 0;
};

struct Rec
{
    uint32_t utc = 0;
    uint16_t valid = 0;
    double lat = 0.0, lon = 0.0;
    float height = 0.0f, speed = 0.0f, heading = 0.0f;
    uint16_t dsta = 0;
    float dage = 0.0f;
    uint16_t pdop = 0, hdop = 0, vdop = 0;
    uint8_t satsUsed = 0, satsInView = 0;
    std::vector<Sat> sats;
    uint8_t satCountByte = 0; // written as the count when sats is empty (255 or 0 mean none)
    uint16_t rcr = 0;
    uint16_t ms = 0;
    double dist = 0.0;
};

class Sector
{
public:
    static constexpr size_t kSize = 65536;

    explicit Sector(uint32_t mask, bool goodSeparator = true) : m_b(kSize)
    {
        std::fill(m_b.bytes().begin(), m_b.bytes().end(), 0xFF);
        // These writes fill offsets 0 to 19 without a gap, with the mask at 2. Offsets 20 to 51
        // are zeroed next, and 52 to 507 stay 0xFF.
        m_b.put<uint16_t>(0, 7).put<uint32_t>(2, mask).put<uint16_t>(6, 1);
        m_b.put<uint32_t>(8, 0).put<uint32_t>(12, 0).put<uint32_t>(16, 0);
        for (size_t i = 20; i < 52; ++i)
            m_b.bytes()[i] = 0;
        for (size_t i = 508; i < 512; ++i)
            m_b.bytes()[i] = goodSeparator ? 0xBB : 0xBA;
    }

    // Writes 16 bytes: seven 0xAA, the kind, a 32-bit value and four 0xBB. The tests use kind 2 to
    // switch the record mask.
    Sector& entry(uint8_t kind, uint32_t value)
    {
        for (int i = 0; i < 7; ++i)
            m_b.put<uint8_t>(m_pos + i, 0xAA);
        m_b.put<uint8_t>(m_pos + 7, kind).put<uint32_t>(m_pos + 8, value);
        for (int i = 12; i < 16; ++i)
            m_b.put<uint8_t>(m_pos + i, 0xBB);
        m_pos += 16;
        return *this;
    }

    // A firmware marker; its full length is what the letter says (16 or 46 bytes).
    Sector& marker(const std::string& text, size_t length)
    {
        // The text must not be longer than length: m_pos moves by length alone, so the next write
        // would overwrite the tail.
        m_b.putText(m_pos, text);
        for (size_t i = text.size(); i < length; ++i)
            m_b.put<uint8_t>(m_pos + i, 0);
        m_pos += length;
        return *this;
    }

    // The record's fields in the given layout; returns their bytes.
    std::vector<uint8_t> fields(uint32_t mask, const Rec& r) const
    {
        testenv::LeBytes f;
        size_t o = 0;
        // The argument's type sets the field width, so the casts below matter: uint8_t(0) writes
        // one byte, where a bare 0 would write a whole int.
        auto put = [&](auto v) {
            f.put(o, v);
            o += sizeof(v);
        };
        if (mask & F_UTC)
            put(r.utc);
        if (mask & F_VALID)
            put(r.valid);
        if (mask & F_LAT)
            put(r.lat);
        if (mask & F_LON)
            put(r.lon);
        if (mask & F_HEIGHT)
            put(r.height);
        if (mask & F_SPEED)
            put(r.speed);
        if (mask & F_HEADING)
            put(r.heading);
        if (mask & F_DSTA)
            put(r.dsta);
        if (mask & F_DAGE)
            put(r.dage);
        if (mask & F_PDOP)
            put(r.pdop);
        if (mask & F_HDOP)
            put(r.hdop);
        if (mask & F_VDOP)
            put(r.vdop);
        if (mask & F_NSAT)
        {
            // In view goes before used, the reverse of their order in Rec.
            put(r.satsInView);
            put(r.satsUsed);
        }
        if (mask & F_SID)
        {
            // Without satellites the group still takes 4 bytes, and the elevation, azimuth and
            // signal fields are left out.
            if (r.sats.empty())
            {
                put(uint8_t(0));
                put(uint8_t(0));
                put(uint16_t(r.satCountByte));
            }
            for (const Sat& s : r.sats)
            {
                put(s.id);
                put(s.used);
                // The total is repeated in each block: three satellites with all optional fields
                // make 3 * 10 = 30 bytes, and each block says 3.
                put(static_cast<uint16_t>(r.sats.size()));
                if (mask & F_ELE)
                    put(s.ele);
                if (mask & F_AZI)
                    put(s.azi);
                if (mask & F_SNR)
                    put(s.snr);
            }
        }
        if (mask & F_RCR)
            put(r.rcr);
        if (mask & F_MS)
            put(r.ms);
        if (mask & F_DIST)
            put(r.dist);
        return f.bytes();
    }

    // Covers the bytes passed in; record() leaves '*' out of the sum. An empty list gives 0.
    static uint8_t xorOf(const std::vector<uint8_t>& bytes)
    {
        uint8_t sum = 0;
        for (uint8_t b : bytes)
            sum ^= b;
        return sum;
    }

    // Fields, the stray bytes, '*' and the checksum byte.
    Sector& record(uint32_t mask, const Rec& r, uint8_t checksum, const std::vector<uint8_t>& stray = {})
    {
        // The checksum is written as given, so the caller decides whether it matches and whether
        // it covers the stray bytes.
        const std::vector<uint8_t> f = fields(mask, r);
        raw(f);
        raw(stray);
        raw({'*', checksum});
        return *this;
    }

    // Fields followed by the correct checksum (n = 0).
    Sector& record(uint32_t mask, const Rec& r) { return record(mask, r, xorOf(fields(mask, r))); }

    Sector& raw(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            m_b.put<uint8_t>(m_pos++, b);
        return *this;
    }

    // Moves without writing: a jump forward over untouched space leaves 0xFF there, and a jump
    // back overwrites.
    Sector& at(size_t pos)
    {
        m_pos = pos;
        return *this;
    }
    size_t pos() const { return m_pos; }
    const std::vector<uint8_t>& bytes() const { return m_b.bytes(); }

private:
    testenv::LeBytes m_b;
    size_t m_pos = 512;
};

inline testenv::LeBytes dump(const std::vector<Sector>& sectors)
{
    // Sectors follow each other with no gap, so the one at index i starts at i * 65536.
    testenv::LeBytes out;
    for (const Sector& s : sectors)
        out.bytes().insert(out.bytes().end(), s.bytes().begin(), s.bytes().end());
    return out;
}
} // namespace mtkfixture
