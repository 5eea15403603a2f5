#include "Platform/FormatW.h"
#include "Platform/mfc/CString.h"

#include <gtest/gtest.h>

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
    for (const auto& c : cases)
        EXPECT_EQ(plat::translateWideFormat(c.in), c.out) << c.in;

    EXPECT_EQ(plat::formatWide(L"[%s:%d][ERR] %S", L"CircuitLapGear.cpp", 42, "x"),
              L"[CircuitLapGear.cpp:42][ERR] x");
    EXPECT_EQ(plat::formatWide(L"%I64d", static_cast<long long>(1) << 40), L"1099511627776");
}

TEST(FormatWide, LongOutputIsNotCut)
{
    std::wstring big(5000, L'x');
    EXPECT_EQ(plat::formatWide(L"<%s>", big.c_str()).size(), 5002u);
}

TEST(CString, SubstringsClampLikeTheClassLibrary)
{
    CString s(L"abcdef");
    EXPECT_EQ(s.Left(3), L"abc");
    EXPECT_EQ(s.Left(99), L"abcdef");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Mid(4), L"ef");
    EXPECT_EQ(s.Mid(-2, 2), L"ab");
    EXPECT_EQ(s.Mid(10), L"");
    EXPECT_EQ(s.Find(L'c'), 2);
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
    for (CString t = s.Tokenize(L",", pos); pos != -1; t = s.Tokenize(L",", pos))
        tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(s.Replace(L",", L";;"), 3);
    EXPECT_EQ(s, L"a;;b;;;;c");
    EXPECT_EQ(s.Remove(L';'), 6);
    s.MakeUpper();
    EXPECT_EQ(s, L"ABC");
    EXPECT_EQ(s.CompareNoCase(L"abc"), 0);

    CString f;
    f.Format(L"%s=%d", L"laps", 12);
    f.AppendFormat(L" (%.1f)", 1.25);
    EXPECT_EQ(f, L"laps=12 (1.2)");

    wchar_t* buf = f.GetBuffer(64);
    wcscpy(buf, L"short");
    f.ReleaseBuffer();
    EXPECT_EQ(f.GetLength(), 5);
}
