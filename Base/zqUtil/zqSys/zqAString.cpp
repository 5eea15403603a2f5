/*
 * Implements a narrow string that owns one heap block, sized to its text, and a length. Operations
 * that change the length fill a fresh zeroed block from allocAString and pass it to adopt, which
 * frees the old one, so a failed allocation leaves the text as it was. The buffer stays null until
 * something is assigned, which is why methods test the length before they touch it and c_str falls
 * back to a shared empty text. Token arrays from splitAt and split belong to the caller, who
 * returns them through freeTokens.
 */
#include "zqAString.h"

#include "zqFormatEstimate.h"
#include "zqIntArray.h"
#include "zqSplit.h"
#include "zqStrFuncs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kEmptyText[1] = {0};

// The separator positions of splitAt, kept between calls as the splitter always did.
thread_local zqIntArray_C t_splitPositions(8);

bool isLowByte(char ch)
{
    // Whether plain char is signed depends on the platform; the cast makes bytes from 0x80 up
    // negative everywhere, so 0xE4 becomes -28 and counts as low.
    return static_cast<signed char>(ch) <= 32;
}
} // namespace

char* allocAString(int n)
{
    if (n < 0)
        return nullptr;
    // The extra zeroed byte is the terminator, so callers that fill n bytes need not write one.
    // Widening before the addition keeps the largest int from overflowing.
    return static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
}

zqAString_C::zqAString_C(const char* text)
{
    *this = text;
}

zqAString_C::zqAString_C(const char* source, int start, int count, bool raw)
{
    if (!source || start < 0 || count <= 0)
        return;
    if (raw)
    {
        // No length check is made here: the caller vouches that count bytes can be read from
        // source + start.
        assignN(source + start, count);
        return;
    }
    const int length = strLenA(source);
    if (start >= length)
        return;
    // Cuts at the end of the text: "abcdef" with start 4 and count 5 has 2 bytes left and gives
    // "ef". Subtracting avoids an overflow that start + count could cause.
    assignN(source + start, count < length - start ? count : length - start);
}

zqAString_C::zqAString_C(const wchar_t* text)
{
    *this = narrowW(text);
}

zqAString_C::zqAString_C(const zqAString_C& other)
{
    assignN(other.m_pBuffer, other.m_nLength);
}

zqAString_C::~zqAString_C()
{
    clear();
}

zqAString_C& zqAString_C::operator=(const char* text)
{
    assignN(text, strLenA(text));
    return *this;
}

zqAString_C& zqAString_C::operator=(const zqAString_C& other)
{
    if (this != &other)
        assignN(other.m_pBuffer, other.m_nLength);
    return *this;
}

void zqAString_C::clear()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nLength = 0;
}

const char* zqAString_C::c_str() const
{
    return m_nLength > 0 ? m_pBuffer : kEmptyText;
}

// Takes ownership of block, which must come from allocAString because it is later released with
// std::free.
void zqAString_C::adopt(char* block, int length)
{
    std::free(m_pBuffer);
    m_pBuffer = block;
    m_nLength = length;
}

void zqAString_C::assignN(const char* text, int n)
{
    // Null text or a negative count makes the string empty; it then owns a block holding just the
    // terminator.
    if (!text || n < 0)
        n = 0;
    char* block = allocAString(n);
    if (!block)
        return;
    // The copy comes before adopt frees the old block, because text may point into it, as it does
    // in trimLeft and trimRight.
    if (n > 0)
        std::memcpy(block, text, static_cast<size_t>(n));
    adopt(block, n);
}

bool zqAString_C::reallocate(int n, bool keep)
{
    char* block = allocAString(n);
    if (!block)
        return false;
    int length = 0;
    // Kept text that doesn't fit in n bytes is dropped whole, not cut. Otherwise the length stays
    // that of the old text, and the caller fills the rest and raises it, as append does.
    if (keep && m_pBuffer && m_nLength <= n)
    {
        std::memcpy(block, m_pBuffer, static_cast<size_t>(m_nLength));
        length = m_nLength;
    }
    adopt(block, length);
    return true;
}

