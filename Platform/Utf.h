#pragma once
// Conversions between the program's wide text (wchar_t, UTF-32 here) and the encodings
// found at its edges: UTF-8 (file names, the network, SQLite) and UTF-16LE (files with a
// byte-order mark, binary fields, device files). Malformed input becomes U+FFFD; nothing throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat
{
std::string wideToUtf8(std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);
// One character of the UTF-8 text s[0..n) at pos (pos < n), as utf8ToWide reads it: its value, or
// U+FFFD for a malformed sequence; `units` gets the bytes it took (at least one).
char32_t decodeUtf8At(const unsigned char* s, size_t n, size_t pos, size_t& units);

// UTF-16 as code units, and as little-endian bytes (what files and devices hold).
std::u16string wideToUtf16(std::wstring_view text);
std::wstring utf16ToWide(std::u16string_view text);
std::string wideToUtf16le(std::wstring_view text);
std::wstring utf16leToWide(const void* bytes, size_t byteCount);

// The value of one hexadecimal digit (either case), -1 for any other character: the digits of
// the percent and backslash-u escapes text arrives in.
constexpr int hexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}
}
