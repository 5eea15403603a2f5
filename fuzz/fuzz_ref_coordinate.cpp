// The reference coordinate dialog's fields as the user types them (decimal degrees, or degrees,
// minutes and seconds), accepted into a real RefBeacon store. A point is kept only when it is on
// the globe and not 0, 0, and only once; a refused one stores nothing. The fields read the same
// in a comma-decimal locale (when the system has one) as in the C locale.
#include "FuzzSupport.h"

#include "RefBeaconDb.h"
#include "RefCoordinate.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <clocale>
#include <cmath>
#include <cstring>

namespace
{
int rowCount()
{
    const double box[4] = {1e300, -1e300, -1e300, 1e300};
    return CRefBeaconDb::getInstance()->countBeaconsInBox(box);
}

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool commaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    if (inputs++ % 64 == 0)
    {
        fuzz::home();
        CRefBeaconDb::getInstance()->reRoot(CString(fuzz::wide(testenv::makeTempDir("refcoord"))));
    }
    fuzz::Input in(data, size);
    RefCoordinateInput_S input;
    input.decimal = (in.byte() & 1) != 0;
    CString* fields[] = {&input.lat,       &input.lon,       &input.latDms[0], &input.latDms[1],
                         &input.latDms[2], &input.lonDms[0], &input.lonDms[1], &input.lonDms[2]};
    for (CString* field : fields)
        *field = CString(plat::utf8ToWide(in.part("\n")));

    double cLat = 0;
    double cLon = 0;
    const bool cParsed = parseRefCoordinate(input, cLat, cLon);
    if (commaLocale())
    {
        double lat = 0;
        double lon = 0;
        const bool parsed = parseRefCoordinate(input, lat, lon);
        std::setlocale(LC_NUMERIC, "C");
        if (parsed != cParsed || !same(lat, cLat) || !same(lon, cLon))
            fuzz::fail("the fields read otherwise in a comma-decimal locale");
    }

    const int before = rowCount();
    double lat = 0;
    double lon = 0;
    const RefCoordinateResult_E result = acceptRefCoordinate(input, lat, lon);
    const int after = rowCount();
    if (result == kRefCoordinateStay)
    {
        if (after != before)
            fuzz::fail("a refused point was stored");
        if (cParsed && isValidRefCoordinate(cLat, cLon))
            fuzz::fail("a valid point was refused");
        return 0;
    }
    if (!cParsed || !same(lat, cLat) || !same(lon, cLon))
        fuzz::fail("the accepted point is not the one the fields give");
    if (!(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180) || (lat == 0 && lon == 0))
        fuzz::fail("a point off the globe was accepted");
    if (!CRefBeaconDb::getInstance()->existsBeaconAt(lat, lon) || after > before + 1)
        fuzz::fail("the accepted point is not stored once");
    return 0;
}
