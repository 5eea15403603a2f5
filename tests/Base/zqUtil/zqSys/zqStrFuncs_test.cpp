/*
 * Checks the free helpers for text, conversion and memory, and the reader of colon-separated
 * records, against literal results. The conversions cut long input at 1023 characters and return
 * storage that differs from thread to thread, so a result is meant to be used or copied on the
 * thread that asked for it. Null arguments appear in many groups, because the helpers answer them
 * with an empty text, zero, false or null.
 */
#include "zqAString.h"
#include "zqColonFields.h"
#include "zqStrFuncs.h"
#include "zqString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

TEST(zqStrFuncs, ConversionsStopAtTheBufferEdge)
{
    // The lengths lie just below, at and far beyond the edge: 1023 characters pass whole, while
    // 1024 and 5000 both come out as 1023, with the terminator as the 1024th.
    const std::string n1023(1023, 'a');
    const std::string n1024(1024, 'b');
    const std::string n5000(5000, 'c');
    EXPECT_EQ(std::wcslen(widenA(n1023.c_str())), 1023u);
    EXPECT_EQ(std::wcslen(widenA(n1024.c_str())), 1023u);
    EXPECT_EQ(std::wcslen(widenA(n5000.c_str())), 1023u);
    // The string classes inherit the limit when they are built from the other character width, so
    // long text does not survive that constructor whole.
    EXPECT_EQ(zqString_C(n5000.c_str()).length(), 1023);

    const std::wstring w1023(1023, L'\u00e9');
    const std::wstring w4000(4000, L'\u00e9');
    const char* narrow = narrowW(w1023.c_str());
    EXPECT_EQ(std::strlen(narrow), 1023u);
    EXPECT_EQ(narrow[0], 'e');
    EXPECT_EQ(std::strlen(narrowW(w4000.c_str())), 1023u);
    EXPECT_EQ(zqAString_C(w4000.c_str()).length(), 1023);
    EXPECT_EQ(std::wcslen(stripAccentsW(w4000.c_str())), 1023u);
    EXPECT_EQ(stripAccentsW(w1023.c_str())[1022], L'e');

    EXPECT_STREQ(widenA(nullptr), L"");
    EXPECT_STREQ(narrowW(nullptr), "");
}

TEST(zqStrFuncs, EachThreadHasItsOwnConversionBuffer)
{
    const wchar_t* mine = widenA("main");
    const wchar_t* theirs = nullptr;
    std::wstring theirText;
    // The worker copies its text before it ends, as its buffer may go away with the thread;
    // afterwards the pointer serves only as an address to compare.
    std::thread([&] {
        theirs = widenA("worker");
        theirText = theirs;
    }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, L"main");
    EXPECT_EQ(theirText, L"worker");
}

