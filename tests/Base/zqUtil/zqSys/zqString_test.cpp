/*
 * Pins down the wide string class: slicing, searching, splitting, trimming, text conversions and
 * printf-style formatting, largely through tables of input and expected text. Two rules recur:
 * null or empty text behaves as an empty string with a valid pointer, and positions outside the
 * text are clamped. split hands its caller a separate array, which splitToVector copies and then
 * releases through freeTokens. formatLength only estimates, so format is held to the exact result
 * even where the estimate is too low.
 */
#include "zqString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> splitToVector(const wchar_t* text, const wchar_t* delimiters, int* count = nullptr)
{
    wchar_t** tokens = nullptr;
    // The string is a temporary that is gone after this line, so the tokens cannot point into it.
    const int n = zqString_C(text).split(&tokens, delimiters);
    if (count)
        *count = n;
    std::vector<std::wstring> out;
    // split leaves the pointer alone when there is nothing to split, so a null here means there is
    // nothing to free.
    if (!tokens)
        return out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(tokens[i]);
    EXPECT_EQ(tokens[n], nullptr) << "the array ends in a null entry";
    // Takes the address so that it can reset the pointer, which keeps a second call from seeing
    // the old array.
    zqString_C::freeTokens(&tokens);
    EXPECT_EQ(tokens, nullptr);
    return out;
}
} // namespace

TEST(zqString, MidClampsStartAndCount)
{
    struct Case
    {
        // A count of 0, a negative one and one past the end mean "up to the end". A negative start
        // counts as 0, so (-3, 2) gives "ab"; a start at or beyond the end gives an empty text.
        int start, count;
        const wchar_t* expected;
    } cases[] = {
        {2, 0, L"cd"}, {5, 1, L""},     {-3, 2, L"ab"},   {4, 1, L""},
        {1, 2, L"bc"}, {1, 10, L"bcd"}, {0, -1, L"abcd"}, {3, 1, L"d"},
    };
    const zqString_C text(L"abcd");
    for (const auto& c : cases)
        EXPECT_STREQ(text.mid(c.start, c.count).c_str(), c.expected) << c.start << "," << c.count;
    EXPECT_STREQ(zqString_C().mid(0, 3).c_str(), L"");
}

TEST(zqString, CharAtClampsIntoTheTextAndGivesZeroWhenEmpty)
{
    const zqString_C text(L"abc");
    // The index is pulled to the nearest character: 99 becomes 2 and -5 becomes 0. With no
    // character to go to, the result is 0.
    EXPECT_EQ(text.charAt(99), L'c');
    EXPECT_EQ(text.charAt(-5), L'a');
    EXPECT_EQ(text.charAt(1), L'b');
    EXPECT_EQ(zqString_C().charAt(0), 0);
    EXPECT_EQ(zqString_C(L"").charAt(7), 0);
}

TEST(zqString, EmptyAndNullTextsNeverGiveANullPointer)
{
    zqString_C s(static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(s.c_str(), L"");
    s = L"x";
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(s.c_str(), L"");
    s.append(static_cast<const wchar_t*>(nullptr));
    // A zero character must not count towards the length, or the length would disagree with the
    // terminated text.
    s.appendChar(0);
    EXPECT_EQ(s.length(), 0);
    s.clear();
    EXPECT_STREQ(s.c_str(), L"");
}

TEST(zqString, CopiesAreDeepAndSelfOperationsAreSafe)
{
    zqString_C a(L"lap");
    zqString_C b(a);
    b.appendChar(L'1');
    EXPECT_STREQ(a.c_str(), L"lap");
    EXPECT_STREQ(b.c_str(), L"lap1");
    a = a;
    EXPECT_STREQ(a.c_str(), L"lap");
    // The source lies in the block that append may have to enlarge, so it must still be readable
    // after the text has moved.
    a.append(a);
    EXPECT_STREQ(a.c_str(), L"laplap");
    a.append(a.c_str() + 3); // a text inside its own block
    EXPECT_STREQ(a.c_str(), L"laplaplap");
    a.assignN(L"sector", 3);
    EXPECT_STREQ(a.c_str(), L"sec");
    EXPECT_EQ(a.length(), 3);
}

TEST(zqString, FindAndReplace)
{
    const zqString_C text(L"a-b-a-b");
    // The start is clamped at the low end only: -4 searches from 0, while 7, the length of the
    // text, finds nothing.
    EXPECT_EQ(text.find(L"b"), 2);
    EXPECT_EQ(text.find(L"b", 3), 6);
    EXPECT_EQ(text.find(L"a", -4), 0);
    EXPECT_EQ(text.find(L"a", 7), -1);
    EXPECT_EQ(text.find(L"x"), -1);
    EXPECT_EQ(text.find(nullptr), -1);
    EXPECT_EQ(zqString_C().find(L"a"), -1);

    struct Case
    {
        const wchar_t* text;
        // An empty search text changes nothing; it would match everywhere without ever moving
        // forward.
        const wchar_t* from;
        // Null deletes the matches, as an empty text does.
        const wchar_t* to;
        const wchar_t* expected;
    } cases[] = {
        {L"aaa", L"aa", L"b", L"ba"}, // left to right, never overlapping
        {L"a.b.c", L".", L"::", L"a::b::c"}, {L"a.b", L".", nullptr, L"ab"},
        {L"abc", L"", L"x", L"abc"},         {L"abc", L"abc", L"", L""},
    };
    for (const auto& c : cases)
    {
        zqString_C s(c.text);
        s.replace(c.from, c.to);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
    }
}

TEST(zqString, SplitGivesMaximalRunsOfNonDelimiters)
{
    struct Case
    {
        const wchar_t* text;
        // A set of single characters, not one separator string. Neighbouring delimiters count as
        // one, so empty fields vanish and the tokens after them move up: ",,a,,b,," has two.
        const wchar_t* delimiters;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L",,a,,b,,", L",", {L"a", L"b"}},
        {L",,,", L",", {}},
        {L"a", L",", {L"a"}},
        {L"x y;z", L" ;", {L"x", L"y", L"z"}},
        {L"12:30:05", L":", {L"12", L"30", L"05"}},
    };
    for (const auto& c : cases)
    {
        int n = -1;
        EXPECT_EQ(splitToVector(c.text, c.delimiters, &n), c.tokens) << c.text;
        EXPECT_EQ(n, static_cast<int>(c.tokens.size()));
    }
}

