#pragma once
// The wizard's track file (.lqz): sport tracks, not sessions, packed by the sport layer's
// journalled track export.

#include "ExportResult.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CSportTrack;
class hxlLine_C;

// The line objects of the tracks, in order; a track whose database does not open has none and
// is left out.
std::vector<hxlLine_C*> sportTrackLines(const std::vector<CSportTrack*>& tracks);

// Packs the lines' tracks into path through the project command "exportTrack", which takes
// only the extension "lqz" (as typed, case-sensitive). An existing target is kept aside and put
// back unless the new archive reads back with its user list and every track's folder, so a
// failed export leaves the old file as it was.
ExportResult_S exportSportTracksLqz(const CString& extension, const CString& path,
                                    const std::vector<hxlLine_C*>& lines);
