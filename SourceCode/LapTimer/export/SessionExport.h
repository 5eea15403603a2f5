#pragma once
// What the export wizard runs, kept apart from its windows: the formats it offers with their
// save-dialog filters, the lines of the KML lap choice, the package export and the one call
// that runs the chosen writer.

#include "ExportResult.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <vector>

enum ExportFormat_E
{
    EXPORT_FMT_LQZX = 0,
    EXPORT_FMT_LQZ = 1, // sport tracks, not sessions: ExportSportTracks
    EXPORT_FMT_KMZ = 2, // hidden, performs nothing
    EXPORT_FMT_GPX = 3,
    EXPORT_FMT_NMEA = 4,
    EXPORT_FMT_KML = 5,
    EXPORT_FMT_CSV = 6,
    EXPORT_FMT_VBO = 7,
};

// The save dialog's filter in wx form ("LQZX File(*.lqzx)|*.lqzx") and the default extension;
// false for a format without a file.
bool exportFileFilter(int format, CString& filter, CString& extension);

// One line of the KML lap choice: a lap of a ticked session.
struct KmlLapLine_S
{
    CString sessionId; // decimal text
    CString lapId;     // decimal text: the lap's id in its session's lap table
    CString line;      // "T%d - Lap %02d,%f,%.2f": session number, lap number, seconds, distance
};

// The laps of one ticked session (number `t` among the ticked ones), in lap-table order: at
// most the session row's lap count; none when the row has no lap. Distances in metres, or in
// feet when the display distance unit is not metric.
std::vector<KmlLapLine_S> kmlLapLinesOf(int sessionId, int t);

// The package of the listed sessions (LQZX).
ExportResult_S exportSessionLqzx(const CString& path, bool racerName, bool note,
                                 const std::vector<CString>* ids);

struct ExportRequest_S
{
    int format = EXPORT_FMT_LQZX;
    CString path;
    std::vector<CString> sessionIds;
    std::vector<CString> lapIds; // KML: one per entry of sessionIds, or empty for whole sessions
    bool racerName = false;      // LQZX
    bool note = false;           // LQZX
    bool wayPoints = false;      // KML
};

// Runs the writer of the format; never throws.
ExportResult_S runSessionExport(const ExportRequest_S& request, std::atomic<int>* kmlProgress = nullptr);