TEST(zqString, SplitOfNothingLeavesTheCallersPointer)
{
    // A marker in place of null shows that the pointer is not written at all. A caller must
    // therefore start from null, or look at the count, before it frees the tokens.
    wchar_t* marker[1] = {nullptr};
    wchar_t** tokens = marker;
    EXPECT_EQ(zqString_C().split(&tokens, L","), 0);
    EXPECT_EQ(zqString_C(L"a,b").split(&tokens, L""), 0);
    EXPECT_EQ(zqString_C(L"a,b").split(&tokens, nullptr), 0);
    EXPECT_EQ(tokens, marker);
}

TEST(zqString, SplitReturnsAtMost4095Tokens)
{
    std::wstring text;
    for (int i = 0; i < 5000; ++i)
        text += L"t" + std::to_wstring(i) + L",";
    int n = 0;
    const auto tokens = splitToVector(text.c_str(), L",", &n);
    // The tokens count from t0, so the last one kept is t4094; the other 905 are dropped, and the
    // count does not tell.
    ASSERT_EQ(n, 4095);
    EXPECT_EQ(tokens.back(), L"t4094");
}

TEST(zqString, TrimRemovesEveryLeadingAndTrailingOccurrenceOfOneCharacter)
{
    // Just the character asked for goes, so the blanks around "a" stay, as does the x between
    // other letters.
    struct Case
    {
        const wchar_t* text;
        int which; // 0 left, 1 right, 2 both
        const wchar_t* expected;
    } cases[] = {
        {L"xxaxbxx", 0, L"axbxx"}, {L"xxaxbxx", 1, L"xxaxb"}, {L"xxaxbxx", 2, L"axb"},
        {L"xxx", 2, L""},          {L" a ", 2, L" a "},       {L"", 2, L""},
    };
    for (const auto& c : cases)
    {
        zqString_C s(c.text);
        if (c.which == 0)
            s.trimLeft(L'x');
        else if (c.which == 1)
            s.trimRight(L'x');
        else
            s.trim(L'x');
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " " << c.which;
    }
}

TEST(zqString, CaseAndLetterFolding)
{
    zqString_C s(L"\u00c0BC-d");
    s.makeLower();
    EXPECT_STREQ(s.c_str(), L"\u00c0bc-d"); // ASCII only

    zqString_C f(L"\u00c9t\u00e9-2 Z\u00df");
    f.foldToLetters();
    // One character in, one out, so positions stay the same: "-2 " turns into three blanks and
    // U+00DF into one.
    EXPECT_STREQ(f.c_str(), L"ete   z ");
}

TEST(zqString, HtmlAndScriptConversions)
{
    struct Case
    {
        int kind; // 0 toHtml, 1 stripTags, 2 escapeForScript
        // toHtml changes angle brackets and CR LF but leaves ampersands and quotes. stripTags puts
        // a CR LF in place of a tag, which runs from '<' to the first '>', so "<x<y>" goes as one;
        // a '<' that is not closed stays as text. escapeForScript drops line ends at the end of
        // the text and escapes those inside it.
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {0, L"a<b>\r\nc", L"a&lt;b&gt;<br />c"},
        {0, L"R&D \"fast\"", L"R&D \"fast\""},
        {1, L"<b>Best</b> lap", L"\r\nBest\r\n lap"},
        {1, L"no tags", L"no tags"},
        {1, L"1 < 2", L"1 < 2"},
        {1, L"a<x<y>b", L"a\r\nb"},
        {2, L"say \"hi\"\r\n", L"say \\\"hi\\\""},
        {2, L"a\tb\nc\rd'e\\f", L"a\\tb\\nc\\rd\\'e\\\\f"},
        {2, L"line\n\n", L"line"},
        {2, L"x\n\r", L"x\\n"}, // trailing LFs go first, then trailing CRs
        {2, L"plain", L"plain"},
    };
    for (const auto& c : cases)
    {
        zqString_C s(c.text);
        if (c.kind == 0)
            s.toHtml();
        else if (c.kind == 1)
            s.stripTags();
        else
            s.escapeForScript();
        EXPECT_STREQ(s.c_str(), c.expected) << c.kind << ": " << c.text;
    }
}

