/*
 * Turns the dialog's typed fields into a position and stores it. acceptRefCoordinate drives the
 * rest: parseRefCoordinate picks the decimal or the DMS fields, isValidRefCoordinate checks the
 * range, and only then is the store touched. The text readers never report an error, so unreadable
 * text counts as 0.
 */
#include "RefCoordinate.h"

#include "LocaleScopeC.h"
#include "RefBeaconDb.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

double leadingReal(const CString& text)
{
    // Held while wcstod runs, so that '.' is the decimal separator under any user locale.
    LocaleScopeC cLocale;
    const double value = std::wcstod(text.str().c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

long leadingInteger(const CString& text)
{
    return std::wcstol(text.str().c_str(), nullptr, 10);
}

double dmsToDegrees(const CString& degrees, const CString& minutes, const CString& seconds)
{
    const long whole = leadingInteger(degrees);
    const std::wstring& text = degrees.str();
    size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])))
        ++at;
    // The text is checked as well because "-0" parses to 0, which has lost its sign.
    const bool negative = whole < 0 || (at < text.size() && text[at] == L'-');
    // The parts are summed as a magnitude and signed last: "-23", "30", "0" gives 23 + 0.5, then
    // -23.5.
    const double magnitude = std::fabs(static_cast<double>(whole)) +
                             static_cast<double>(leadingInteger(minutes)) / 60.0 +
                             leadingReal(seconds) / 3600.0;
    return negative ? -magnitude : magnitude;
}

bool parseRefCoordinate(const RefCoordinateInput_S& in, double& lat, double& lon)
{
    if (in.decimal)
    {
        if (in.lat.IsEmpty() || in.lon.IsEmpty())
            return false;
        lat = leadingReal(in.lat);
        lon = leadingReal(in.lon);
        return true;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (in.latDms[i].IsEmpty() || in.lonDms[i].IsEmpty())
            return false;
    }
    lat = dmsToDegrees(in.latDms[0], in.latDms[1], in.latDms[2]);
    lon = dmsToDegrees(in.lonDms[0], in.lonDms[1], in.lonDms[2]);
    return true;
}

bool isValidRefCoordinate(double lat, double lon)
{
    if (lat == 0 && lon == 0)
        return false;
    return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

RefCoordinateResult_E acceptRefCoordinate(const RefCoordinateInput_S& input, double& lat, double& lon)
{
    if (!parseRefCoordinate(input, lat, lon) || !isValidRefCoordinate(lat, lon))
        return kRefCoordinateStay;
    Beacon_S beacon{};
    beacon.type = 6;
    beacon.lat = lat;
    beacon.lon = lon;
    beacon.heading = 0;
    beacon.width = 30;
    beacon.color = 0;
    CRefBeaconDb* store = CRefBeaconDb::getInstance();
    // An existing row at this position, or no store, still closes the dialog.
    if (store && !store->existsBeaconAt(lat, lon))
        store->insertBeacon(&beacon);
    return kRefCoordinateClose;
}
