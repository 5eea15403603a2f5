/*
 * Implements the text and memory helpers as thin layers over the C library, with wide and narrow
 * variants mirroring each other and the backward searches sharing templates. Case and accent
 * handling is plain arithmetic on character codes, independent of the locale; stripAccentW finds
 * the base letter, and foldCharW, narrowCharW and stripAccentsW build on it. Whole-text
 * conversions write to per-thread buffers, while duplicated texts come from the C heap and belong
 * to the caller.
 */
#include "zqStrFuncs.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <string>

namespace
{
// widenA and stripAccentsW share this buffer, so a call to either replaces the result of the
// other.
thread_local wchar_t t_wideBuffer[kConvBufferChars];
thread_local char t_narrowBuffer[kConvBufferChars];

locale_t cLocale()
{
    // Created on first use and kept for the whole run; the number readers share it.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

wchar_t asciiLower(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
}
} // namespace

int toIntA(const char* text)
{
    // Parsing stops at the first character that is no digit, so "12px" gives 12 and a text without
    // a number gives 0.
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

int toIntW(const wchar_t* text)
{
    return text ? static_cast<int>(std::wcstol(text, nullptr, 10)) : 0;
}

double toDoubleA(const char* text)
{
    return text ? strtod_l(text, nullptr, cLocale()) : 0.0;
}

double toDoubleW(const wchar_t* text)
{
    return text ? wcstod_l(text, nullptr, cLocale()) : 0.0;
}

const char* skipBlanksA(const char* text, bool wantNonBlank)
{
    if (!text)
        return nullptr;
    for (; *text; ++text)
    {
        // A byte from 0x80 up is negative as a signed value and therefore counts as blank.
        const bool blank = static_cast<signed char>(*text) <= 32;
        if (blank != wantNonBlank)
            return text;
    }
    return nullptr;
}

const char* findCharA(const char* text, char ch)
{
    // Searching for 0 finds the terminator, unlike findCharRevA, which starts at the last
    // character before it.
    return text ? std::strchr(text, ch) : nullptr;
}

const wchar_t* findCharW(const wchar_t* text, wchar_t ch)
{
    return text ? std::wcschr(text, ch) : nullptr;
}

namespace
{
template <typename Ch> const Ch* findCharRev(const Ch* text, Ch ch, int from, size_t length)
{
    if (!text || length == 0)
        return nullptr;
    // For a text of 5 characters, a from of -1 or 5 starts at index 4, while 2 starts at index 2.
    int i = (from < 0 || static_cast<size_t>(from) >= length) ? static_cast<int>(length) - 1 : from;
    for (; i >= 0; --i)
        if (text[i] == ch)
            return text + i;
    return nullptr;
}

template <typename Ch> const Ch* findTextRev(const Ch* text, const Ch* sub, size_t textLen, size_t subLen)
{
    if (!text || !sub || subLen == 0 || subLen > textLen)
        return nullptr;
    // The decrement sits in the condition so that the unsigned index can reach 0 and still end the
    // loop: lengths 5 and 2 test the positions 3 down to 0.
    for (size_t i = textLen - subLen + 1; i-- > 0;)
        if (std::char_traits<Ch>::compare(text + i, sub, subLen) == 0)
            return text + i;
    return nullptr;
}
} // namespace

const char* findCharRevA(const char* text, char ch, int from)
{
    return findCharRev(text, ch, from, text ? std::strlen(text) : 0);
}

const wchar_t* findCharRevW(const wchar_t* text, wchar_t ch, int from)
{
    return findCharRev(text, ch, from, text ? std::wcslen(text) : 0);
}

const char* findTextA(const char* text, const char* sub)
{
    if (!text || !sub || !*text || !*sub)
        return nullptr;
    return std::strstr(text, sub);
}

const wchar_t* findTextW(const wchar_t* text, const wchar_t* sub)
{
    if (!text || !sub || !*text || !*sub)
        return nullptr;
    return std::wcsstr(text, sub);
}

const char* findTextRevA(const char* text, const char* sub)
{
    return findTextRev(text, sub, strLenA(text), strLenA(sub));
}

const wchar_t* findTextRevW(const wchar_t* text, const wchar_t* sub)
{
    return findTextRev(text, sub, strLenW(text), strLenW(sub));
}

bool equalsA(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool equalsW(const wchar_t* a, const wchar_t* b, bool ignoreCase)
{
    if (!a || !b)
        return false;
    if (!ignoreCase)
        return std::wcscmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b))
            return false;
    // The loop stops at the first terminator, so the texts are equal when both ended together;
    // "ab" against "abc" compares 0 with 'c'.
    return *a == *b;
}

// Covers the accented letters from 192 to 255. Codes in that range without a single base letter
// here, such as 198, 215 or 223, come back unchanged.
wchar_t stripAccentW(wchar_t ch)
{
    if (ch < 192 || ch > 255)
        return ch;
    if (ch <= 197)
        return L'A';
    if (ch >= 224 && ch <= 229)
        return L'a';
    switch (ch)
    {
    case 199:
        return L'C';
    case 209:
        return L'N';
    case 221:
        return L'Y';
    case 231:
        return L'c';
    case 241:
        return L'n';
    case 253:
    case 255:
        return L'y';
    default:
        break;
    }
    if (ch >= 200 && ch <= 203)
        return L'E';
    if (ch >= 204 && ch <= 207)
        return L'I';
    if (ch >= 210 && ch <= 214)
        return L'O';
    if (ch >= 217 && ch <= 220)
        return L'U';
    if (ch >= 232 && ch <= 235)
        return L'e';
    if (ch >= 236 && ch <= 239)
        return L'i';
    if (ch >= 242 && ch <= 246)
        return L'o';
    if (ch >= 249 && ch <= 252)
        return L'u';
    return ch;
}

wchar_t foldCharW(wchar_t ch)
{
    // The accent goes first because asciiLower knows A to Z alone: 201 becomes 'E', then 'e'.
    // Digits, punctuation and other letters end as a blank, so one character always gives one
    // character.
    const wchar_t c = asciiLower(stripAccentW(ch));
    return (c >= L'a' && c <= L'z') ? c : L' ';
}

char narrowCharW(wchar_t ch)
{
    // Accents are removed before the cut to the low byte: 233 gives 'e', while 0x20AC keeps 0xAC.
    return static_cast<char>(static_cast<uint32_t>(stripAccentW(ch)) & 0xFF);
}

wchar_t widenCharA(char ch)
{
    // Sign-extended to 16 bits as the narrow code page's high bytes always were: 0x80 -> 0xFF80.
    return static_cast<wchar_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(ch))));
}

