/*
 * Carries out the wide string's searching, cutting, editing and tokenizing on the single
 * std::wstring it holds, with int positions and -1 for nothing found. Cutting clamps its arguments
 * to the text instead of throwing, and a null text argument is handled as empty or as no match.
 * Cuts and tokens come back as new strings, while trimming and case changes work in place and
 * return the string itself, so calls can be chained. A caller that writes through GetBuffer must
 * call ReleaseBuffer afterwards, because that sets the length to fit the text written.
 */
#include "Platform/mfc/CString.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace
{
const wchar_t* const kWhitespace = L" \t\r\n\v\f";

// With size 5, -2 becomes 0 and 9 becomes 5. substr and insert throw for a position past the end,
// so positions pass through here first.
int clampIndex(int i, int size)
{
    return i < 0 ? 0 : (i > size ? size : i);
}
}

CString::CString(const char* text) : m_str(text ? plat::utf8ToWide(text) : L"") {}

wchar_t* CString::GetBuffer(int minLength)
{
    // Grows the length and not just the capacity, so GetLength reports the larger size until
    // ReleaseBuffer. The resize may move the text, which ends the life of earlier pointers into
    // it.
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // The string's own terminator stops wcslen even when the caller filled the whole buffer. A
    // given length can only cut: it is capped at the present one.
    if (newLength < 0)
        m_str.resize(std::wcslen(m_str.c_str()));
    else
        m_str.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

CString CString::Left(int count) const
{
    return CString(m_str.substr(0, static_cast<size_t>(clampIndex(count, GetLength()))));
}

CString CString::Right(int count) const
{
    // The clamp keeps n within the size, so the unsigned subtraction below cannot wrap.
    int n = clampIndex(count, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // A negative first moves to 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc".
    int start = clampIndex(first, GetLength());
    // Cast to size_t, a negative count would become huge and return the whole rest.
    if (count < 0)
        count = 0;
    return CString(m_str.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t p = m_str.find(ch, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // Unlike the single-character search, start may equal the length, where an empty sub is still
    // found: in "abc", Find(L"", 3) gives 3.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t p = m_str.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    size_t p = m_str.find_first_of(chars ? chars : L"");
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int n = 0;
    for (auto& c : m_str)
    {
        if (c == oldCh)
        {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text matches at every position, so the loop below might never end.
    if (!oldText || !*oldText)
        return 0;
    // The copies stay intact even when an argument points into this string's own buffer, which
    // replace rewrites.
    const std::wstring from(oldText);
    const std::wstring to(newText ? newText : L"");
    int n = 0;
    size_t p = 0;
    while ((p = m_str.find(from, p)) != std::wstring::npos)
    {
        m_str.replace(p, from.size(), to);
        // Steps over the inserted text so that it is not searched again: "a" to "aa" turns "aba"
        // into "aabaa" and returns 2.
        p += to.size();
        ++n;
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, const wchar_t* text)
{
    m_str.insert(static_cast<size_t>(clampIndex(index, GetLength())), text ? text : L"");
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // An index outside the text changes nothing; a count reaching past the end removes just what
    // is there.
    if (index >= 0 && index < GetLength() && count > 0)
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhitespace);
}

CString& CString::TrimRight()
{
    return TrimRight(kWhitespace);
}

CString& CString::Trim(const wchar_t* chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CString& CString::TrimLeft(const wchar_t* chars)
{
    // When every character is in the set the search gives npos, which min brings down to the size,
    // so the whole text goes.
    m_str.erase(0, std::min(m_str.find_first_not_of(chars ? chars : L""), m_str.size()));
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    size_t p = m_str.find_last_not_of(chars ? chars : L"");
    m_str.erase(p == std::wstring::npos ? 0 : p + 1);
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& c : m_str)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_str)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString CString::Tokenize(const wchar_t* delims, int& start) const
{
    if (start < 0 || start >= GetLength())
    {
        start = -1;
        return CString();
    }
    const wchar_t* d = delims ? delims : L"";
    size_t from = m_str.find_first_not_of(d, static_cast<size_t>(start));
    if (from == std::wstring::npos)
    {
        start = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(d, from);
    if (to == std::wstring::npos)
        to = m_str.size();
    // Resumes behind the delimiter. For "a,,b" split at commas, "a" leaves start at 2, and "b"
    // leaves 5, past the length of 4, so the next call sets -1. Runs of delimiters are skipped, so
    // no empty token comes back before the end.
    start = static_cast<int>(to + 1);
    return CString(m_str.substr(from, to - from));
}

CString CString::SpanIncluding(const wchar_t* chars) const
{
    size_t p = m_str.find_first_not_of(chars ? chars : L"");
    return Left(p == std::wstring::npos ? GetLength() : static_cast<int>(p));
}

CString CString::SpanExcluding(const wchar_t* chars) const
{
    size_t p = m_str.find_first_of(chars ? chars : L"");
    return Left(p == std::wstring::npos ? GetLength() : static_cast<int>(p));
}

int CString::Compare(const wchar_t* other) const
{
    // Stops at the first zero character, whereas operator== on two CStrings compares their full
    // lengths.
    return std::wcscmp(m_str.c_str(), other ? other : L"");
}

int CString::CompareNoCase(const wchar_t* other) const
{
    return wcscasecmp(m_str.c_str(), other ? other : L"");
}
