/*
 * Formats one roadbook row for the grid and for the cell editor. Both paths take km values, choose
 * the unit with roadbookShowsMiles and write distances through roadbookDistanceText. They convert
 * with different factors, so the same distance may differ in its last digit between the two.
 */
#include "RoadbookFormat.h"

#include "LocaleScopeC.h"
#include "UnitSetting.h"

CString roadbookLabel(int beaconType, int index)
{
    CString text;
    if (beaconType == 1)
        text = L"S";
    else if (beaconType == 2)
        text = L"F";
    else if (beaconType == 3)
        text.Format(L"%d", index);
    return text;
}

int roadbookHeadingDegrees(double heading)
{
    // 89.4 becomes 89.9 and gives 89; 89.5 becomes 90.0 and gives 90.
    return static_cast<int>(heading + 0.5);
}

CString roadbookDistanceText(double value)
{
    LocaleScopeC cLocale;
    CString text;
    text.Format(L"%.2f", value);
    return text;
}

RoadbookGridTexts_S roadbookGridTexts(const RoadbookRow_S& row, int distanceUnit)
{
    const bool miles = roadbookShowsMiles(distanceUnit);
    auto shown = [miles](double km) { return miles ? CUnitSetting::kmToMiles(km) : km; };
    RoadbookGridTexts_S t;
    t.name = row.name;
    t.stage = roadbookDistanceText(shown(row.splitDist));
    t.trip = roadbookDistanceText(shown(row.sectorDist));
    t.heading.Format(L"%d\u00B0", roadbookHeadingDegrees(row.heading));
    return t;
}

CString roadbookGridUnitSuffix(int distanceUnit)
{
    return roadbookShowsMiles(distanceUnit) ? CString(L"(mi)") : CString(L"(km)");
}

namespace
{
CString withUnit(double km, bool miles)
{
    // 10 km gives "10.00 km", or "6.21 mi" with miles set.
    return roadbookDistanceText(miles ? km * kRoadbookMilesPerKm : km) + (miles ? L" mi" : L" km");
}
} // namespace

RoadbookCellTexts_S roadbookCellTexts(const RoadbookRow_S& row, int distanceUnit)
{
    const bool miles = roadbookShowsMiles(distanceUnit);
    // Needed for the lat and lon formats below; the distance texts set their own locale scope.
    LocaleScopeC cLocale;
    RoadbookCellTexts_S t;
    t.label = row.label;
    t.stage = withUnit(row.splitDist, miles);
    // The negated flag gives the unit the setting did not choose.
    t.stageOther = withUnit(row.splitDist, !miles);
    t.trip = withUnit(row.sectorDist, miles);
    t.heading.Format(L"C.%d\u00B0", roadbookHeadingDegrees(row.heading));
    t.lat.Format(L"lat: %.6f", row.lat);
    t.lon.Format(L"lon: %.6f", row.lon);
    return t;
}
