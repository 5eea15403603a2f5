/*
 * Converts between UTF-8, UTF-16 and wide strings that hold one code point per wchar_t.
 * Conversions don't report errors: malformed input becomes U+FFFD and decoding goes on after it.
 * The little-endian byte functions go through the UTF-16 ones, so they share their surrogate
 * handling, and no byte order mark is added or removed.
 */
#include "Platform/Utf.h"

namespace plat
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c)
{
    // The surrogate range is left out because those values only mean something as UTF-16 pairs.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (!isScalar(c))
        c = kReplacement;
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Sink>
void decodeUtf16(const char16_t* p, size_t n, Sink sink)
{
    for (size_t i = 0; i < n; ++i)
    {
        char32_t u = p[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
        {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            sink(0x10000 + ((u - 0xD800) << 10) + (p[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
        {
            // Only the unpaired unit is consumed, so the one after it is decoded on its own.
            sink(kReplacement);
        }
        else
        {
            sink(u);
        }
    }
}
}

std::string wideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text)
        appendUtf8(out, static_cast<char32_t>(w));
    return out;
}

// Needs pos < n. Sets units to the bytes consumed, at least 1 even for a bad byte, which is what
// keeps a caller's loop moving.
char32_t decodeUtf8At(const unsigned char* s, size_t n, size_t pos, size_t& units)
{
    const unsigned char b = s[pos];
    units = 1;
    if (b < 0x80)
        return b;
    int extra;
    char32_t c;
    char32_t minimum;
    if ((b & 0xE0) == 0xC0)
    {
        extra = 1;
        c = b & 0x1F;
        // The smallest value this length may encode; C0 80 decodes to 0, falls below it and is
        // replaced as overlong.
        minimum = 0x80;
    }
    else if ((b & 0xF0) == 0xE0)
    {
        extra = 2;
        c = b & 0x0F;
        minimum = 0x800;
    }
    else if ((b & 0xF8) == 0xF0)
    {
        extra = 3;
        c = b & 0x07;
        minimum = 0x10000;
    }
    else
        return kReplacement;
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j)
    {
        // The bounds test must come first, as the text may end inside a sequence.
        if (pos + j >= n || (s[pos + j] & 0xC0) != 0x80)
            break;
        c = (c << 6) | (s[pos + j] & 0x3F);
    }
    // For E2 82 41, j stops at 2: two bytes become one U+FFFD and 41 is then read as "A".
    if (j <= static_cast<size_t>(extra))
    {
        // Truncated sequence: replace what was consumed, resync on the next byte.
        units = j;
        return kReplacement;
    }
    // A complete sequence is consumed whole even when its value is refused: ED A0 80 decodes to
    // D800 and gives one U+FFFD.
    units = static_cast<size_t>(extra) + 1;
    return (c < minimum || !isScalar(c)) ? kReplacement : c;
}

std::wstring utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        unsigned char b = s[i];
        if (b < 0x80)
        {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        size_t units = 1;
        out += static_cast<wchar_t>(decodeUtf8At(s, n, i, units));
        i += units;
    }
    return out;
}

std::u16string wideToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text)
    {
        char32_t c = static_cast<char32_t>(w);
        if (!isScalar(c))
            c = kReplacement;
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose high ten bits (0x3D) give D83D and low ten (0x200) give
            // DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::wstring utf16ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    decodeUtf16(text.data(), text.size(), [&](char32_t c) { out += static_cast<wchar_t>(c); });
    return out;
}

std::string wideToUtf16le(std::wstring_view text)
{
    std::u16string units = wideToUtf16(text);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units)
    {
        // Shifts rather than a memory copy fix the low byte first whatever the host's byte order.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::wstring utf16leToWide(const void* bytes, size_t byteCount)
{
    const auto* b = static_cast<const unsigned char*>(bytes);
    // Halving drops an odd last byte: 5 bytes give 2 units.
    std::u16string units(byteCount / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return utf16ToWide(units);
}
}
