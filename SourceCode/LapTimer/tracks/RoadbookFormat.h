#pragma once
// The texts a roadbook row shows, shared by the grid, the cell editor and the printable page.
// Numbers are written with '.' whatever the user's locale.

#include "NotifyData.h"

#include "Platform/mfc/CString.h"

// The cell editor and the page convert with the longer factor; the grid uses the unit
// setting's own (CUnitSetting::kmToMiles).
inline constexpr double kRoadbookMilesPerKm = 0.621371192;

// "S" for a start gate (1), "F" for a finish (2), the 0-based index for a split (3), else "".
CString roadbookLabel(int beaconType, int index);
// A heading in whole degrees: plus 0.5, truncated toward zero.
int roadbookHeadingDegrees(double heading);
// "%.2f".
CString roadbookDistanceText(double value);
// Whether a distance unit setting shows miles (imperial and nautical alike).
inline bool roadbookShowsMiles(int distanceUnit)
{
    return distanceUnit != 0;
}

// What the grid shows of one row for a distance unit setting.
struct RoadbookGridTexts_S
{
    CString name;
    CString stage;   // stage total, "%.2f" in the display unit
    CString trip;    // trip, likewise
    CString heading; // "%d°"
};
RoadbookGridTexts_S roadbookGridTexts(const RoadbookRow_S& row, int distanceUnit);
// "(km)" or "(mi)", put directly after the two distance captions.
CString roadbookGridUnitSuffix(int distanceUnit);

// What the cell editor shows of one row.
struct RoadbookCellTexts_S
{
    CString label;
    CString stage;      // "%.2f km" or "%.2f mi" in the display unit
    CString stageOther; // the same in the other unit
    CString trip;       // in the display unit
    CString heading;    // "C.%d°"
    CString lat;        // "lat: %.6f"
    CString lon;        // "lon: %.6f"
};
RoadbookCellTexts_S roadbookCellTexts(const RoadbookRow_S& row, int distanceUnit);
