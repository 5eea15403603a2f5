#pragma once
// The user's display units and the conversion of stored values for display. Everything is
// stored in km/h, km, metres, kg and cm; views convert through the one instance of this class.
// Value texts are written in the C locale whatever the user's locale.

#include "Platform/mfc/CString.h"

#include <cstdint>

class CUnitSetting
{
public:
    enum
    {
        DIST_METRIC = 0,   // km, km/h, m
        DIST_IMPERIAL = 1, // mi, mph, ft
        DIST_NAUTICAL = 2, // NM, knot, ft
    };
    enum
    {
        WEIGHT_KG = 0,
        WEIGHT_LBS = 1,
    };
    enum
    {
        HEIGHT_CM = 0,
        HEIGHT_FEET_INCHES = 1,
    };

    static constexpr double kMilesPerKm = 0.621371;
    static constexpr double kNauticalMilesPerKm = 0.5399568; // also km/h to knots
    static constexpr double kFeetPerMetre = 3.2808399;
    static constexpr double kLbsPerKg = 2.20462262185;
    static constexpr double kCmPerInch = 2.54;
    static constexpr double kKmPerFoot = 3.048e-4;

    CUnitSetting() = default;
    ~CUnitSetting() {}

    // Speed in the distance unit's speed unit; the value with "%.0f" for 0 decimals, else that
    // many. An unknown distance unit shows 0 and leaves the unit text alone.
    void formatSpeed(double kmh, CString& value, CString& unit, int decimals) const;
    // Three decimals when precise, else two; nautical miles always one. An unknown distance
    // unit writes nothing.
    void formatDistance(double km, CString& value, CString& unit, bool precise) const;
    // Whole metres, or whole feet for the imperial and nautical units.
    void formatAltitude(double metres, CString& value, CString& unit) const;
    double metresToDisplayHeight(double metres) const;

    static double kmToMiles(double km) { return km * kMilesPerKm; }
    static double milesToKm(double miles) { return miles / kMilesPerKm; }
    static double metresToFeet(double metres) { return metres * kFeetPerMetre; }
    static double feetToMetres(double feet) { return feet / kFeetPerMetre; }

    double speedInUnit(double kmh) const;
    CString distanceUnitName() const;
    double distanceInUnit(double km) const;
    // Metres per minute, or feet per minute.
    void formatVerticalSpeed(double metresPerMinute, CString& value, CString& unit) const;
    double verticalSpeedInUnit(double metresPerMinute) const;
    // A time per km in 100-ns ticks shown as minutes and seconds per km, mile or nautical mile.
    void formatPace(int64_t ticksPerKm, CString& value, CString& unit) const;
    int64_t paceInUnit(int64_t ticksPerKm) const;
    void formatWeight(double kg, CString& value, CString& unit) const;
    double weightInUnit(double kg) const;
    static double kgToLbs(double kg) { return kg * kLbsPerKg; }
    static double lbsToKg(double lbs) { return lbs / kLbsPerKg; }
    // "%d cm", or "%d ft %.1f in".
    CString formatHeight(double cm) const;
    static double feetInchesToCm(int feet, double inches) { return (feet * 12 + inches) * kCmPerInch; }
    static void cmToFeetInches(double cm, int& feet, double& inches);
    static double cmToInches(double cm);
    static double feetToKm(double feet) { return feet * kKmPerFoot; }

    int m_nDistanceUnit = DIST_METRIC;
    int m_nWeightUnit = WEIGHT_KG;
    int m_nHeightUnit = HEIGHT_CM;
};

// The process-wide instance, created on first use with every unit 0. Never null.
CUnitSetting* getUnitSetting();
