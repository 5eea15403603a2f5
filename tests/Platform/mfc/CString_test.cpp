/*
 * Tests wide printf-style formatting and the CString class built around it. A format is first
 * translated from the spelling where "%s" means wide text to the C library's, then its conversions
 * are matched with the kinds of the arguments, and then it is printed. The tests take these steps
 * one by one and then together, for fixed formats and for formats known only at run time. The last
 * two tests cover substrings, searching, editing and direct buffer access.
 */
#include "Platform/FormatW.h"
#include "Platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cwchar>
#include <string>
#include <vector>

TEST(FormatWide, PercentSIsWideAndNarrowNeedsItsOwnSpelling)
{
    struct Case
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"%s", L"%ls"},           {L"%-10s|", L"%-10ls|"}, {L"%c", L"%lc"},   {L"%S", L"%s"},
        {L"%hs", L"%s"},           {L"%ls", L"%ls"},        {L"%I64d", L"%lld"}, {L"100%%", L"100%%"},
        {L"%.3f %d", L"%.3f %d"}, {L"%lu", L"%lu"},        {L"%", L"%"},
    };
    // Plain "%s" gains an "l", while "%S" and "%hs" lose their narrow mark, since "%s" is narrow
    // text to the C library. "%%" and a lone "%" pass through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(plat::translateWideFormat(c.in), c.out) << c.in;

    EXPECT_EQ(plat::formatWide(L"[%s:%d][ERR] %S", L"CircuitLapGear.cpp", 42, "x"),
              L"[CircuitLapGear.cpp:42][ERR] x");
    // 1 << 40 does not fit in 32 bits, so a conversion that read an int would print another
    // number.
    EXPECT_EQ(plat::formatWide(L"%I64d", static_cast<long long>(1) << 40), L"1099511627776");
}

TEST(FormatWide, LongOutputIsNotCut)
{
    // The C library's wide printf reports an error when its buffer is too small and does not give
    // the needed size, so long output is a case of its own. 5000 characters and the two brackets
    // make 5002.
    std::wstring big(5000, L'x');
    EXPECT_EQ(plat::formatWide(L"<%s>", big.c_str()).size(), 5002u);
}

namespace
{
using plat::fmt::Arg;
// An unscoped enum converts to int by itself and counts as Int32. A scoped one does not convert
// and is refused below.
enum Plain
{
    PlainValue = 7
};
enum class Scoped
{
    Value
};

// What each argument type is passed as; anything printf cannot take is refused.
static_assert(plat::fmt::argKind<int>() == Arg::Int32 && plat::fmt::argKind<unsigned>() == Arg::Int32 &&
              plat::fmt::argKind<bool>() == Arg::Int32 && plat::fmt::argKind<char>() == Arg::Int32 &&
              plat::fmt::argKind<wchar_t>() == Arg::Int32 && plat::fmt::argKind<short>() == Arg::Int32 &&
              plat::fmt::argKind<Plain>() == Arg::Int32);
// long counts as 64 bits here, so "%ld" belongs with "%lld" and not with "%d".
static_assert(plat::fmt::argKind<long>() == Arg::Int64 &&
              plat::fmt::argKind<unsigned long long>() == Arg::Int64 &&
              plat::fmt::argKind<size_t>() == Arg::Int64 && plat::fmt::argKind<long long>() == Arg::Int64);
// A float becomes a double when passed through variable arguments, but a long double keeps its own
// size and needs "%Lf".
static_assert(plat::fmt::argKind<float>() == Arg::Double && plat::fmt::argKind<double>() == Arg::Double &&
              plat::fmt::argKind<long double>() == Arg::LongDouble);
static_assert(plat::fmt::argKind<CString>() == Arg::WideText &&
              plat::fmt::argKind<const wchar_t*>() == Arg::WideText &&
              plat::fmt::argKind<wchar_t[8]>() == Arg::WideText &&
              plat::fmt::argKind<wchar_t*>() == Arg::WideText);
static_assert(plat::fmt::argKind<const char*>() == Arg::NarrowText &&
              plat::fmt::argKind<char[3]>() == Arg::NarrowText);
static_assert(plat::fmt::argKind<void*>() == Arg::Pointer &&
              plat::fmt::argKind<const int*>() == Arg::Pointer);
// CString is taken as wide text, but a std::wstring is refused: callers must pass c_str().
static_assert(plat::fmt::argKind<std::wstring>() == Arg::Unsupported &&
              plat::fmt::argKind<Scoped>() == Arg::Unsupported &&
              plat::fmt::argKind<std::nullptr_t>() == Arg::Unsupported &&
              plat::fmt::argKind<void (*)()>() == Arg::Unsupported);

// Translates before checking, so the table below can use the callers' spelling, such as "%I64d" or
// "%S".
plat::fmt::CheckResult check(const wchar_t* format, std::vector<Arg> args, bool extraIsError = true)
{
    return plat::fmt::checkArguments(plat::translateWideFormat(format), args.data(), args.size(),
                                     extraIsError);
}
}