void zqAString_C::append(const char* text)
{
    const int n = strLenA(text);
    if (n == 0)
        return;
    // The text is part of this string, and reallocate would free it before it is copied, so it is
    // copied out first.
    if (text >= m_pBuffer && text < m_pBuffer + m_nLength)
    {
        const zqAString_C copy(text);
        append(copy);
        return;
    }
    const int old = m_nLength;
    if (!reallocate(old + n, true))
        return;
    std::memcpy(m_pBuffer + old, text, static_cast<size_t>(n));
    m_nLength = old + n;
}

void zqAString_C::append(const zqAString_C& other)
{
    if (&other == this)
    {
        const zqAString_C copy(other);
        append(copy.c_str());
        return;
    }
    append(other.c_str());
}

void zqAString_C::appendChar(char ch)
{
    const char text[2] = {ch, 0};
    append(text);
}

zqAString_C zqAString_C::operator+(const char* text) const
{
    zqAString_C result(*this);
    result.append(text);
    return result;
}

zqAString_C zqAString_C::operator+(const zqAString_C& other) const
{
    return *this + other.c_str();
}

// An index outside the text is clamped: for "abc", -1 gives 'a' and 9 gives 'c'. Only an empty
// string gives 0.
char zqAString_C::charAt(int index) const
{
    if (m_nLength <= 0)
        return 0;
    if (index < 0)
        index = 0;
    if (index >= m_nLength)
        index = m_nLength - 1;
    return m_pBuffer[index];
}

zqAString_C zqAString_C::mid(int start, int count) const
{
    zqAString_C result;
    if (start > m_nLength)
        return result;
    if (start < 0)
        start = 0;
    // A count below 1 means up to the end. For "abcdef", mid(2) gives "cdef", and mid(4, 5) is cut
    // to 2 bytes, "ef".
    if (count < 1 || start + count > m_nLength)
        count = m_nLength - start;
    result.assignN(c_str() + start, count);
    return result;
}

int zqAString_C::findChar(char ch, int start) const
{
    if (ch == 0 || m_nLength == 0)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < m_nLength; ++i)
        if (m_pBuffer[i] == ch)
            return i;
    return -1;
}

int zqAString_C::find(const char* text, int start) const
{
    if (!text || !*text || m_nLength == 0)
        return -1;
    if (start < 0)
        start = 0;
    if (start >= m_nLength)
        return -1;
    // strstr stops at a zero byte, so text behind one in a raw string is not found, while findChar
    // searches the full length.
    const char* hit = std::strstr(m_pBuffer + start, text);
    return hit ? static_cast<int>(hit - m_pBuffer) : -1;
}

int zqAString_C::findString(const zqAString_C& text, int start) const
{
    return find(text.c_str(), start);
}

void zqAString_C::trimLeft()
{
    int i = 0;
    while (i < m_nLength && isLowByte(m_pBuffer[i]))
        ++i;
    if (i > 0)
        assignN(m_pBuffer + i, m_nLength - i);
}

void zqAString_C::trimRight()
{
    int n = m_nLength;
    while (n > 0 && isLowByte(m_pBuffer[n - 1]))
        --n;
    if (n < m_nLength)
        assignN(m_pBuffer, n);
}

void zqAString_C::trim()
{
    trimRight();
    trimLeft();
}

void zqAString_C::makeLower()
{
    for (int i = 0; i < m_nLength; ++i)
        if (m_pBuffer[i] >= 'A' && m_pBuffer[i] <= 'Z')
            m_pBuffer[i] = static_cast<char>(m_pBuffer[i] + 32);
}

void zqAString_C::keepLetters(bool dropBlanks)
{
    int n = 0;
    for (int i = 0; i < m_nLength; ++i)
    {
        const char ch = m_pBuffer[i];
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        // Compacts in place: n never passes i, so no byte is overwritten before it is read. The
        // shorter text then moves to a block of its own size.
        if (letter || (!dropBlanks && (ch == ' ' || ch == '\t')))
            m_pBuffer[n++] = ch;
    }
    if (n == 0)
        assignN(nullptr, 0);
    else if (n < m_nLength)
        assignN(m_pBuffer, n);
}

