#pragma once
// A locale whose decimal point is a comma, for tests that must give the same results
// whatever the user's locale. Generated once with localedef into the build folder when the
// system has none installed.

#include <gtest/gtest.h>

#include <string>

namespace testenv
{
// Switches the process (LC_ALL) to a comma-decimal locale; false, with the reason in
// `why`, when none can be had.
bool useCommaDecimalLocale(std::string& why);
// Back to the "C" locale.
void useCLocale();

// A suite whose every test runs twice: in the C locale and in a comma-decimal one
// (instantiate it with LAPMIRA_INSTANTIATE_LOCALES). The comma run is skipped, with the
// reason, when no such locale can be had.
class LocaleParamTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        std::string why;
        if (GetParam() && !useCommaDecimalLocale(why))
            GTEST_SKIP() << "comma-decimal variant skipped: " << why;
    }
    void TearDown() override { useCLocale(); }
};

inline std::string localeParamName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "CommaDecimal" : "C";
}
} // namespace testenv

#define LAPMIRA_INSTANTIATE_LOCALES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, testing::Values(false, true), testenv::localeParamName)