TEST(FormatWide, EachConversionTakesTheArgumentTheCLibraryReads)
{
    using R = plat::fmt::CheckResult;
    struct Case
    {
        const wchar_t* format;
        std::vector<Arg> args;
        R::Error error;
        // Zero-based position of the argument at fault. For "%.*s" with one int, the star takes
        // argument 0 and the missing text is 1; for "%d" with two ints, 1 is the first one left
        // over.
        size_t index;
    } cases[] = {
        // integers by size: "%d" and its kin read an int, "l", "ll", "I64", "z" a 64-bit value
        {L"%d %i %u %x %X %o %hd %I32d", std::vector<Arg>(8, Arg::Int32), R::None, 0},
        {L"%ld %lu %lld %llx %I64d %I64u %zu %jd", std::vector<Arg>(8, Arg::Int64), R::None, 0},
        {L"%d", {Arg::Int64}, R::Mismatch, 0},
        {L"%s %d", {Arg::WideText, Arg::Double}, R::Mismatch, 1},
        {L"%I64d", {Arg::Int32}, R::Mismatch, 0},
        {L"%ld", {Arg::Int32}, R::Mismatch, 0},
        {L"%x", {Arg::Pointer}, R::Mismatch, 0},
        // floating point
        {L"%f %.3g %e %10.2f %lf", std::vector<Arg>(5, Arg::Double), R::None, 0},
        {L"%Lf", {Arg::LongDouble}, R::None, 0},
        {L"%f", {Arg::Int32}, R::Mismatch, 0},
        {L"%Lf", {Arg::Double}, R::Mismatch, 0},
        // text: wide unless spelt narrow
        {L"%s %-10s %ls %ws", std::vector<Arg>(4, Arg::WideText), R::None, 0},
        {L"%S %hs %hS", std::vector<Arg>(3, Arg::NarrowText), R::None, 0},
        {L"%s", {Arg::NarrowText}, R::Mismatch, 0},
        {L"%S", {Arg::WideText}, R::Mismatch, 0},
        {L"%hs", {Arg::WideText}, R::Mismatch, 0},
        {L"%s", {Arg::Int32}, R::Mismatch, 0},
        // characters, pointers
        {L"%c %C %hc %lc", std::vector<Arg>(4, Arg::Int32), R::None, 0},
        {L"%c", {Arg::WideText}, R::Mismatch, 0},
        {L"%p %p %p", {Arg::Pointer, Arg::WideText, Arg::NarrowText}, R::None, 0},
        {L"%p", {Arg::Int64}, R::Mismatch, 0},
        // '*' width and precision take ints before the value
        {L"%*d|%-*.*f", {Arg::Int32, Arg::Int32, Arg::Int32, Arg::Int32, Arg::Double}, R::None, 0},
        {L"%*d", {Arg::Int64, Arg::Int32}, R::Mismatch, 0},
        {L"%.*s", {Arg::Int32}, R::TooFewArguments, 1},
        // counts, and what no call may use
        {L"100%% of %d", {Arg::Int32}, R::None, 0},
        {L"%d of %d", {Arg::Int32}, R::TooFewArguments, 1},
        {L"%d", {Arg::Int32, Arg::Int32}, R::TooManyArguments, 1},
        {L"%n", {Arg::Pointer}, R::BadConversion, 0},
        {L"%y", {Arg::Int32}, R::BadConversion, 0},
        {L"%lls", {Arg::WideText}, R::BadConversion, 0},
        {L"%0-5d", {Arg::Int32}, R::None, 0},
        {L"%5-d", {Arg::Int32}, R::BadConversion, 0},
        {L"50%", {}, R::BadConversion, 0},
    };
    for (const Case& c : cases)
    {
        const R r = check(c.format, c.args);
        EXPECT_EQ(r.error, c.error) << c.format;
        // The index is compared only for errors that concern an argument; for a bad conversion the
        // table's 0 is just a filler.
        if (c.error != R::None && c.error != R::BadConversion)
        {
            EXPECT_EQ(r.index, c.index) << c.format;
        }
    }
    // A loaded text may leave a value out.
    EXPECT_EQ(check(L"%d", {Arg::Int32, Arg::Int32}, false).error, R::None);
}

