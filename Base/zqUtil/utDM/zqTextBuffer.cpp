/*
 * Keeps one heap block of wide characters that append and appendLine extend and saveToFile writes
 * out. Both get their space through ensure, which repeats reserve until the text fits, and only
 * then copy, so a failed allocation leaves the text as it was. free drops the block, after which
 * the next append starts again from one step.
 */
#include "zqTextBuffer.h"

#include "zqUniFile.h"

#include <cstdlib>
#include <cwchar>

zqTextBuffer_C::zqTextBuffer_C(int sizeHint)
{
    reserve(roundedSize(sizeHint < 0 ? 0 : sizeHint));
}

zqTextBuffer_C::~zqTextBuffer_C()
{
    free();
}

bool zqTextBuffer_C::reserve(int capacity)
{
    if (capacity == 0)
        capacity = m_nCapacity * 2;
    if (m_nCapacity == 0)
        capacity = kStep;
    if (!m_pText)
    {
        m_pText = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(wchar_t)));
        m_nCapacity = m_pText ? capacity : 0;
        return m_pText != nullptr;
    }
    // A failed reallocation keeps the old text rather than losing it.
    auto* grown =
        static_cast<wchar_t*>(std::realloc(m_pText, static_cast<size_t>(capacity) * sizeof(wchar_t)));
    if (!grown)
        return false;
    if (capacity > m_nCapacity)
        std::wmemset(grown + m_nCapacity, 0, static_cast<size_t>(capacity - m_nCapacity));
    m_pText = grown;
    m_nCapacity = capacity;
    return true;
}

// The test keeps room above `needed` for the terminator: with capacity 8192, 8190 still fits and
// 8191 grows.
bool zqTextBuffer_C::ensure(int needed, int growTo)
{
    // The first reserve of an empty buffer gives one step whatever was asked: go on until it fits.
    while (needed >= m_nCapacity - 1)
    {
        const int before = m_nCapacity;
        // Without growth the loop would never end, so an unchanged capacity counts as failure.
        if (!reserve(roundedSize(growTo)) || m_nCapacity <= before)
            return false;
    }
    return true;
}

// `text` must not point into this buffer, since growing may move the block. A negative count is
// treated like 0.
bool zqTextBuffer_C::append(const wchar_t* text, int count)
{
    if (!text)
        return false;
    if (count <= 0)
        count = static_cast<int>(std::wcslen(text));
    if (!ensure(m_nLength + count, m_nLength + count + 1))
        return false;
    std::wmemcpy(m_pText + m_nLength, text, static_cast<size_t>(count));
    m_nLength += count;
    m_pText[m_nLength] = 0;
    return true;
}

bool zqTextBuffer_C::appendLine(const wchar_t* text, int count)
{
    if (!text)
        text = L"";
    if (count <= 0)
        count = static_cast<int>(std::wcslen(text));
    // One more than tabs and text, for the line feed.
    if (!ensure(m_nLength + count + m_nIndent + 1, m_nLength + count + m_nIndent + 2))
        return false;
    std::wmemset(m_pText + m_nLength, L'\t', static_cast<size_t>(m_nIndent));
    m_nLength += m_nIndent;
    std::wmemcpy(m_pText + m_nLength, text, static_cast<size_t>(count));
    m_nLength += count;
    m_pText[m_nLength++] = L'\n';
    m_pText[m_nLength] = 0;
    return true;
}

void zqTextBuffer_C::clear()
{
    if (m_pText)
    {
        m_nLength = 0;
        std::wmemset(m_pText, 0, static_cast<size_t>(m_nCapacity));
    }
}

bool zqTextBuffer_C::saveToFile(const wchar_t* path, int encoding)
{
    zqUniFile_C file;
    if (!file.open(path, zqUniFile_C::modeWrite, encoding))
        return false;
    // An empty buffer still creates the file, but write returns 0 for it and the result is false.
    const int written = file.write(getText(), m_nLength);
    file.close();
    return written >= 1;
}

void zqTextBuffer_C::free()
{
    std::free(m_pText);
    m_pText = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
}
