/*
 * Holds a wide text in one heap block together with its length, and rebuilds that block whenever
 * the length changes. Changes of content mostly go through assignN or reallocate, which fill a new
 * block before adopt frees the old one; a failed allocation there leaves the previous text
 * standing. The converting methods collect their result in a std::wstring and assign it at the
 * end, and path questions are passed to zqPath_C. Pointers from c_str are therefore good only
 * until the next change.
 */
#include "zqString.h"

#include "Platform/FormatW.h"
#include "zqFormatEstimate.h"
#include "zqPath.h"
#include "zqSplit.h"
#include "zqStrFuncs.h"

#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
const wchar_t kEmptyText[1] = {0};

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}
} // namespace

// n leaves out the terminator, for which one more place is allocated. The block comes from malloc
// because adopt and clear release it with free.
wchar_t* allocWString(int n)
{
    if (n < 0)
        return nullptr;
    auto* block = static_cast<wchar_t*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
    if (block)
        block[0] = 0;
    return block;
}

zqString_C::zqString_C(const wchar_t* text)
{
    *this = text;
}

// Goes through widenA's conversion buffer, so at most 1023 characters of a narrow text arrive.
zqString_C::zqString_C(const char* text)
{
    *this = widenA(text);
}

zqString_C::zqString_C(const zqString_C& other)
{
    assignN(other.m_pBuffer, other.m_nLength);
}

zqString_C::~zqString_C()
{
    clear();
}

zqString_C& zqString_C::operator=(const wchar_t* text)
{
    assignN(text, strLenW(text));
    return *this;
}

zqString_C& zqString_C::operator=(const zqString_C& other)
{
    if (this != &other)
        assignN(other.m_pBuffer, other.m_nLength);
    return *this;
}

void zqString_C::clear()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nLength = 0;
}

const wchar_t* zqString_C::c_str() const
{
    // An empty string may have no block at all, for instance after clear, so callers get the
    // constant instead of null.
    return m_nLength > 0 ? m_pBuffer : kEmptyText;
}

// Takes ownership of the block, which must already be terminated at length.
void zqString_C::adopt(wchar_t* block, int length)
{
    std::free(m_pBuffer);
    m_pBuffer = block;
    m_nLength = length;
}

wchar_t* zqString_C::allocBlock(int n) const
{
    return allocWString(n);
}

bool zqString_C::reallocate(int n, bool keep)
{
    wchar_t* block = allocBlock(n);
    if (!block)
        return false;
    int length = 0;
    // A text longer than n is dropped, not cut: the new block then starts out empty, as it does
    // without keep.
    if (keep && m_pBuffer && m_nLength <= n)
    {
        std::wmemcpy(block, m_pBuffer, static_cast<size_t>(m_nLength));
        block[m_nLength] = 0;
        length = m_nLength;
    }
    adopt(block, length);
    return true;
}

// text may point into this string's own block, as it does in trimLeft, because the old block is
// freed only after the copy. n has to stay within the text, since no terminator is looked for.
void zqString_C::assignN(const wchar_t* text, int n)
{
    if (!text || n < 0)
        n = 0;
    wchar_t* block = allocBlock(n);
    if (!block)
        return;
    if (n > 0)
        std::wmemcpy(block, text, static_cast<size_t>(n));
    block[n] = 0;
    adopt(block, n);
}

void zqString_C::append(const wchar_t* text)
{
    const int n = strLenW(text);
    if (n == 0)
        return;
    // The text may lie inside this string's own block, which reallocation frees.
    if (text >= m_pBuffer && text < m_pBuffer + m_nLength)
    {
        const zqString_C copy(text);
        append(copy);
        return;
    }
    const int old = m_nLength;
    if (!reallocate(old + n, true))
        return;
    // The extra character is the terminator of text, which closes the joined text.
    std::wmemcpy(m_pBuffer + old, text, static_cast<size_t>(n) + 1);
    m_nLength = old + n;
}

void zqString_C::append(const zqString_C& other)
{
    if (&other == this)
    {
        const zqString_C copy(other);
        append(copy.c_str());
        return;
    }
    append(other.c_str());
}

void zqString_C::appendChar(wchar_t ch)
{
    // A ch of 0 makes this an empty text, so nothing is appended.
    const wchar_t text[2] = {ch, 0};
    append(text);
}

