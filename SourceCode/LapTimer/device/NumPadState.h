#pragma once
// The on-screen keypad's entry: the text on its display and the number it stands for. Text and
// number are converted without the locale, so a comma-decimal locale neither shows nor reads
// "12,5".

#include <string>

class CNumPadState
{
public:
    // The caller's settings before the pad runs.
    void setValue(double value) { m_dValue = value; }
    void setAllowDecimal(bool allow) { m_bAllowDecimal = allow; }
    void setRange(double minimum, double maximum);

    // The display the pad opens with: three decimals when the value has a positive fraction,
    // else the value truncated.
    void start();

    void digit(int d);
    void step(int delta);
    void point();
    void backspace();
    void clear();
    // Clamps the value into the range and returns it; the display is left as it was.
    double accept();

    double value() const { return m_dValue; }
    bool allowDecimal() const { return m_bAllowDecimal; }
    bool hasPoint() const { return m_bHasPoint; }
    const std::string& display() const { return m_strDisplay; }

private:
    void readDisplay();

    double m_dValue = 0;
    double m_dMin = 0;
    double m_dMax = 0;
    bool m_bAllowDecimal = true;
    bool m_bHasPoint = false;
    std::string m_strDisplay;
};