const wchar_t* stripAccentsW(const wchar_t* text)
{
    // A null text ends the loop at once and leaves an empty result; the limit reserves the last
    // place for the terminator.
    int i = 0;
    for (; text && text[i] && i < kConvBufferChars - 1; ++i)
        t_wideBuffer[i] = stripAccentW(text[i]);
    t_wideBuffer[i] = 0;
    return t_wideBuffer;
}

const char* narrowW(const wchar_t* text)
{
    int i = 0;
    for (; text && text[i] && i < kConvBufferChars - 1; ++i)
        t_narrowBuffer[i] = narrowCharW(text[i]);
    t_narrowBuffer[i] = 0;
    return t_narrowBuffer;
}

const wchar_t* widenA(const char* text)
{
    int i = 0;
    for (; text && text[i] && i < kConvBufferChars - 1; ++i)
        t_wideBuffer[i] = widenCharA(text[i]);
    t_wideBuffer[i] = 0;
    return t_wideBuffer;
}

char toChar(int value)
{
    return static_cast<char>(value);
}

wchar_t toWChar(int value)
{
    return static_cast<wchar_t>(value);
}

wchar_t toWCharU(unsigned int value)
{
    return static_cast<wchar_t>(value);
}

void* memAlloc(size_t n, bool zero)
{
    // Zero bytes answer null, so a null result is a failure only when n was above 0.
    if (n == 0)
        return nullptr;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

void* memRealloc(void* p, size_t n, bool zero)
{
    if (!p)
        return memAlloc(n, zero);
    if (n == 0)
    {
        std::free(p);
        return nullptr;
    }
    // If this fails the old block stays allocated, so the caller must keep p until the result has
    // been checked.
    return std::realloc(p, n);
}

void memSetSafe(void* dst, int value, size_t n)
{
    if (dst)
        std::memset(dst, value, n);
}

void memCopySafe(void* dst, const void* src, size_t n)
{
    // memmove rather than memcpy, so the two ranges may overlap.
    if (dst && src)
        std::memmove(dst, src, n);
}

void memFree(void* p)
{
    std::free(p);
}

char* strDupA(const char* text)
{
    return text ? strdup(text) : nullptr;
}

wchar_t* strDupW(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::wcslen(text) + 1;
    // The caller owns the copy and releases it with memFree.
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text, n);
    return copy;
}

void strCopyA(char* dst, const char* src)
{
    if (!dst)
        return;
    if (!src)
        *dst = 0;
    else
        std::memmove(dst, src, std::strlen(src) + 1);
}

void strCopyNA(char* dst, const char* src, size_t n)
{
    if (!dst)
        return;
    // With n = 3, "hello" writes "hel" and puts the terminator at dst[3]; a null source writes the
    // terminator alone.
    size_t i = 0;
    for (; src && i < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void strCopyW(wchar_t* dst, const wchar_t* src)
{
    if (!dst)
        return;
    if (!src)
        *dst = 0;
    else
        std::wmemmove(dst, src, std::wcslen(src) + 1);
}

void strCopyNW(wchar_t* dst, const wchar_t* src, size_t n)
{
    if (!dst)
        return;
    size_t i = 0;
    for (; src && i < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

// Has no limit of its own: dst must be terminated and have room for both texts and one terminator.
void strCatW(wchar_t* dst, const wchar_t* src)
{
    if (!dst)
        return;
    if (!src)
        *dst = 0;
    else
        std::wcscat(dst, src);
}

void strCatNW(wchar_t* dst, const wchar_t* src, size_t n)
{
    if (!dst)
        return;
    if (!src)
    {
        *dst = 0;
        return;
    }
    // n limits the characters added, not the total, so dst needs its present length plus n + 1
    // places.
    strCopyNW(dst + std::wcslen(dst), src, n);
}

int strLenA(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

int strLenW(const wchar_t* text)
{
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}