// An index outside the text is moved to the nearest end: for "abc", -1 gives 'a' and 9 gives 'c'.
// Only an empty string answers 0 for its lack of characters.
wchar_t zqString_C::charAt(int index) const
{
    if (m_nLength <= 0)
        return 0;
    if (index < 0)
        index = 0;
    if (index >= m_nLength)
        index = m_nLength - 1;
    return m_pBuffer[index];
}

zqString_C zqString_C::mid(int start, int count) const
{
    zqString_C result;
    if (start > m_nLength)
        return result;
    if (start < 0)
        start = 0;
    // A count below 1 means the rest of the text, and one that reaches too far is shortened: for
    // "hello", start 3 with count 10 gives "lo".
    if (count < 1 || start + count > m_nLength)
        count = m_nLength - start;
    result.assignN(c_str() + start, count);
    return result;
}

int zqString_C::find(const wchar_t* text, int start) const
{
    if (!text || !*text || m_nLength == 0)
        return -1;
    if (start < 0)
        start = 0;
    if (start >= m_nLength)
        return -1;
    const wchar_t* hit = std::wcsstr(m_pBuffer + start, text);
    // The position counts from the beginning of the string, not from start.
    return hit ? static_cast<int>(hit - m_pBuffer) : -1;
}

void zqString_C::replace(const wchar_t* from, const wchar_t* to)
{
    const int fromLen = strLenW(from);
    if (fromLen == 0 || m_nLength == 0)
        return;
    if (find(from) < 0)
        return;
    std::wstring out;
    const wchar_t* p = m_pBuffer;
    while (const wchar_t* hit = std::wcsstr(p, from))
    {
        out.append(p, hit);
        if (to)
            out.append(to);
        // The search resumes behind the match, so inserted text is not searched again: replacing
        // "aa" by "b" in "aaa" gives "ba". A null to simply removes the matches.
        p = hit + fromLen;
    }
    out.append(p);
    assignN(out.c_str(), static_cast<int>(out.size()));
}

// The tokens are copies independent of this string; the caller releases them with freeTokens.
int zqString_C::split(wchar_t*** tokens, const wchar_t* delimiters) const
{
    return zqdetail::splitTokens(m_pBuffer, m_nLength, tokens, delimiters);
}

void zqString_C::freeTokens(wchar_t*** tokens)
{
    zqdetail::freeTokenArray(tokens);
}

void zqString_C::trimLeft(wchar_t ch)
{
    int i = 0;
    while (i < m_nLength && m_pBuffer[i] == ch)
        ++i;
    if (i > 0)
        assignN(m_pBuffer + i, m_nLength - i);
}

void zqString_C::trimRight(wchar_t ch)
{
    int n = m_nLength;
    while (n > 0 && m_pBuffer[n - 1] == ch)
        --n;
    if (n < m_nLength)
        assignN(m_pBuffer, n);
}

void zqString_C::trim(wchar_t ch)
{
    // The right end goes first, so a text made up of ch alone is already empty when trimLeft runs.
    trimRight(ch);
    trimLeft(ch);
}

void zqString_C::makeLower()
{
    for (int i = 0; i < m_nLength; ++i)
        if (m_pBuffer[i] >= L'A' && m_pBuffer[i] <= L'Z')
            m_pBuffer[i] = static_cast<wchar_t>(m_pBuffer[i] + 32);
}

// Works in place and keeps the length, since each character gives one: "Ab-2" becomes "ab  " with
// two blanks.
void zqString_C::foldToLetters()
{
    for (int i = 0; i < m_nLength; ++i)
        m_pBuffer[i] = foldCharW(m_pBuffer[i]);
}

// A CR LF pair gives one break because the CR is dropped, and a lone CR disappears. Running it
// twice would escape the angle brackets of the breaks written the first time.
void zqString_C::toHtml()
{
    if (m_nLength == 0 || std::wcspbrk(m_pBuffer, L"\r\n<>") == nullptr)
        return;
    std::wstring out;
    for (int i = 0; i < m_nLength; ++i)
    {
        switch (m_pBuffer[i])
        {
        case L'\r':
            break;
        case L'\n':
            out += L"<br />";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        default:
            out += m_pBuffer[i];
            break;
        }
    }
    assignN(out.c_str(), static_cast<int>(out.size()));
}

