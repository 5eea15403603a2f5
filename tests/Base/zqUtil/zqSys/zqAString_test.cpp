/*
 * Runs zqAString_C through splitting, trimming, range construction, searching, filtering,
 * conversion from wide text, formatting and appending. Token splitting at a single character goes
 * through a helper that copies the token array into a vector and releases it, so the expectations
 * compare plain values. Several tests loop over a table of inputs and results and stream the input
 * into the failure message, which tells the failing row apart. A token array ends with a null
 * pointer and is given back through freeTokens.
 */
#include "zqAString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Split
{
    int count;
    std::vector<std::string> tokens;
};

// The count is kept as returned, apart from the copied tokens, so a disagreement between the two
// shows up in the caller's expectations.
Split splitAt(const char* text, char separator)
{
    char** tokens = nullptr;
    Split out;
    out.count = zqAString_C(text).splitAt(&tokens, separator);
    // Without an array there is no end marker to check, and reading tokens[out.count] would go
    // through a null pointer.
    if (!tokens)
        return out;
    for (int i = 0; i < out.count; ++i)
        out.tokens.emplace_back(tokens[i]);
    // The slot after the last token holds the null end marker. It has to be read before
    // freeTokens, which also resets the pointer.
    EXPECT_EQ(tokens[out.count], nullptr);
    zqAString_C::freeTokens(&tokens);
    return out;
}
} // namespace

TEST(zqAString, SplitAtKeepsTheRestOfASeparatorRunInTheNextToken)
{
    // The character after a separator belongs to the next token even if it is a separator too: in
    // "a,,,b,c" the first comma ends "a" and the other two open ",,b". Leading separators are
    // skipped instead, so ",a" gives one token and ",,," none.
    struct Case
    {
        const char* text;
        int count;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,,b", 2, {"a", ",b"}},
        {",a", 1, {"a"}},
        {",,,", 0, {}},
        {"", 0, {}},
        {"PMTK001,604,3", 3, {"PMTK001", "604", "3"}},
        {"a,b,", 3, {"a", "b", ""}}, // a trailing separator gives an empty last token
        {"a,,,b,c", 3, {"a", ",,b", "c"}},
        {"whole", 1, {"whole"}},
    };
    for (const auto& c : cases)
    {
        const Split s = splitAt(c.text, ',');
        EXPECT_EQ(s.count, c.count) << c.text;
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
    }
    // A zero separator yields no tokens at all, unlike a separator that does not occur, which
    // yields the whole text as one token.
    EXPECT_EQ(splitAt("a,b", 0).count, 0);
}

TEST(zqAString, SplitAtGrowsItsPositionTableForLongReplies)
{
    std::string reply;
    for (int i = 0; i < 300; ++i)
        reply += std::to_string(i) + ",";
    reply += "end";
    const Split s = splitAt(reply.c_str(), ',');
    // The numbers 0 to 299 plus "end" make 301 tokens. A wrong count has to stop the test here,
    // because the vector is indexed up to 300 below.
    ASSERT_EQ(s.count, 301);
    EXPECT_EQ(s.tokens[299], "299");
    EXPECT_EQ(s.tokens[300], "end");
}

TEST(zqAString, SplitMergesDelimiterRuns)
{
    char** tokens = nullptr;
    zqAString_C text(",,a,,b,,");
    // Unlike splitAt, split gives no empty tokens and leaves no delimiters in them, neither
    // between tokens nor at the ends.
    ASSERT_EQ(text.split(&tokens, ","), 2);
    EXPECT_STREQ(tokens[0], "a");
    EXPECT_STREQ(tokens[1], "b");
    EXPECT_EQ(tokens[2], nullptr);
    zqAString_C::freeTokens(&tokens);
    // freeTokens takes the address of the pointer so that it can reset it to null.
    EXPECT_EQ(tokens, nullptr);
}

TEST(zqAString, TrimDropsBlanksControlsAndHighBytes)
{
    // Only the chosen end is trimmed and blanks between other characters stay: " a b " trimmed on
    // the right becomes " a b". A text made up of nothing but trimmed bytes ends up empty.
    struct Case
    {
        const char* text;
        int which; // 0 left, 1 right, 2 both
        const char* expected;
    } cases[] = {
        {" \t abc \r\n", 2, "abc"},
        {"caf\xE9", 2, "caf"},
        {"\xE9\xFF"
         "x",
         0, "x"},
        {" a b ", 1, " a b"},
        {" \x01 ", 2, ""},
    };
    for (const auto& c : cases)
    {
        zqAString_C s(c.text);
        if (c.which == 0)
            s.trimLeft();
        else if (c.which == 1)
            s.trimRight();
        else
            s.trim();
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
    }
}

