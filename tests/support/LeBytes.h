/*
 * Values and text are placed at byte offsets in a buffer that grows to fit, gaps filled with
 * zeros, and the result goes to a file or the caller. The setters return the object itself, so
 * calls chain, and a later one overwrites what it overlaps.
 */
#pragma once
// Builds little-endian binary fixtures field by field, as device files lay them out.

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace testenv
{
// Writes the value's bytes at p, least significant first (IEEE layout for floats).
template <typename T> void putLe(uint8_t* p, T value)
{
    static_assert(std::is_arithmetic_v<T>);
    uint64_t raw = 0;
    if constexpr (std::is_same_v<T, float>)
        raw = std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>)
        raw = std::bit_cast<uint64_t>(value);
    else
        raw = static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    // Shifting gives this order whatever the host's own: uint16_t 0x1234 becomes 34 12.
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8_t>(raw >> (8 * i));
}

class LeBytes
{
public:
    explicit LeBytes(size_t size = 0) : m_bytes(size, 0) {}

    // The argument's type sets the width: on an empty buffer, put(4, uint16_t{1}) leaves 6 bytes,
    // 00 00 00 00 01 00.
    template <typename T> LeBytes& put(size_t offset, T value)
    {
        if (m_bytes.size() < offset + sizeof(T))
            m_bytes.resize(offset + sizeof(T), 0);
        putLe(m_bytes.data() + offset, value);
        return *this;
    }

    // Writes no terminating zero; bytes after the text keep what they held.
    LeBytes& putText(size_t offset, const std::string& text)
    {
        if (m_bytes.size() < offset + text.size())
            m_bytes.resize(offset + text.size(), 0);
        std::memcpy(m_bytes.data() + offset, text.data(), text.size());
        return *this;
    }

    LeBytes& append(const LeBytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }

    // A smaller size drops the tail, a larger one adds zeros.
    LeBytes& resize(size_t size)
    {
        m_bytes.resize(size, 0);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }

    void writeTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_bytes.data()),
                  static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};
} // namespace testenv
