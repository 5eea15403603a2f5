#pragma once
// The frame's "Export tracks..." command without its window: the formats of the save dialog's
// filter, whether any sport track has a line, and the export of every sport track's line (all
// users; tracks without a line skipped) with their points of interest through the open user
// project's export entries.

#include "Platform/mfc/CString.h"

#include <vector>

class CSportTrack;
class hxlLine_C;
class userProjectExport_V;

enum TrackExportFormat_E
{
    kTrackExportGpx = 0,
    kTrackExportKml,
    kTrackExportNmea,
    kTrackExportTrackPoints,
    kTrackExportPcx5,
    kTrackExportCsv,
    kTrackExportCsvRcr,
    kTrackExportMapPage,
    kTrackExportFormatCount,
};

// Every sport track of every user that has a line, in user order.
std::vector<CSportTrack*> sportTracksWithLine();
// The save dialog's filter, one entry per format in the order above.
CString trackExportFilter();
// "gpx", "kml", ... for a name typed without one.
const wchar_t* trackExportExtension(int format);
// The format a typed name asks for: the one its extension names (of the two CSV formats, the
// chosen filter's when it is one of them), else the filter's, whose extension is then added to
// the name.
int trackExportFormatOfName(CString& path, int filterIndex);
// Every sport track's line (all users; tracks without one skipped), in user order.
std::vector<hxlLine_C*> allSportTrackLines();
// The enable rule: some sport track has a line.
bool anySportTrackHasLine();
// GPX 1.1 (no fields, tracks, every point), KML (tracks, no flags), NMEA, track point, PCX5 or
// CSV (plain or record reasons) in the zone of the first track, or the stand-alone map page. A
// failure is told to the user, with the file and the cause its writer met (the target then as it
// was); false then. The GPS files are written through `exporter` (the program's userProjectExport).
bool runTrackExport(int format, const CString& path, userProjectExport_V* exporter);
