/*
 * Turns stored metric values into the user's units, either as a value text and unit text written
 * through references or as a plain number for further calculation. The setting fields are read at
 * the moment of each call, so a changed setting affects only what is converted afterwards. Value
 * texts are built by formatC, and whole numbers come from the clamping truncation helpers. No
 * results are kept between calls, so the conversions can run in any order.
 */
#include "UnitSetting.h"

#include "LocaleScopeC.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
// Formats in two passes, one to measure and one to write, so no length limit applies; an empty
// result or a formatting error gives an empty string.
CString formatC(const char* format, ...)
{
    LocaleScopeC cLocale;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it gets a copy and args stays unread for
    // the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return CString(text.c_str());
}

// Truncation toward zero as "%d" of a cast would show it; values beyond int stop at its bounds
// instead of being undefined.
int truncToInt(double x)
{
    // NaN compares false with both bounds and would otherwise reach the cast, which is undefined
    // for it.
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

int64_t truncToInt64(double x)
{
    if (std::isnan(x))
        return 0;
    // The largest int64_t, about 9.223e18, has no exact double, so the limit sits a little inside
    // the range and larger values jump to the bound.
    if (x >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (x <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// An unknown unit counts as metres here, whereas speedInUnit gives 0 for it.
bool feetUnits(int distanceUnit)
{
    return distanceUnit == CUnitSetting::DIST_IMPERIAL || distanceUnit == CUnitSetting::DIST_NAUTICAL;
}
} // namespace

CUnitSetting* getUnitSetting()
{
    static CUnitSetting s_setting;
    return &s_setting;
}

void CUnitSetting::formatSpeed(double kmh, CString& value, CString& unit, int decimals) const
{
    double shown = 0.0;
    switch (m_nDistanceUnit)
    {
    case DIST_METRIC:
        shown = kmh;
        unit = L"km/h";
        break;
    case DIST_IMPERIAL:
        shown = kmh * kMilesPerKm;
        unit = L"mph";
        break;
    case DIST_NAUTICAL:
        shown = kmh * kNauticalMilesPerKm;
        unit = L"knot";
        break;
    default:
        break;
    }
    // These formats round, unlike the truncated altitude: 99.6 km/h shows "100" with no decimals,
    // while 99.6 m shows "99".
    value = decimals == 0 ? formatC("%.0f", shown) : formatC("%.*f", decimals, shown);
}

void CUnitSetting::formatDistance(double km, CString& value, CString& unit, bool precise) const
{
    const char* format = precise ? "%.3f" : "%.2f";
    switch (m_nDistanceUnit)
    {
    case DIST_METRIC:
        value = formatC(format, km);
        unit = L"km";
        break;
    case DIST_IMPERIAL:
        value = formatC(format, km * kMilesPerKm);
        unit = L"mi";
        break;
    case DIST_NAUTICAL:
        value = formatC("%.1f", km * kNauticalMilesPerKm);
        unit = L"NM";
        break;
    default:
        break;
    }
}

void CUnitSetting::formatAltitude(double metres, CString& value, CString& unit) const
{
    if (feetUnits(m_nDistanceUnit))
    {
        value = formatC("%d", truncToInt(metres * kFeetPerMetre));
        unit = L"ft";
    }
    else
    {
        value = formatC("%d", truncToInt(metres));
        unit = L"m";
    }
}

double CUnitSetting::metresToDisplayHeight(double metres) const
{
    return feetUnits(m_nDistanceUnit) ? metres * kFeetPerMetre : metres;
}

double CUnitSetting::speedInUnit(double kmh) const
{
    switch (m_nDistanceUnit)
    {
    case DIST_METRIC:
        return kmh;
    case DIST_IMPERIAL:
        return kmh * kMilesPerKm;
    case DIST_NAUTICAL:
        return kmh * kNauticalMilesPerKm;
    default:
        return 0.0;
    }
}

CString CUnitSetting::distanceUnitName() const
{
    switch (m_nDistanceUnit)
    {
    case DIST_METRIC:
        return L"km";
    case DIST_IMPERIAL:
        return L"mi";
    case DIST_NAUTICAL:
        return L"NM";
    default:
        return L"Dist";
    }
}

// An unknown unit returns the kilometres unchanged.
double CUnitSetting::distanceInUnit(double km) const
{
    if (m_nDistanceUnit == DIST_IMPERIAL)
        return km * kMilesPerKm;
    if (m_nDistanceUnit == DIST_NAUTICAL)
        return km * kNauticalMilesPerKm;
    return km;
}

void CUnitSetting::formatVerticalSpeed(double metresPerMinute, CString& value, CString& unit) const
{
    if (feetUnits(m_nDistanceUnit))
    {
        value = formatC("%.1f", metresPerMinute * kFeetPerMetre);
        unit = L"ft/min";
    }
    else
    {
        value = formatC("%.1f", metresPerMinute);
        unit = L"m/min";
    }
}

double CUnitSetting::verticalSpeedInUnit(double metresPerMinute) const
{
    return feetUnits(m_nDistanceUnit) ? metresPerMinute * kFeetPerMetre : metresPerMinute;
}

// Pace is time per distance, so it is divided by the factor that distances are multiplied by. 5:00
// per km is 3e9 ticks; per mile that is about 4.828e9, shown as "08:02".
void CUnitSetting::formatPace(int64_t ticksPerKm, CString& value, CString& unit) const
{
    double ticks = static_cast<double>(ticksPerKm);
    if (m_nDistanceUnit == DIST_IMPERIAL)
    {
        ticks /= kMilesPerKm;
        unit = L"m:s/mi";
    }
    else if (m_nDistanceUnit == DIST_NAUTICAL)
    {
        ticks /= kNauticalMilesPerKm;
        unit = L"m:s/knot";
    }
    else
    {
        unit = L"m:s/km";
    }
    // A minute is 6e8 ticks and a second 1e7. Seconds are cut, not rounded, so they never reach
    // 60; minutes do not carry into hours, so 75 minutes shows "75:00".
    const int64_t minutes = truncToInt64(ticks / 6e8);
    const int64_t seconds = truncToInt64((ticks - static_cast<double>(minutes) * 6e8) / 1e7);
    value = formatC("%.2lld:%.2lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
}

int64_t CUnitSetting::paceInUnit(int64_t ticksPerKm) const
{
    if (m_nDistanceUnit == DIST_IMPERIAL)
        return truncToInt64(static_cast<double>(ticksPerKm) / kMilesPerKm);
    if (m_nDistanceUnit == DIST_NAUTICAL)
        return truncToInt64(static_cast<double>(ticksPerKm) / kNauticalMilesPerKm);
    // Returned without passing through double, which keeps large tick counts exact.
    return ticksPerKm;
}

void CUnitSetting::formatWeight(double kg, CString& value, CString& unit) const
{
    if (m_nWeightUnit == WEIGHT_LBS)
    {
        value = formatC("%.1f", kg * kLbsPerKg);
        unit = L"lbs";
    }
    else
    {
        value = formatC("%.1f", kg);
        unit = L"kg";
    }
}

double CUnitSetting::weightInUnit(double kg) const
{
    return m_nWeightUnit == WEIGHT_LBS ? kg * kLbsPerKg : kg;
}

CString CUnitSetting::formatHeight(double cm) const
{
    if (m_nHeightUnit != HEIGHT_FEET_INCHES)
        return formatC("%d cm", truncToInt(cm));
    int feet = 0;
    double inches = 0.0;
    cmToFeetInches(cm, feet, inches);
    return formatC("%d ft %.1f in", feet, inches);
}

// Whole feet come from integer division of the truncated inches, and the fraction stays in inches:
// 180 cm is 70.87 in, 70 / 12 gives 5 ft, and 10.87 in remain. For a negative height neither part
// is positive.
void CUnitSetting::cmToFeetInches(double cm, int& feet, double& inches)
{
    inches = cm / kCmPerInch;
    feet = truncToInt(inches) / 12;
    inches -= feet * 12;
}

double CUnitSetting::cmToInches(double cm)
{
    int feet = 0;
    double inches = 0.0;
    cmToFeetInches(cm, feet, inches);
    return feet * 12 + inches;
}