TEST(zqAString, RangeConstructorRawAndText)
{
    // With the last argument true the bytes are copied by count, so the zero at index 1 is kept
    // and 'b' is still found at index 2.
    const char bytes[] = {'a', 0, 'b', 'c'};
    const zqAString_C raw(bytes, 0, 4, true);
    EXPECT_EQ(raw.length(), 4);
    EXPECT_EQ(raw.charAt(2), 'b');
    EXPECT_EQ(zqAString_C(bytes, 0, 0, true).length(), 0);

    EXPECT_STREQ(zqAString_C("abcdef", 2, 3, false).c_str(), "cde");
    // As text, the range is clipped to what exists: from index 4 only "ef" is left of the ten
    // characters asked for, and a start at or past the end gives an empty string.
    EXPECT_STREQ(zqAString_C("abcdef", 4, 10, false).c_str(), "ef");
    EXPECT_STREQ(zqAString_C("abc", 3, 1, false).c_str(), "");
    EXPECT_STREQ(zqAString_C("abc", 9, 1, false).c_str(), "");
}

TEST(zqAString, SearchesAndComparisons)
{
    const zqAString_C text("$PMTK,1*2");
    EXPECT_EQ(text.findChar('*'), 7);
    // The terminating zero is not part of the searched text.
    EXPECT_EQ(text.findChar(0), -1);
    // The second argument is where the search starts, but the result still counts from the
    // beginning of the text.
    EXPECT_EQ(text.find("K,", 2), 4);
    EXPECT_EQ(text.find("$", 1), -1);
    EXPECT_EQ(text.findString(zqAString_C("1*")), 6);

    EXPECT_FALSE(zqAString_C().greaterThan(zqAString_C("a")));
    EXPECT_TRUE(zqAString_C("a").greaterThan(zqAString_C()));
    EXPECT_TRUE(zqAString_C("b").greaterThan(zqAString_C("a")));
    EXPECT_FALSE(zqAString_C("a").greaterThan(zqAString_C("a")));

    EXPECT_STREQ((zqAString_C("ab") + "cd" + zqAString_C("e")).c_str(), "abcde");
}

TEST(zqAString, IntegersAndLetters)
{
    struct Case
    {
        const char* text;
        bool isInteger;
    } cases[] = {{"123", true}, {"-5", true}, {"+", true},   {"-", true},
                 {"1a", false}, {"", false},  {" 1", false}, {"1-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(zqAString_C(c.text).isInteger(), c.isInteger) << c.text;
    // toInt is more lenient than isInteger: it skips the leading blank and stops at the first
    // character that is not a digit.
    EXPECT_EQ(zqAString_C(" 42x").toInt(), 42);
    EXPECT_EQ(zqAString_C().toInt(), 0);

    zqAString_C s("Ab 1\tC-d");
    // With false, white space survives next to the letters, so the blank and the tab stay while
    // '1' and '-' go. With true only letters are left.
    s.keepLetters(false);
    EXPECT_STREQ(s.c_str(), "Ab \tCd");
    s.keepLetters(true);
    EXPECT_STREQ(s.c_str(), "AbCd");
    s.makeLower();
    EXPECT_STREQ(s.c_str(), "abcd");
    zqAString_C digits("123");
    digits.keepLetters(true);
    EXPECT_EQ(digits.length(), 0);
}

TEST(zqAString, WideTextLosesAccentsAndKeepsTheLowByte)
{
    EXPECT_STREQ(zqAString_C(L"Caf\u00e9 \u00c5").c_str(), "Cafe A");
    // This letter has no accent to strip, so the low byte of its code, 0xDF, is what remains.
    EXPECT_STREQ(zqAString_C(L"\u00df").c_str(), "\xDF");
}

TEST(zqAString, FormatIsExactAndFormatLengthEstimates)
{
    zqAString_C s;
    EXPECT_EQ(s.format("PMTK%03d,%s", 7, "ok"), 10);
    EXPECT_STREQ(s.c_str(), "PMTK007,ok");
    // Printing 1e300 takes more than 300 digits, well past the flat 128 that formatLength assumes
    // for a floating-point field, so format cannot rely on that estimate.
    EXPECT_GT(s.format("%f", 1e300), 128);
    EXPECT_EQ(zqAString_C::formatLength("%5.2f", 1.0), 128);
    // A width larger than the text decides the length, while a precision caps it: "%.2s" counts 2
    // of the 6 characters.
    EXPECT_EQ(zqAString_C::formatLength("%40s", "abc"), 40);
    EXPECT_EQ(zqAString_C::formatLength("%.2s", "abcdef"), 2);
    EXPECT_EQ(zqAString_C::formatLength("%ls", L"wide"), 4);
}

TEST(zqAString, AppendAndCopy)
{
    zqAString_C a("PM");
    a.append("TK");
    a.appendChar('0');
    // Appending a zero character adds nothing, so the length stays 5.
    a.appendChar(0);
    zqAString_C b(a);
    // Source and target are the same object here, so growing the target must not lose the text
    // still to be copied.
    b.append(b);
    EXPECT_STREQ(a.c_str(), "PMTK0");
    EXPECT_STREQ(b.c_str(), "PMTK0PMTK0");
    EXPECT_STREQ(a.mid(2, 2).c_str(), "TK");
    a = a;
    EXPECT_EQ(a.length(), 5);
}
