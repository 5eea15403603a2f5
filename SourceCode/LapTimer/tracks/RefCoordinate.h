#pragma once
// What the reference coordinate dialog reads and stores: one point typed as decimal degrees or
// as degrees, minutes and seconds, kept as a RefBeacon row (type 6, heading 0, width 30) that
// the trace views draw as a reference marker.

#include "Platform/mfc/CString.h"

struct RefCoordinateInput_S
{
    bool decimal = true;
    CString lat; // decimal fields
    CString lon;
    CString latDms[3]; // degrees, minutes, seconds
    CString lonDms[3];
};

// The longest leading real number of the text, as strtod reads it in the C locale (0 when none,
// and for infinities and NaN, which no coordinate is).
double leadingReal(const CString& text);
// The longest leading base-10 integer (0 when none).
long leadingInteger(const CString& text);
// Degrees, minutes and seconds as degrees. The sign of the degrees applies to the minutes and
// seconds too ("-23", "30" is -23.5; "-0", "30" is -0.5): the fields hold no hemisphere.
double dmsToDegrees(const CString& degrees, const CString& minutes, const CString& seconds);
// The values the selected fields give; false, with lat and lon unchanged, when one of them is
// empty.
bool parseRefCoordinate(const RefCoordinateInput_S& input, double& lat, double& lon);
// On the globe and not both 0.
bool isValidRefCoordinate(double lat, double lon);

enum RefCoordinateResult_E
{
    kRefCoordinateStay,  // a field empty, or the point refused: the dialog stays open
    kRefCoordinateClose, // stored, or already stored, or the store unreachable
};
// The dialog's OK: parse (lat and lon take the values), validate, and add the point to the
// RefBeacon table unless a row has exactly this position.
RefCoordinateResult_E acceptRefCoordinate(const RefCoordinateInput_S& input, double& lat, double& lon);
