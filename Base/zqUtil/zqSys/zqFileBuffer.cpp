/*
 * Keeps bytes in one reallocated block with a capacity and a used length, and moves whole files in
 * and out of it. Appending and loading both get their room from grow, which zeroes whatever it
 * adds. The kind given at construction decides whether loading or saving works; appending works
 * with either. When grow fails it releases the block, so the earlier content is gone and the
 * length is 0.
 */
#include "zqFileBuffer.h"

#include "zqFileSys.h"
#include "zqPath.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

zqFileBuffer_C::zqFileBuffer_C(int kind) : m_nKind(kind) {}

zqFileBuffer_C::~zqFileBuffer_C()
{
    free();
}

int zqFileBuffer_C::roundCapacity(int n)
{
    // Moves to the next step even from an exact multiple: 100 gives 20480 and 20480 gives 40960.
    // The result thus exceeds n, which leaves loadFile its trailing zero byte.
    const long long rounded = (static_cast<long long>(n) / kGrowStep) * kGrowStep + kGrowStep;
    return rounded > INT_MAX ? INT_MAX : static_cast<int>(rounded);
}

void zqFileBuffer_C::free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
}

void zqFileBuffer_C::clear()
{
    m_nLength = 0;
    if (m_pData)
        std::memset(m_pData, 0, static_cast<size_t>(m_nCapacity));
}

bool zqFileBuffer_C::grow(int n)
{
    long long capacity = n != 0 ? n : 2LL * m_nCapacity;
    if (capacity < kGrowStep)
        capacity = kGrowStep;
    if (capacity > INT_MAX)
        capacity = INT_MAX;
    auto* data = static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(capacity)));
    if (!data)
    {
        free();
        return false;
    }
    if (capacity > m_nCapacity)
        std::memset(data + m_nCapacity, 0, static_cast<size_t>(capacity - m_nCapacity));
    m_pData = data;
    m_nCapacity = static_cast<int>(capacity);
    // An n below the current capacity shrinks the block, so the length has to follow it down.
    if (m_nLength > m_nCapacity)
        m_nLength = m_nCapacity;
    return true;
}

bool zqFileBuffer_C::append(int n, const void* bytes)
{
    if (n <= 0 || !bytes)
        return false;
    const long long needed = static_cast<long long>(m_nLength) + n;
    if (needed > INT_MAX)
        return false;
    if (needed >= m_nCapacity && !grow(static_cast<int>(needed)))
        return false;
    if (!m_pData || needed > m_nCapacity)
        return false;
    std::memcpy(m_pData + m_nLength, bytes, static_cast<size_t>(n));
    m_nLength = static_cast<int>(needed);
    return true;
}

bool zqFileBuffer_C::appendByte(uint8_t byte)
{
    return append(1, &byte);
}

bool zqFileBuffer_C::loadFile(const wchar_t* path)
{
    if (m_nKind != 1)
        return false;
    // Zeroing the old bytes keeps a shorter second file from being followed by leftovers of the
    // first. It comes before the size checks, so a refused file also leaves the length at 0.
    if (m_pData)
        clear();
    const uint32_t size = zqPath_C(path).fileSize();
    // Files past 2 GB would not fit an int-sized buffer with its trailing zero.
    if (size == 0 || size > static_cast<uint32_t>(INT_MAX - 2 * kGrowStep))
        return false;
    FILE* file = openFileW(path, L"rb");
    if (!file)
        return false;
    if (!grow(roundCapacity(static_cast<int>(size))))
    {
        closeFile(file);
        return false;
    }
    for (;;)
    {
        // One byte of capacity is held back, so the content stays zero-terminated even if the file
        // has grown since its size was taken.
        const size_t room = static_cast<size_t>(m_nCapacity - 1 - m_nLength);
        if (room == 0)
            break;
        const size_t got = std::fread(m_pData + m_nLength, 1, room, file);
        if (got == 0)
            break;
        m_nLength += static_cast<int>(got);
    }
    closeFile(file);
    return true;
}

bool zqFileBuffer_C::saveFile(const wchar_t* path) const
{
    if (m_nKind != 2 || !m_pData)
        return false;
    FILE* file = openFileW(path, L"wb");
    if (!file)
        return false;
    const bool written =
        std::fwrite(m_pData, 1, static_cast<size_t>(m_nLength), file) == static_cast<size_t>(m_nLength);
    // Closing flushes buffered bytes, so a write error may first show here; success needs both
    // results.
    const bool closed = closeFile(file);
    return written && closed;
}
