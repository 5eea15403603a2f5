#pragma once
// The gate lines of the track files as text, and the geometry that ties them to a session's
// driven path: which segment crosses a gate, the heading it is crossed in, driving order.
//
// A gate line (GateLine.h) is "type, lat1, lon1, lat2, lon2[, heading]"; the valid lines and
// their beacon table are read there too, as the device layer writes them to the loggers.

#include "Beacon.h"
#include "GateLine.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

// "%d, %.10f, %.10f, %.10f, %.10f, %.10f" in the C locale.
CString formatGateLine(int type, double lat1, double lon1, double lat2, double lon2, double heading);
// The older form without the heading: "%d, %.10f, %.10f, %.10f, %.10f".
CString formatGateLine5(int type, double lat1, double lon1, double lat2, double lon2);

// A box that grows over end points; a bound still exactly 0 counts as unset, as the track
// files' writers have always treated it.
struct GateBounds_S
{
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;

    void take(double lat, double lon);
};

// The first segment of the path (point i to point i + 1, from the first) that crosses the gate;
// -1 when none does.
int firstCrossingSegment(const GateLine_S& gate, const WayPoint_S* points, int pointCount);
// The heading a gate is crossed in by segment `segment`: the gate's bearing + 90, turned by 180
// when that points against the segment's direction; (0, 360].
double gateHeadingForSegment(const GateLine_S& gate, const WayPoint_S* points, int segment);

// The gates of `lines` that the path crosses, each with the heading of its first crossing, in
// the order of `lines`.
struct CrossedGates_S
{
    std::vector<CString> lines; // current six-value form
    bool closed = false;        // a crossed gate of type 0: a circuit
    bool hasCentre = false;     // the first crossed gate of type 0 or 1 gave the centre
    double centreLat = 0;
    double centreLon = 0;
    GateBounds_S bounds; // both end points of every crossed gate
};
CrossedGates_S crossGates(const std::vector<CString>& lines, const WayPoint_S* points, int pointCount);

// Puts gate lines in driving order in place: the start (type 0 or 1; the last one when there
// are several), the splits in the order the path crosses them after the start (wrapping round
// the loop once), the splits never crossed in their order, the finish (type 2) last. Nothing
// happens without lines or points.
void orderBeaconLines(std::vector<CString>* lines, const WayPoint_S* points, int pointCount);

// The bytes of a gate file: every line followed by `lineEnd`, as UTF-16LE text with a byte-order
// mark (a new track's gates go to CLocalTrackDb::addTrackWithGates as these).
std::string gateFileBytes(const std::vector<CString>& lines, const wchar_t* lineEnd = L"\r\n");
// Writes gateFileBytes to an existing track's gate file, replacing it whole; false (with *err, an errno) when it cannot be written, the old file kept.
bool writeGateFile(const CString& path, const std::vector<CString>& lines, const wchar_t* lineEnd = L"\r\n",
                   int* err = nullptr);
// Every line of a text file in either encoding (UTF-16LE with its mark, or narrow); false when
// it does not open.
bool readTextLines(const CString& path, std::vector<CString>* lines);

// The files of `folder` (not its subfolders) whose extension is `ext` (with the dot, compared
// without case), sorted by name; empty when the folder does not exist.
std::vector<CString> listFolderFiles(const CString& folder, const wchar_t* ext);

// The header of a text .bcn entry, "type, count"; false unless both are there.
bool parseBcnHeader(const CString& line, int* type, int* count);
