/*
 * Serves the export wizard: it supplies file filters, lists laps to choose from and starts the
 * writer for the requested format. The lap list is read from the session list and the session's
 * analysis store, and its ids come back later in the request. Each outcome is an ExportResult_S:
 * done, nothing to do, or failed with a text for the user. Standard exceptions from a writer are
 * turned into such a failure at the single entry point.
 */
#include "SessionExport.h"

#include "ExportSessionCsv.h"
#include "ExportSessionVbo.h"
#include "ExportTextFile.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "NmeaWriter.h"
#include "SessAnaDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessPackageExport.h"
#include "SessionPoints.h"
#include "UnitSetting.h"
#include "WriteFailure.h"

#include <algorithm>
#include <exception>

// Looks the format up in a fixed table. EXPORT_FMT_KMZ has no entry, so it gives false like an
// unknown number, and both strings then keep their old values.
bool exportFileFilter(int format, CString& filter, CString& extension)
{
    struct Entry
    {
        int format;
        const wchar_t* filter;
        const wchar_t* ext;
    };
    static const Entry entries[] = {
        {EXPORT_FMT_LQZX, L"LQZX File(*.lqzx)|*.lqzx", L"lqzx"},
        {EXPORT_FMT_LQZ, L"LQZ File(*.lqz)|*.lqz", L"lqz"},
        {EXPORT_FMT_GPX, L"GPX File(*.gpx)|*.gpx", L"gpx"},
        {EXPORT_FMT_NMEA, L"NMEA0183 File(*.nmea)|*.nmea", L"nmea"},
        {EXPORT_FMT_KML, L"KML File(*.kml)|*.kml", L"kml"},
        {EXPORT_FMT_CSV, L"Excel File(*.csv)|*.csv", L"csv"},
        {EXPORT_FMT_VBO, L"VBO File(*.vbo)|*.vbo", L"vbo"},
    };
    for (const Entry& e : entries)
    {
        if (e.format == format)
        {
            filter = e.filter;
            extension = e.ext;
            return true;
        }
    }
    return false;
}

std::vector<KmlLapLine_S> kmlLapLinesOf(int sessionId, int t)
{
    std::vector<KmlLapLine_S> lines;
    CSessListDb* store = CSessListDb::getInstance();
    if (!store)
        return lines;
    SessList_S row;
    store->querySessionById(sessionId, &row);
    if (row.laps <= 0)
        return lines;
    // Sized by the session row's lap count, which is also the limit given to the query, then cut
    // to what was really read. A negative result counts as no laps.
    std::vector<LapRecord_S> laps(static_cast<size_t>(row.laps));
    {
        CSessAnaDb ana(sessionId, 0);
        const int read = ana.queryAllLaps(laps.data(), row.laps);
        laps.resize(static_cast<size_t>(std::max(read, 0)));
    }
    const bool feet = getUnitSetting()->m_nDistanceUnit != 0;
    int n = 0;
    // With t = 2, a third lap of 75.5 seconds and 1.5 km reads "T2 - Lap 03,75.500000,1500.00"; in
    // feet the last value is 4921.26.
    for (const LapRecord_S& lap : laps)
    {
        ++n;
        KmlLapLine_S l;
        l.sessionId = CString(std::to_wstring(sessionId));
        // The lap's own id, which the KML writer looks the lap up by.
        l.lapId = CString(std::to_wstring(lap.id));
        l.line = L"T";
        appendIntW(l.line, t);
        l.line += L" - Lap ";
        appendIntW(l.line, n, 2);
        l.line += L",";
        appendFixedW(l.line, lap.duration, 6);
        l.line += L",";
        // The stored distance is in kilometres; a negative one is shown as 0.
        const double km = std::max(0.0, lap.distance);
        appendFixedW(l.line, feet ? km * 1000 * 3.2808399 : km * 1000, 2);
        lines.push_back(l);
    }
    return lines;
}

ExportResult_S exportSessionLqzx(const CString& path, bool racerName, bool note,
                                 const std::vector<CString>* ids)
{
    // The null test on ids must come before the calls below, which dereference it.
    if (!CSessListDb::getInstance() || !ids || ids->empty())
        return ExportResult_S::nothing(L"no session");
    // The package carries both stores of each session.
    ExportResult_S refused;
    if (exportRefusesDamaged(*ids, true, &refused))
        return refused;
    int err = 0;
    if (!exportSessionPackage(ids, path, racerName, note, &err))
        return ExportResult_S::failed(fileWriteFailureText(path, err));
    return ExportResult_S::ok();
}

ExportResult_S runSessionExport(const ExportRequest_S& r, std::atomic<int>* kmlProgress)
{
    try
    {
        switch (r.format)
        {
        case EXPORT_FMT_LQZX:
            return exportSessionLqzx(r.path, r.racerName, r.note, &r.sessionIds);
        case EXPORT_FMT_GPX:
            return exportSessionGpx(r.path, &r.sessionIds);
        case EXPORT_FMT_NMEA:
            return exportSessionNmea(r.path, &r.sessionIds);
        case EXPORT_FMT_KML: {
            // Gives the KML writer a counter even when the caller passed none. It is set to 0
            // first, so a counter used before does not show old progress.
            std::atomic<int> local{0};
            std::atomic<int>* progress = kmlProgress ? kmlProgress : &local;
            progress->store(0);
            return exportSessionKml(r.path, r.wayPoints, &r.sessionIds, &r.lapIds, progress);
        }
        case EXPORT_FMT_CSV:
            return exportSessionCsv(r.path, &r.sessionIds);
        case EXPORT_FMT_VBO:
            return exportSessionVbo(r.path, &r.sessionIds);
        // EXPORT_FMT_LQZ and EXPORT_FMT_KMZ end here too: neither is written from sessions.
        default:
            return ExportResult_S::nothing(L"this format writes no file");
        }
    }
    catch (const std::exception& e)
    {
        return ExportResult_S::failed(r.path + L": " + CString(e.what()));
    }
}