int zqAString_C::splitAt(char*** tokens, char separator) const
{
    if (!tokens || m_nLength == 0 || separator == 0)
        return 0;
    int first = 0;
    // Leading separators are skipped and give no empty token; a text of nothing but separators
    // gives 0 tokens.
    while (first < m_nLength && m_pBuffer[first] == separator)
        ++first;
    if (first >= m_nLength)
        return 0;
    zqIntArray_C& positions = t_splitPositions;
    positions.clear();
    int j = 0;
    // Only the first separator of a run is recorded. Reading i - 1 is valid even when first is 0,
    // because the byte at first is not a separator and the test ends there.
    for (int i = first; i < m_nLength; ++i)
        if (m_pBuffer[i] == separator && m_pBuffer[i - 1] != separator)
            positions.at(j++) = i;
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<size_t>(j) + 1);
    int start = first;
    // For "a,,b," split at ',' the positions are 1 and 4, so the spans are 0-1, 2-4 and 5-5: the
    // tokens "a", ",b" and an empty one.
    for (int k = 0; k < j; ++k)
    {
        spans.emplace_back(start, positions.at(k));
        start = positions.at(k) + 1;
    }
    spans.emplace_back(start, m_nLength);
    char** array = zqdetail::copyTokens(m_pBuffer, spans);
    if (!array)
        return 0;
    *tokens = array;
    return j + 1;
}

int zqAString_C::split(char*** tokens, const char* delimiters) const
{
    return zqdetail::splitTokens(m_pBuffer, m_nLength, tokens, delimiters);
}

void zqAString_C::freeTokens(char*** tokens)
{
    zqdetail::freeTokenArray(tokens);
}

bool zqAString_C::isInteger() const
{
    if (m_nLength == 0)
        return false;
    const char first = m_pBuffer[0];
    // An optional sign, then digits only. Blanks fail the test, so a padded number has to be
    // trimmed first.
    if (!(first == '+' || first == '-' || (first >= '0' && first <= '9')))
        return false;
    for (int i = 1; i < m_nLength; ++i)
        if (m_pBuffer[i] < '0' || m_pBuffer[i] > '9')
            return false;
    return true;
}

int zqAString_C::toInt() const
{
    return m_nLength > 0 ? toIntA(m_pBuffer) : 0;
}

bool zqAString_C::greaterThan(const zqAString_C& other) const
{
    // Empty strings are settled first because their buffer may be null, which strcmp can't take.
    // An empty string is never greater, and a filled one is greater than an empty one.
    if (m_nLength == 0)
        return false;
    if (other.m_nLength == 0)
        return true;
    return std::strcmp(m_pBuffer, other.m_pBuffer) > 0;
}

int zqAString_C::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatV(format, args);
    va_end(args);
    return n;
}

int zqAString_C::formatV(const char* format, va_list args)
{
    if (!format)
    {
        assignN(nullptr, 0);
        return 0;
    }
    va_list measure;
    // Measuring uses up a va_list, so each of the two passes works on its own copy.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0)
    {
        assignN(nullptr, 0);
        return 0;
    }
    char* block = allocAString(n);
    if (!block)
        return m_nLength;
    va_list print;
    va_copy(print, args);
    // The old buffer is still alive here, so the arguments may point to this string's own text.
    std::vsnprintf(block, static_cast<size_t>(n) + 1, format, print);
    va_end(print);
    // A zero byte printed through %c ends the text early, so the length is taken from the block
    // and not from n.
    adopt(block, static_cast<int>(std::strlen(block)));
    return m_nLength;
}

int zqAString_C::formatLength(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatLengthV(format, args);
    va_end(args);
    return n;
}

int zqAString_C::formatLengthV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // Takes its answer from the estimator, not from the vsnprintf measuring pass that formatV
    // makes.
    const int n = zqdetail::estimateFormatLength(format, copy);
    va_end(copy);
    return n;
}
