/*
 * Converts one coordinate between decimal degrees and text. Both parsers, free and by template,
 * collect degrees, minutes, seconds and a sign, and finishParse combines and range-checks them. In
 * the other direction format walks a template and has formatConversion write each conversion from
 * the stored value. Axis, text and value are shared by all of this: a successful parse keeps the
 * text as given, while format replaces it with its output. Rejected input in either direction ends
 * in makeInvalid, which leaves value 0, itself a legal coordinate, so only the axis tells the two
 * apart.
 */
#include "CoordFormat.h"

#include "LocaleScopeC.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kConversionLetters = "HDMSChdmsc%";

// Keeps the sign of x, so -1.25 gives -0.25; formatConversion therefore passes in absolute values
// only.
double fraction(double x)
{
    return x - std::trunc(x);
}

// Whole-number conversions take an int; values are within -180..180 here.
int truncToInt(double x)
{
    return static_cast<int>(std::trunc(x));
}

// Only flags, width and precision may stand between '%' and the letter: anything else
// (length modifiers, '*', '$') would make printf read arguments that are not there.
bool isPlainConversion(const std::string& piece)
{
    // The leading '%' and the closing letter are left out of the check, because the caller swaps
    // that letter for a printf one afterwards.
    for (size_t i = 1; i + 1 < piece.size(); ++i)
    {
        const char ch = piece[i];
        if (!std::strchr("-+ #0123456789.", ch))
            return false;
    }
    return true;
}
} // namespace

CCoordFormat::CCoordFormat(int axis) : m_nAxis(axis) {}

CCoordFormat::CCoordFormat(const char* text, int axis)
{
    parse(text, "", axis);
}

CCoordFormat::CCoordFormat(const char* text, const char* templ, int axis)
{
    parse(text, templ, axis);
}

CCoordFormat::CCoordFormat(const char* part1, const char* part2, const char* part3, const char* part4)
{
    // A null part adds nothing, not even its blank. The parts "N", "48", "30.5" and null become
    // "N48 30.5", which parseFree then reads like typed text.
    std::string text = part1 ? part1 : "";
    text += part2 ? part2 : "";
    if (part3)
        text += std::string(" ") + part3;
    if (part4)
        text += std::string(" ") + part4;
    m_sText = text;
    if (m_sText.empty())
        makeInvalid();
    else
        parseFree();
}

CCoordFormat::CCoordFormat(char hemisphere, double degrees, double minutes, double seconds, const char* templ)
{
    // This also sets the axis, so it must come before format, which picks the N/S or E/W pair by
    // it.
    const int sign = hemisphereSign(hemisphere);
    m_dValue = (degrees + minutes / 60.0 + seconds / 3600.0) * sign;
    format(templ);
}

CCoordFormat::CCoordFormat(double value, int axis, const char* templ) : m_nAxis(axis), m_dValue(value)
{
    format(templ);
}

void CCoordFormat::parse(const char* text, const char* templ, int axis)
{
    // The given axis is only a starting point: a hemisphere letter met while parsing replaces it.
    m_nAxis = axis;
    m_sText = text ? text : "";
    if (m_sText.empty())
    {
        makeInvalid();
        return;
    }
    if (templ && *templ)
        parseTemplate(templ);
    else
        parseFree();
}

void CCoordFormat::setText(const char* text)
{
    m_sText = text ? text : "";
    if (m_sText.empty())
        makeInvalid();
    else
        parseFree();
}

void CCoordFormat::setValue(double value)
{
    m_dValue = value;
    format(kDefaultTemplate);
}

char CCoordFormat::hemisphereLetter() const
{
    // Every axis but latitude, AXIS_NONE included, gets E or W, and zero counts as positive.
    if (m_nAxis == AXIS_LATITUDE)
        return m_dValue >= 0.0 ? 'N' : 'S';
    return m_dValue >= 0.0 ? 'E' : 'W';
}

void CCoordFormat::reset()
{
    m_nAxis = AXIS_NONE;
    m_sText.clear();
    m_dValue = 0.0;
}

