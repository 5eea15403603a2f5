/*
 * Checks conversion between wide text, UTF-8 and little-endian UTF-16, first there and back, then
 * with malformed bytes. Bad sequences must turn into U+FFFD without stopping the conversion of
 * what follows.
 */
#include "Platform/Utf.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Utf, RoundTripsEveryPlaneThroughUtf8AndUtf16le)
{
    const std::wstring text = L"Lap \u00e9\u4e2d\U0001F3C1 end";
    EXPECT_EQ(utf8ToWide(wideToUtf8(text)), text);
    const std::string le = wideToUtf16le(text);
    // Eleven wide characters become twelve 16-bit units, so 24 bytes.
    EXPECT_EQ(le.size(), (text.size() + 1) * 2);  // the flag needs a surrogate pair
    EXPECT_EQ(utf16leToWide(le.data(), le.size()), text);
    EXPECT_EQ(wideToUtf8(L"\u00e9"), "\xC3\xA9");
    EXPECT_EQ(le.substr(0, 2), std::string("L\0", 2));
}

TEST(Utf, MalformedInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"\xC3", L"\uFFFD"},                  // truncated at the end
        {"\xC3" "A", L"\uFFFDA"},             // truncated before an ASCII byte
        {"\xC0\xAF", L"\uFFFD"},              // overlong
        {"\xED\xA0\x80", L"\uFFFD"},          // encoded surrogate
        {"\xFF" "b", L"\uFFFDb"},             // never valid
        {"\xF4\x90\x80\x80", L"\uFFFD"},      // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToWide(c.in), c.out) << c.in.size();

    // 0xD83D is a high surrogate with no low one after it; the A that follows must survive.
    const unsigned char loneHigh[] = {0x3D, 0xD8, 0x41, 0x00};
    EXPECT_EQ(utf16leToWide(loneHigh, sizeof loneHigh), L"\uFFFDA");
    const unsigned char odd[] = {0x41, 0x00, 0x42};
    // The single byte left after the first unit is dropped, with no replacement character.
    EXPECT_EQ(utf16leToWide(odd, sizeof odd), L"A");
}
