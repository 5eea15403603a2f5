/*
 * Keeps the text of a keypad's display and the number it stands for in step. Digits, the point and
 * backspace edit the text and read the number back from it, while start and step change or take
 * the number and write the text from it. The caller sets value and range first, then calls start,
 * and accept at the end.
 */
#include "NumPadState.h"

#include <charconv>
#include <cmath>

namespace
{
std::string fixed(double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string whole(double v)
{
    // Truncated toward zero like a C cast; values beyond an int show as its limits.
    const double t = std::trunc(v);
    // Limited before the cast, because casting a double beyond the integer's range is undefined.
    const long long n = t > 2147483647.0 ? 2147483647LL : t < -2147483648.0 ? -2147483648LL : (long long)t;
    return std::to_string(n);
}

// The longest leading number of the text, 0 when there is none (as the C library's atof).
double leadingNumber(const std::string& text)
{
    double v = 0;
    const char* begin = text.data();
    // from_chars takes no plus sign, so it is skipped; when nothing can be read, v stays 0.
    if (!text.empty() && *begin == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), v);
    return v;
}
} // namespace

void CNumPadState::setRange(double minimum, double maximum)
{
    m_dMin = minimum;
    m_dMax = maximum;
}

void CNumPadState::start()
{
    const double fraction = m_dValue - std::trunc(m_dValue);
    // 12.5 opens as "12.500", but -12.5 has a negative fraction and opens as "-12".
    m_bHasPoint = fraction > 0;
    m_strDisplay = m_bHasPoint ? fixed(m_dValue, 3) : whole(m_dValue);
}

void CNumPadState::readDisplay()
{
    m_dValue = leadingNumber(m_strDisplay);
}

void CNumPadState::digit(int d)
{
    if (d < 0 || d > 9)
        return;
    const char c = char('0' + d);
    // The first digit replaces a lone "0"; after "0." it is appended, so 5 gives "0.5".
    if (m_dValue == 0 && !m_bHasPoint)
        m_strDisplay = std::string(1, c);
    else
        m_strDisplay += c;
    readDisplay();
}

void CNumPadState::step(int delta)
{
    m_dValue += delta;
    // The display is rounded but the value is not: 12.34 stepped by 1 shows "13.3" and stays 13.34
    // until the next key reads the display.
    m_strDisplay = m_bHasPoint ? fixed(m_dValue, 1) : whole(m_dValue);
}

void CNumPadState::point()
{
    if (m_bHasPoint || !m_bAllowDecimal)
        return;
    m_strDisplay += '.';
    readDisplay();
    m_bHasPoint = true;
}

void CNumPadState::backspace()
{
    if (!m_strDisplay.empty())
        m_strDisplay.pop_back();
    readDisplay();
    if (m_dValue == std::trunc(m_dValue))
        m_bHasPoint = false;
}

void CNumPadState::clear()
{
    m_dValue = 0;
    m_strDisplay.assign(1, '0');
    if (m_bAllowDecimal)
        m_bHasPoint = false;
}

double CNumPadState::accept()
{
    // Without setRange both limits are 0, and so is the result.
    if (m_dValue < m_dMin)
        m_dValue = m_dMin;
    if (m_dValue > m_dMax)
        m_dValue = m_dMax;
    return m_dValue;
}