int CCoordFormat::hemisphereSign(char letter)
{
    switch (letter)
    {
    case 'N':
        m_nAxis = AXIS_LATITUDE;
        return 1;
    case 'S':
        m_nAxis = AXIS_LATITUDE;
        return -1;
    case 'E':
        m_nAxis = AXIS_LONGITUDE;
        return 1;
    case 'W':
        m_nAxis = AXIS_LONGITUDE;
        return -1;
    default:
        return 1;
    }
}

double CCoordFormat::powInt(double x, int n)
{
    double result = 1.0;
    const bool negative = n < 0;
    for (int i = 0; i < (negative ? -n : n); ++i)
        result *= x;
    return negative ? 1.0 / result : result;
}

void CCoordFormat::makeInvalid()
{
    m_nAxis = AXIS_INVALID;
    m_sText.clear();
    m_dValue = 0.0;
}

double CCoordFormat::nextNumber(size_t& pos) const
{
    static const char* const kNumberChars = "0123456789.";
    const size_t start = m_sText.find_first_of(kNumberChars, pos);
    if (start == std::string::npos)
    {
        pos = m_sText.size();
        return 0.0;
    }
    // The whole run of digits and dots is consumed even if only its start converts: "1.2.3" yields
    // 1.2 and the search goes on after the 3. A lone "." fails to convert and counts as 0. A minus
    // sign is not part of a number, so the caller has to deal with it.
    size_t end = m_sText.find_first_not_of(kNumberChars, start);
    if (end == std::string::npos)
        end = m_sText.size();
    pos = end;
    double value = 0.0;
    const auto res = std::from_chars(m_sText.data() + start, m_sText.data() + end, value);
    return res.ec == std::errc() ? value : 0.0;
}

void CCoordFormat::parseFree()
{
    int sign = 1;
    // A capital hemisphere letter anywhere in the text decides the sign, and a leading minus is
    // looked at only when there is none.
    const size_t letterPos = m_sText.find_first_of("NSEW");
    if (letterPos != std::string::npos)
    {
        sign = hemisphereSign(m_sText[letterPos]);
    }
    else
    {
        const size_t first = m_sText.find_first_not_of(" \t");
        if (first != std::string::npos && m_sText[first] == '-')
            sign = -1;
    }
    // Numbers that are absent read as 0, so one to three of them share this path: "N48 30.5" gives
    // 48, 30.5 and 0, which makes 48.508333 degrees.
    size_t pos = 0;
    const double degrees = nextNumber(pos);
    const double minutes = nextNumber(pos);
    const double seconds = nextNumber(pos);
    finishParse(degrees, minutes, seconds, sign);
}

void CCoordFormat::parseTemplate(const std::string& templ)
{
    int sign = 1;
    double parts[3] = {0.0, 0.0, 0.0};
    int places[3] = {0, 0, 0};
    // Template and text are matched character by character, and whatever is longer in either is
    // ignored. Without an H in the template the sign stays positive.
    const size_t length = std::min(templ.size(), m_sText.size());
    for (size_t i = 0; i < length; ++i)
    {
        const char t = templ[i];
        const char ch = m_sText[i];
        if (t == 'H' || t == 'h')
        {
            sign = hemisphereSign(ch);
            continue;
        }
        const char* const kWhole = "DMS";
        const char* const kDecimal = "dms";
        const char* whole = std::strchr(kWhole, t);
        const char* decimal = std::strchr(kDecimal, t);
        // strchr also finds the terminating zero of its string, so a zero template character would
        // give index 3, past the end of parts; hence the explicit test. Separators and other
        // non-digits are skipped in place.
        if ((!whole && !decimal) || t == '\0' || ch < '0' || ch > '9')
            continue;
        const int digit = ch - '0';
        if (whole)
        {
            double& part = parts[whole - kWhole];
            part = part * 10.0 + digit;
        }
        else
        {
            const int index = static_cast<int>(decimal - kDecimal);
            // Each decimal digit is scaled by its own place count. Template "DD.dd" on "48.25"
            // builds 48 from the whole digits, then adds 2 * 0.1 and 5 * 0.01.
            parts[index] += digit * powInt(10.0, -(++places[index]));
        }
    }
    finishParse(parts[0], parts[1], parts[2], sign);
}

