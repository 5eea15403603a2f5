/*
 * Drives the number pad's state through key sequences and checks its text, its value and its point
 * flag. A test sets value, decimals or range first, then calls start(), then presses keys, and
 * reads the result directly or through accept(), which applies the range. The locale test repeats
 * the essentials under other locales.
 */
#include "NumPadState.h"

#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Keys: digits, '.', '<' backspace, 'C' clear, '+'/'-' one step of 1, 'P'/'M' one of 10.
void press(CNumPadState& pad, const std::string& keys)
{
    // A character outside the key set is skipped without a word, so a typo in a table row shows up
    // only as a wrong result.
    for (char k : keys)
    {
        if (k >= '0' && k <= '9')
            pad.digit(k - '0');
        else if (k == '.')
            pad.point();
        else if (k == '<')
            pad.backspace();
        else if (k == 'C')
            pad.clear();
        else if (k == '+' || k == '-')
            pad.step(k == '+' ? 1 : -1);
        else if (k == 'P' || k == 'M')
            pad.step(k == 'P' ? 10 : -10);
    }
}
} // namespace

TEST(NumPadStateTest, KeySequencesGiveTheDisplayAndValue)
{
    const struct
    {
        double start;
        bool decimals;
        const char* keys;
        const char* display;
        double value;
        // The flag is not simply "the text holds a point": "12." after a backspace reports false,
        // while a start value of 2.25 reports true with no key pressed.
        bool hasPoint;
    } cases[] = {
        {0, true, "12.5", "12.5", 12.5, true},
        {0, true, "12.5<", "12.", 12, false},
        {0, true, "12.5<.", "12..", 12, true}, // a second point is text only
        {0, true, "PP", "20", 20, false},
        {0, true, "12.5+", "13.5", 13.5, true},
        {0, true, "0.05", "0.05", 0.05, true}, // a leading zero stays once there is a point
        {0, false, "3.0", "30", 30, false},    // no point without decimals
        {7, true, "C", "0", 0, false},
        {0, true, "<<", "", 0, false},
        {2.25, true, "", "2.250", 2.25, true},
        {-1.5, true, "", "-1", -1.5, false}, // its fraction is not positive
        {-1.5, true, "-", "-2", -2.5, false},
    };
    for (const auto& c : cases)
    {
        CNumPadState pad;
        pad.setValue(c.start);
        pad.setAllowDecimal(c.decimals);
        pad.start();
        press(pad, c.keys);
        SCOPED_TRACE(std::string("keys ") + c.keys);
        EXPECT_EQ(pad.display(), c.display);
        // Text and value are checked apart because they can differ: -1.5 shows as "-1", and one
        // step down gives the value -2.5 under the text "-2".
        EXPECT_DOUBLE_EQ(pad.value(), c.value);
        EXPECT_EQ(pad.hasPoint(), c.hasPoint);
    }
}

TEST(NumPadStateTest, AcceptClampsIntoTheRange)
{
    const struct
    {
        const char* keys;
        double min, max;
        double result;
    } cases[] = {
        {"30", 5, 15, 15}, {"", 5, 15, 5}, {"12.5", 0, 999.9, 12.5}, {"1000", 0, 999.9, 999.9},
    };
    for (const auto& c : cases)
    {
        CNumPadState pad;
        pad.setRange(c.min, c.max);
        pad.start();
        press(pad, c.keys);
        EXPECT_DOUBLE_EQ(pad.accept(), c.result) << c.keys;
    }
}

class NumPadLocaleTest : public testenv::LocaleParamTest
{
};

// Both directions matter: a value formatted into text and typed text read back must use '.', even
// where the locale writes a comma.
TEST_P(NumPadLocaleTest, TextIsLocaleFree)
{
    CNumPadState pad;
    pad.setValue(2.25);
    pad.start();
    EXPECT_EQ(pad.display(), "2.250");
    pad.clear();
    press(pad, "1.5");
    EXPECT_DOUBLE_EQ(pad.value(), 1.5);
}

LAPMIRA_INSTANTIATE_LOCALES(NumPadLocaleTest);
