// Dates in digits in the order each display language writes them, and read back in that order.
#include "DateInLanguage.h"

#include <gtest/gtest.h>

TEST(DateInLanguage, EachLanguageWritesItsOwnOrderWithAFourDigitYear)
{
    EXPECT_EQ(dateInLanguage(2024, 3, 2, 1033), L"03/02/2024");
    EXPECT_EQ(dateInLanguage(2024, 3, 2, 1031), L"02.03.2024");
    EXPECT_EQ(dateInLanguage(2024, 3, 2, 1041), L"2024/03/02");
    EXPECT_EQ(dateInLanguage(2024, 3, 2, 1028), L"2024/03/02");
    EXPECT_EQ(dateInLanguage(2024, 3, 2, 1036), L"02/03/2024");
    // No calendar date: nothing.
    EXPECT_TRUE(dateInLanguage(2024, 2, 30, 1031).IsEmpty());
    EXPECT_TRUE(dateInLanguage(2024, 13, 1, 1031).IsEmpty());
}

TEST(DateInLanguage, EveryLanguageReadsBackWhatItWrote)
{
    for (WORD language : {1028, 1029, 1031, 1033, 1036, 1040, 1041, 1042, 1043, 1049, 1061, 2052, 3082})
    {
        const CString text = dateInLanguage(2009, 12, 31, language);
        int year = 0, month = 0, day = 0;
        ASSERT_TRUE(parseDateInLanguage(text, language, year, month, day)) << language << " " << text.str();
        EXPECT_EQ(year * 10000 + month * 100 + day, 20091231) << language;
    }
}

TEST(DateInLanguage, OnlyAWholeDateInTheLanguagesOrderIsRead)
{
    int year = 1, month = 1, day = 1;
    EXPECT_TRUE(parseDateInLanguage(L"3.2.2024", 1031, year, month, day));
    EXPECT_EQ(year * 10000 + month * 100 + day, 20240203);
    year = month = day = 1;
    // Month first is not German; a day past the month's end and a text after the date are no dates.
    EXPECT_FALSE(parseDateInLanguage(L"11/14/2023", 1031, year, month, day));
    EXPECT_FALSE(parseDateInLanguage(L"31.02.2024", 1031, year, month, day));
    EXPECT_FALSE(parseDateInLanguage(L"02.03.2024 x", 1031, year, month, day));
    EXPECT_FALSE(parseDateInLanguage(L"", 1031, year, month, day));
    EXPECT_EQ(year * 10000 + month * 100 + day, 10101) << "left alone";
}