TEST(FormatWide, TypedArgumentsPrintAsTheCLibraryDoes)
{
    const CString name(L"Kurve 3");
    const wchar_t wide[] = L"w";
    const long long big = (1LL << 40) + 5;
    const Plain plain = PlainValue;
    int x = 0;
    CString out;
    // "%*d" uses two arguments, 4 as the width and 9 as the value, giving "   9". The bool and the
    // enum print as 1 and 7.
    out.Format(L"%s|%-9s|%5d|%-8.3f|%S|%c|%I64d|%lu|%x|%ld|%*d|%d|%d|%%", name, wide, -42, 3.14159, "nar",
               L'Z', big, 7ul, 255u, -3L, 4, 9, true, plain);
    wchar_t expected[256];
    // The same values in the C library's own spelling serve as the reference. The CString is
    // passed as its characters, because swprintf has no knowledge of the class.
    std::swprintf(expected, 256, L"%ls|%-9ls|%5d|%-8.3f|%s|%lc|%lld|%lu|%x|%ld|%*d|%d|%d|%%",
                  name.GetString(), wide, -42, 3.14159, "nar", static_cast<wint_t>(L'Z'), big, 7ul, 255u, -3L,
                  4, 9, 1, 7);
    EXPECT_EQ(out.str(), expected);
    // The literal fixes the text itself, so an error shared by both calls above would still show.
    // 2^40 + 5 is 1099511627781.
    EXPECT_EQ(out, L"Kurve 3|w        |  -42|3.142   |nar|Z|1099511627781|7|ff|-3|   9|1|7|%");

    out.AppendFormat(L"%p", static_cast<void*>(&x));
    // How a pointer prints is up to the C library, so the expected text is made by it, and only
    // the tail just appended is compared.
    std::swprintf(expected, 256, L"%p", static_cast<void*>(&x));
    EXPECT_EQ(out.Right(static_cast<int>(std::wcslen(expected))), expected);
}

TEST(FormatWide, ARuntimeFormatIsCheckedWhenUsed)
{
    const CString name(L"Ana");
    const CString loaded(L"%s: %d laps, best %.2f");
    CString out;
    out.Format(plat::runtimeFormat(loaded), name, 12, 61.5);
    EXPECT_EQ(out, L"Ana: 12 laps, best 61.50");

    struct Case
    {
        const wchar_t* format;
        const wchar_t* expected;
    } cases[] = {
        // A conversion that does not fit is left as the C library would have read it; the
        // others keep their own arguments.
        {L"%d: %d laps, best %.2f", L"%d: 12 laps, best 61.50"},
        {L"%s: %s laps, best %*d", L"Ana: %ls laps, best %*d"},
        {L"%s: %d laps, best %.2f, %d pit stops", L"Ana: 12 laps, best 61.50, %d pit stops"},
        {L"%s (%n)", L"Ana (%n)"},
        {L"%s: 100%%, %y", L"Ana: 100%, %y"},
        {L"%s: %d laps", L"Ana: 12 laps"}, // a value left out of a translation is fine
    };
    // A conversion that does not fit still uses up its argument. In the first case "%d" meets the
    // name and stays as text, yet 12 and 61.5 reach the right places. In the second, the refused
    // "%s" appears in its translated form "%ls".
    for (const Case& c : cases)
    {
        out.Format(plat::runtimeFormat(c.format), name, 12, 61.5);
        EXPECT_EQ(out, c.expected) << c.format;
    }
    // The star takes 6 and the minus sign aligns left, so "ab" is followed by four blanks.
    EXPECT_EQ(plat::formatWide(plat::runtimeFormat(L"[%-*s]"), 6, L"ab"), L"[ab    ]");
    // A null format gives empty text.
    EXPECT_EQ(plat::formatWide(plat::runtimeFormat(nullptr)), L"");
}

TEST(CString, SubstringsClampLikeTheClassLibrary)
{
    CString s(L"abcdef");
    EXPECT_EQ(s.Left(3), L"abc");
    EXPECT_EQ(s.Left(99), L"abcdef");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Mid(4), L"ef");
    // A negative start counts as 0, with the count of 2 kept.
    EXPECT_EQ(s.Mid(-2, 2), L"ab");
    EXPECT_EQ(s.Mid(10), L"");
    EXPECT_EQ(s.Find(L'c'), 2);
    // The search starts at index 4, past the "d" at 3, so the match is not found.
    EXPECT_EQ(s.Find(L"de", 4), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 0);
}

TEST(CString, EditingMembers)
{
    CString s(L"  a,b,,c  ");
    s.Trim();
    EXPECT_EQ(s, L"a,b,,c");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // The position carries the state between calls and turns -1 only on the call that finds no
    // further token, so "c" is still stored. The empty piece between the two commas is skipped.
    for (CString t = s.Tokenize(L",", pos); pos != -1; t = s.Tokenize(L",", pos))
        tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Replace returns the number of matches, not of characters added: three commas become six
    // semicolons, which Remove then counts as 6.
    EXPECT_EQ(s.Replace(L",", L";;"), 3);
    EXPECT_EQ(s, L"a;;b;;;;c");
    EXPECT_EQ(s.Remove(L';'), 6);
    s.MakeUpper();
    EXPECT_EQ(s, L"ABC");
    EXPECT_EQ(s.CompareNoCase(L"abc"), 0);

    CString f;
    f.Format(L"%s=%d", L"laps", 12);
    f.AppendFormat(L" (%.1f)", 1.25);
    // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; the tie goes to the even
    // digit.
    EXPECT_EQ(f, L"laps=12 (1.2)");

    wchar_t* buf = f.GetBuffer(64);
    wcscpy(buf, L"short");
    // Writing through the pointer does not update the length. ReleaseBuffer finds it again from
    // the terminating zero, so it must come before GetLength.
    f.ReleaseBuffer();
    EXPECT_EQ(f.GetLength(), 5);
}
