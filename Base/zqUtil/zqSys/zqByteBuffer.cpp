/*
 * Collects bytes in one heap block that append enlarges through grow. Growing may move the block,
 * so pointers from data() must be fetched again after an append.
 */
#include "zqByteBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

zqByteBuffer_C::~zqByteBuffer_C()
{
    free();
}

void zqByteBuffer_C::free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
}

void zqByteBuffer_C::clear()
{
    m_nLength = 0;
    if (m_pData)
        std::memset(m_pData, 0, static_cast<size_t>(m_nCapacity));
}

bool zqByteBuffer_C::grow(int needed)
{
    if (m_nCapacity == 0)
        m_nCapacity = 64;
    // With capacity 64, needing 100 gives (1 + 1) x 64 = 128. The result is always greater than
    // needed.
    const long long capacity = (static_cast<long long>(needed) / m_nCapacity + 1) * m_nCapacity;
    auto* data = capacity <= INT_MAX
                     ? static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(capacity)))
                     : nullptr;
    if (!data)
    {
        // A failed growth also discards the bytes collected so far.
        free();
        return false;
    }
    m_pData = data;
    m_nCapacity = static_cast<int>(capacity);
    return true;
}

bool zqByteBuffer_C::append(int n, const void* bytes)
{
    if (n <= 0 || !bytes)
        return false;
    const long long needed = static_cast<long long>(m_nLength) + n;
    if (needed > INT_MAX)
        return false;
    // An exact fit grows too, so at least one byte stays spare after an append.
    if (needed >= m_nCapacity && !grow(static_cast<int>(needed)))
        return false;
    if (!m_pData)
        return false;
    std::memcpy(m_pData + m_nLength, bytes, static_cast<size_t>(n));
    m_nLength = static_cast<int>(needed);
    return true;
}
