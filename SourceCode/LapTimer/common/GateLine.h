#pragma once
// One gate line of the track gate files, "type, lat1, lon1, lat2, lon2[, heading]": the gate
// type (0 start/finish, 1 start, 2 finish, 3 split) and the two end points of the gate line in
// degrees. Gate files come from packages, the catalogue and the user's own files: a value that
// is not a number, or a position off the globe, would reach the geometry as an undefined
// conversion, so such a line is refused where it is read.

#include "Beacon.h"

#include "Platform/mfc/CString.h"

#include <vector>

struct GateLine_S
{
    int type = -1;
    double lat1 = 0;
    double lon1 = 0;
    double lat2 = 0;
    double lon2 = 0;
    double heading = 0;
};

// The widest gate any file may give, in metres.
constexpr int kMaxGateWidthMetres = 10000;

// A latitude and longitude in degrees on the globe (finite, |lat| <= 90, |lon| <= 180).
bool isGatePosition(double lat, double lon);
// A gate width in metres that a file may give: 0 to kMaxGateWidthMetres.
bool isGateWidth(double metres);

// Reads the leading values of a gate line (commas with or without blanks) in the C locale;
// returns how many were read (0 to 6). Values not read keep the record's defaults. A line with a
// value that is not finite, or a position off the globe, is refused: 0, and the record is left
// as it was.
int parseGateLine(const CString& line, GateLine_S* gate);

// A gate line as a writer leaves it whole: five or six fields between commas, the type a whole
// integer and every other field a number written out in full (nothing after it but blanks, no
// field empty), on the globe. A line cut short loses its last field or leaves an empty one.
bool isWholeGateLine(const CString& line);

// The lines that are whole gate lines (isWholeGateLine), in their order; the others are left out.
std::vector<CString> validGateLines(const std::vector<CString>& lines);
// The beacon table of gate lines: per line the type, the centre of its two end points, its
// heading and its width (the end points' distance in whole metres). A refused line gives a
// beacon of type 0 with nothing set; callers that load files pass validGateLines.
std::vector<Beacon_S> beaconsFromLines(const std::vector<CString>& lines);