TEST(zqStrFuncs, AccentTableAndCharacterFolding)
{
    struct Case
    {
        // Accented letters between 192 and 255 become their base letter. Ligatures, signs and
        // letters without one, such as 198, 215 and 223, stay as they are, and so do 191 and 256
        // just outside the range.
        int code;
        wchar_t stripped;
    } cases[] = {
        {192, L'A'}, {197, L'A'}, {198, 198},  {199, L'C'}, {200, L'E'}, {203, L'E'},  {204, L'I'},
        {207, L'I'}, {208, 208},  {209, L'N'}, {210, L'O'}, {214, L'O'}, {215, 215},   {216, 216},
        {217, L'U'}, {220, L'U'}, {221, L'Y'}, {222, 222},  {223, 223},  {224, L'a'},  {229, L'a'},
        {230, 230},  {231, L'c'}, {232, L'e'}, {235, L'e'}, {236, L'i'}, {239, L'i'},  {240, 240},
        {241, L'n'}, {242, L'o'}, {246, L'o'}, {247, 247},  {248, 248},  {249, L'u'},  {252, L'u'},
        {253, L'y'}, {254, 254},  {255, L'y'}, {191, 191},  {256, 256},  {L'z', L'z'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripAccentW(static_cast<wchar_t>(c.code)), c.stripped) << c.code;

    // The result is a lower-case letter from a to z or a blank: U+00C9 loses its accent and its
    // case, while the digit and U+00E6 have no such letter.
    EXPECT_EQ(foldCharW(L'\u00c9'), L'e');
    EXPECT_EQ(foldCharW(L'Q'), L'q');
    EXPECT_EQ(foldCharW(L'5'), L' ');
    EXPECT_EQ(foldCharW(L'\u00e6'), L' ');

    // The byte is sign-extended to 16 bits, not decoded: 0x80 is -128, hence 0xFF80. narrowCharW
    // gets the byte back from the low eight bits, so 0xE9 survives the round trip as 0xFFE9.
    EXPECT_EQ(widenCharA('\x80'), static_cast<wchar_t>(0xFF80));
    EXPECT_EQ(widenCharA('\xFF'), static_cast<wchar_t>(0xFFFF));
    EXPECT_EQ(widenCharA('A'), L'A');
    EXPECT_EQ(narrowCharW(widenCharA('\xE9')), '\xE9');
    EXPECT_EQ(narrowCharW(L'\u00e9'), 'e');
    // With no narrow form to use, just the low byte 0x2D of 0x4E2D is left.
    EXPECT_EQ(narrowCharW(static_cast<wchar_t>(0x4E2D)), '\x2D');
}

TEST(zqStrFuncs, NullSafeTextRoutines)
{
    EXPECT_EQ(toIntA(nullptr), 0);
    EXPECT_EQ(toIntW(L" 12"), 12);
    EXPECT_DOUBLE_EQ(toDoubleA("2.5e1"), 25.0);
    EXPECT_DOUBLE_EQ(toDoubleW(L"-0.125"), -0.125);
    EXPECT_EQ(toDoubleW(nullptr), 0.0);

    const char* text = " \t x y";
    EXPECT_EQ(skipBlanksA(text, true), text + 3);
    // False runs the other way, over text up to the next blank: from 'x' at index 3 to index 4.
    // When only blanks are left, the true form gives null and not the terminator.
    EXPECT_EQ(skipBlanksA(text + 3, false), text + 4);
    EXPECT_EQ(skipBlanksA("   ", true), nullptr);
    EXPECT_EQ(skipBlanksA(nullptr, true), nullptr);

    const wchar_t* w = L"a/b/c";
    EXPECT_EQ(findCharW(w, L'/'), w + 1);
    EXPECT_EQ(findCharRevW(w, L'/'), w + 3);
    // The third argument makes the search begin early in the text, so the slash at index 3 is
    // passed over.
    EXPECT_EQ(findCharRevW(w, L'/', 2), w + 1);
    EXPECT_EQ(findCharRevA("abc", 'x'), nullptr);
    EXPECT_EQ(findCharA(nullptr, 'x'), nullptr);

    const wchar_t* t = L"lap lap lap";
    EXPECT_EQ(findTextW(t, L"lap"), t);
    EXPECT_EQ(findTextRevW(t, L"lap"), t + 8);
    // Unlike wcsstr, an empty search text finds nothing.
    EXPECT_EQ(findTextW(t, L""), nullptr);
    EXPECT_EQ(findTextA(nullptr, "a"), nullptr);
    EXPECT_STREQ(findTextRevA("a.b.c", "."), ".c");

    EXPECT_TRUE(equalsA("ab", "ab"));
    EXPECT_FALSE(equalsA("ab", nullptr));
    EXPECT_TRUE(equalsW(L"GPS", L"gps", true));
    EXPECT_FALSE(equalsW(L"GPS", L"gps", false));
    EXPECT_FALSE(equalsW(L"gps", L"gpsx", true));
    // Null equals nothing, not even another null.
    EXPECT_FALSE(equalsW(nullptr, nullptr));

    wchar_t buffer[16] = L"abc";
    strCatW(buffer, L"de");
    EXPECT_STREQ(buffer, L"abcde");
    strCatNW(buffer, L"fghij", 2);
    EXPECT_STREQ(buffer, L"abcdefg");
    // Null empties the target instead of leaving it alone, so it must not be passed to mean
    // "nothing to add".
    strCatW(buffer, nullptr);
    EXPECT_STREQ(buffer, L"");
    strCopyW(buffer, L"xyz");
    strCopyNW(buffer, L"long text", 0);
    EXPECT_STREQ(buffer, L"");
    // The count leaves out the terminator, which is written as well: 4 characters need room for 5.
    strCopyNW(buffer, L"long text", 4);
    EXPECT_STREQ(buffer, L"long");
    char narrow[8];
    strCopyA(narrow, nullptr);
    EXPECT_STREQ(narrow, "");
    strCopyNA(narrow, "abcdef", 3);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(strLenW(nullptr), 0);
    EXPECT_EQ(strLenA("abc"), 3);
    EXPECT_EQ(strDupW(nullptr), nullptr);
    char* dup = strDupA("dup");
    EXPECT_STREQ(dup, "dup");
    // The copy belongs to the caller and goes back through memFree.
    memFree(dup);
}

TEST(zqStrFuncs, MemoryWrappers)
{
    EXPECT_EQ(memAlloc(0, true), nullptr);
    auto* p = static_cast<unsigned char*>(memAlloc(16, true));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0);
    memSetSafe(nullptr, 1, 4);
    memCopySafe(nullptr, p, 4);
    memSetSafe(p, 7, 4);
    // The block may move, so the old pointer is replaced; the four bytes set to 7 have to move
    // along.
    p = static_cast<unsigned char*>(memRealloc(p, 64, false));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], 7);
    EXPECT_EQ(memRealloc(p, 0, false), nullptr);
    EXPECT_EQ(toChar(0x141), 'A');
    EXPECT_EQ(toWCharU(0x41u), L'A');
}

TEST(zqColonFields, TakesExactlySixFields)
{
    // The fields are a byte, an int, two doubles, an int and a flag. The byte keeps the low eight
    // bits, so 300 becomes 44.
    const zqColonFields_C f(L"300:-12:48.5:2.25:7:true");
    unsigned char b = 0;
    int i = 0, j = 0;
    double x = 0, y = 0;
    bool flag = false;
    ASSERT_TRUE(f.getByte(b));
    EXPECT_EQ(b, 300 & 0xFF);
    ASSERT_TRUE(f.getInt(i));
    EXPECT_EQ(i, -12);
    ASSERT_TRUE(f.getDoubles(x, y));
    EXPECT_DOUBLE_EQ(x, 48.5);
    EXPECT_DOUBLE_EQ(y, 2.25);
    ASSERT_TRUE(f.getInt2(j));
    EXPECT_EQ(j, 7);
    ASSERT_TRUE(f.getBool(flag));
    EXPECT_TRUE(flag);

    // The return value says that the field could be read, not what it holds. Only lower-case
    // "true" sets the flag, which is still true from above and so must be overwritten.
    EXPECT_TRUE(zqColonFields_C(L"1:2:3:4:5:True").getBool(flag));
    EXPECT_FALSE(flag);

    const zqColonFields_C five(L"1:2:3:4:5");
    // One missing field spoils the whole record: even the byte, which is present, is refused.
    EXPECT_FALSE(five.getByte(b));
    EXPECT_FALSE(five.getBool(flag));
}
