#pragma once
// A growable byte buffer of the device link. The capacity is also the growth step.

#include <cstdint>

class zqByteBuffer_C
{
public:
    zqByteBuffer_C() = default;
    ~zqByteBuffer_C();
    zqByteBuffer_C(const zqByteBuffer_C&) = delete;
    zqByteBuffer_C& operator=(const zqByteBuffer_C&) = delete;

    bool append(int n, const void* bytes);
    // Capacity 0 becomes 64 first; then (needed / capacity + 1) x capacity.
    bool grow(int needed);
    void clear();
    void free();

    int capacity() const { return m_nCapacity; }
    int length() const { return m_nLength; }
    const uint8_t* data() const { return m_pData; }
    uint8_t* data() { return m_pData; }

private:
    int m_nCapacity = 0;
    int m_nLength = 0;
    uint8_t* m_pData = nullptr;
};