void CCoordFormat::finishParse(double degrees, double minutes, double seconds, int sign)
{
    m_dValue = (minutes / 60.0 + degrees + seconds / 3600.0) * sign;
    // The ranges are negated as a whole so that a NaN, which fails every comparison, is rejected
    // too. The limits 180 and 60 themselves pass.
    if (!(degrees >= 0.0 && degrees <= 180.0) || !(minutes >= 0.0 && minutes <= 60.0) ||
        !(seconds >= 0.0 && seconds <= 60.0))
        makeInvalid();
}

std::string CCoordFormat::formatConversion(const std::string& piece, char letter) const
{
    if (letter == '%')
        return "%";
    // The letter is written bare; flags or a width in front of it have no effect.
    if (letter == 'H' || letter == 'h')
        return std::string(1, hemisphereLetter());
    if (!isPlainConversion(piece))
        return piece;

    // The 1e-8 added below keeps a value just under a whole number from losing a unit:
    // 29.999999999 gives %D 30 and %M 0, not 29 and 59. %D and %M need the same nudge to agree
    // with each other.
    const double absValue = std::fabs(m_dValue);
    std::string conversion = piece;
    char buf[128];
    buf[0] = '\0';
    switch (letter)
    {
    case 'D':
    case 'C':
    case 'M':
    case 'S': {
        int value = 0;
        if (letter == 'D')
            value = truncToInt(absValue + 1e-8);
        else if (letter == 'C')
            value = truncToInt(m_dValue);
        else if (letter == 'M')
            value = truncToInt(fraction(absValue + 1e-8) * 60.0);
        else
            value = truncToInt(fraction(absValue * 60.0 + 1e-8) * 60.0 + 0.5);
        // printf has to see a letter that fits the argument type: 'd' for the int here, 'f' for
        // the double in the other branch.
        conversion.back() = 'd';
        std::snprintf(buf, sizeof(buf), conversion.c_str(), value);
        break;
    }
    default: {
        double value = 0.0;
        if (letter == 'd')
            value = absValue;
        else if (letter == 'c')
            value = m_dValue;
        else if (letter == 'm')
            value = fraction(absValue + 1e-8) * 60.0;
        else
            value = fraction(absValue * 60.0 + 1e-8) * 60.0;
        conversion.back() = 'f';
        std::snprintf(buf, sizeof(buf), conversion.c_str(), value);
        break;
    }
    }
    return buf;
}

std::string CCoordFormat::format(const char* templ)
{
    const std::string pattern = (templ && *templ) ? templ : kDefaultTemplate;
    // Written so that NaN fails as well; the caller then gets an empty string.
    if (!(m_dValue >= -180.0 && m_dValue <= 180.0))
    {
        makeInvalid();
        return m_sText;
    }
    LocaleScopeC cLocale;
    std::string out;
    size_t pos = 0;
    while (pos < pattern.size())
    {
        const size_t pct = pattern.find('%', pos);
        if (pct == std::string::npos)
        {
            out.append(pattern, pos, std::string::npos);
            break;
        }
        out.append(pattern, pos, pct - pos);
        const size_t letterPos = pattern.find_first_of(kConversionLetters, pct + 1);
        // Text between '%' and the next known letter belongs to the piece, so "%ld" is found as
        // one conversion and copied unchanged. A '%' with no such letter after it ends the scan,
        // and the rest is copied as it stands.
        if (letterPos == std::string::npos)
        {
            out.append(pattern, pct, std::string::npos);
            break;
        }
        out += formatConversion(pattern.substr(pct, letterPos - pct + 1), pattern[letterPos]);
        pos = letterPos + 1;
    }
    m_sText = out;
    return m_sText;
}