void zqString_C::stripTags()
{
    // Without a '>' no tag can close, so the text stays as it is.
    if (m_nLength == 0 || std::wcschr(m_pBuffer, L'>') == nullptr)
        return;
    std::wstring out;
    size_t tagAt = std::wstring::npos;
    for (int i = 0; i < m_nLength; ++i)
    {
        const wchar_t ch = m_pBuffer[i];
        if (ch == L'>')
        {
            // For the characters a, '<', b, '>', c, tagAt is 1 and out is cut back to "a" before
            // the line break and c follow. A '>' with no open '<' cuts nothing but still becomes a
            // line break.
            if (tagAt != std::wstring::npos)
                out.resize(tagAt);
            tagAt = std::wstring::npos;
            out += L"\r\n";
            continue;
        }
        // The tag's text is kept until its '>' arrives: an unclosed '<' stays ordinary text.
        if (ch == L'<' && tagAt == std::wstring::npos)
            tagAt = out.size();
        out += ch;
    }
    assignN(out.c_str(), static_cast<int>(out.size()));
}

void zqString_C::escapeForScript()
{
    // Line feeds at the end are dropped before carriage returns, so "ab\r\n" is shortened to "ab".
    // With the two in the order "\n\r", only the CR goes and the LF is escaped below.
    int n = m_nLength;
    while (n > 0 && m_pBuffer[n - 1] == L'\n')
        --n;
    while (n > 0 && m_pBuffer[n - 1] == L'\r')
        --n;
    // A shortened end counts as a change too, so the text is written back even when nothing needs
    // escaping.
    bool special = n < m_nLength;
    for (int i = 0; i < n && !special; ++i)
        special = std::wcschr(L"\t\n\r\"'\\", m_pBuffer[i]) != nullptr;
    if (!special)
        return;
    std::wstring out;
    for (int i = 0; i < n; ++i)
    {
        const wchar_t ch = m_pBuffer[i];
        switch (ch)
        {
        case L'\t':
            out += L"\\t";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'"':
        case L'\'':
        case L'\\':
            out += L'\\';
            out += ch;
            break;
        default:
            out += ch;
            break;
        }
    }
    assignN(out.c_str(), static_cast<int>(out.size()));
}

int zqString_C::toInt() const
{
    return m_nLength > 0 ? toIntW(m_pBuffer) : 0;
}

int zqString_C::format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatV(format, args);
    va_end(args);
    return n;
}

int zqString_C::formatV(const wchar_t* format, va_list args)
{
    if (!format)
    {
        assignN(nullptr, 0);
        return 0;
    }
    // Measured by printing, so the block is exactly as long as the text.
    const std::wstring text = plat::formatWideV(format, args);
    // The arguments may point into this string, since the text is fully printed before the old
    // block is freed here.
    assignN(text.c_str(), static_cast<int>(text.size()));
    return m_nLength;
}

int zqString_C::formatLength(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatLengthV(format, args);
    va_end(args);
    return n;
}

int zqString_C::formatLengthV(const wchar_t* format, va_list args)
{
    va_list copy;
    // Reading the arguments uses up a va_list, so a copy is read and the caller can still pass
    // args on to formatV.
    va_copy(copy, args);
    const int n = zqdetail::estimateFormatLength(format, copy);
    va_end(copy);
    return n;
}

// Adds no separator in front of the name: "a/" with "b" gives "a/b/", but "a" with "b" gives
// "ab/".
const wchar_t* zqString_C::appendFolder(const wchar_t* name)
{
    append(name);
    appendChar(L'/');
    return c_str();
}

const wchar_t* zqString_C::appendFileName(const wchar_t* name, const wchar_t* extension, bool check)
{
    append(name);
    const int extLen = strLenW(extension);
    if (extLen > 0)
    {
        // Compares the end of the whole string, case included. With check, "x.txt" and ".txt" stay
        // "x.txt"; without it they give "x.txt.txt".
        const bool hasIt = m_nLength >= extLen && std::wcscmp(c_str() + m_nLength - extLen, extension) == 0;
        if (!(check && hasIt))
            append(extension);
    }
    return c_str();
}

void zqString_C::setTrailingBackslash(bool remove)
{
    if (m_nLength == 0)
        return;
    // Either separator counts as present, but the one added is '/'. Removal takes a single
    // character, so "a//" becomes "a/".
    const bool ends = isSeparator(m_pBuffer[m_nLength - 1]);
    if (remove && ends)
        assignN(m_pBuffer, m_nLength - 1);
    else if (!remove && !ends)
        appendChar(L'/');
}

bool zqString_C::isFolder() const
{
    return zqPath_C(c_str()).isFolder();
}

bool zqString_C::isFile() const
{
    return zqPath_C(c_str()).isFile();
}