TEST(zqString, ToIntReadsLeadingDigits)
{
    // Blanks and a sign may come first and reading stops at the first other character. No digits
    // give 0, which cannot be told from a real 0.
    EXPECT_EQ(zqString_C(L"  -42km").toInt(), -42);
    EXPECT_EQ(zqString_C(L"+7").toInt(), 7);
    EXPECT_EQ(zqString_C(L"x1").toInt(), 0);
    EXPECT_EQ(zqString_C().toInt(), 0);
}

TEST(zqString, FormatLengthEstimates)
{
    // A floating-point conversion counts as the larger of 128 and width plus precision: 5 + 2
    // stays at 128, while 100 + 50 gives 150.
    EXPECT_EQ(zqString_C::formatLength(L"%5.2f", 3.14159), 128);
    EXPECT_EQ(zqString_C::formatLength(L"%100.50f", 1.0), 150);
    // Width raises the length of a text and precision lowers it: 3 characters in a field of 40
    // count 40, and 6 cut at 2 count 2. An empty text still counts 1.
    EXPECT_EQ(zqString_C::formatLength(L"%40s", L"abc"), 40);
    EXPECT_EQ(zqString_C::formatLength(L"%.2s", L"abcdef"), 2);
    EXPECT_EQ(zqString_C::formatLength(L"%s", L""), 1);
    EXPECT_EQ(zqString_C::formatLength(L"lap %d of %d", 3, 10), 4 + 32 + 4 + 32);
    EXPECT_EQ(zqString_C::formatLength(L"%#x", 255), 2 + 32);
    // The star takes its width from the arguments, and 50 beats the 32 of a plain integer.
    EXPECT_EQ(zqString_C::formatLength(L"%*d", 50, 1), 50);
    EXPECT_EQ(zqString_C::formatLength(L"%.*s|", 3, L"abcdef"), 4);
    EXPECT_EQ(zqString_C::formatLength(L"%lld", 5LL), 33); // the second 'l' converts, 'd' is text
    EXPECT_EQ(zqString_C::formatLength(L"%c%%", L'x'), 3);
    EXPECT_EQ(zqString_C::formatLength(L"%hs", "narrow"), 6);
    // A conversion that adds nothing still takes its argument, so the next one reads the text.
    EXPECT_EQ(zqString_C::formatLength(L"%E%s", 2.5, L"abcd"), 4);
    EXPECT_EQ(zqString_C::formatLength(L"%I64d|%s", 1LL << 40, L"ab"), 3 + 1 + 2);
    EXPECT_EQ(zqString_C::formatLength(nullptr), 0);
}

TEST(zqString, FormatPrintsExactlyEvenBeyondTheEstimate)
{
    zqString_C s;
    EXPECT_EQ(s.format(L"%s lap %d: %.3f", L"Best", 4, 61.25), 18);
    EXPECT_STREQ(s.c_str(), L"Best lap 4: 61.250");

    // %f of 1e300 prints 308 characters, far past the 128 estimated.
    const int n = s.format(L"%f", 1e300);
    // Confirms that the estimate was exceeded; a buffer sized by it alone would cut the number.
    EXPECT_GT(n, 128);
    EXPECT_EQ(n, s.length());
    EXPECT_EQ(std::wstring(s.c_str()).size(), static_cast<size_t>(n));

    const std::wstring longText(5000, L'q');
    EXPECT_EQ(s.format(L"<%s>", longText.c_str()), 5002);
}

TEST(zqString, ReallocateKeepsTheTextOnlyWhenAskedAndItFits)
{
    zqString_C s(L"abcdef");
    ASSERT_TRUE(s.reallocate(10, true));
    EXPECT_STREQ(s.c_str(), L"abcdef");
    // Six characters do not fit in 3, so the text is dropped whole and not cut to "abc", yet the
    // call still reports success.
    ASSERT_TRUE(s.reallocate(3, true));
    EXPECT_EQ(s.length(), 0);
    s = L"abc";
    ASSERT_TRUE(s.reallocate(10, false));
    EXPECT_EQ(s.length(), 0);
}

TEST(zqString, NarrowTextIsWidenedByteByByte)
{
    EXPECT_STREQ(zqString_C("Lap 1").c_str(), L"Lap 1");
    // The byte E9 is taken as a signed value, -23, and extended to 16 bits, so it becomes U+FFE9
    // and not the Latin-1 letter U+00E9.
    EXPECT_STREQ(zqString_C("\xE9").c_str(), L"\uFFE9");
}
