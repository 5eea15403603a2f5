/*
 * Forwards the exporter interface to the free functions that write the project's files. The result
 * and the errno pointer pass through unchanged, and the document is dropped where the format's
 * function works from the lines alone. Nothing is stored between calls, so one shared object
 * serves the whole program.
 */
#include "ProjectExports.h"

#include "ProjGpsExports.h"
#include "ProjKmlExport.h"
#include "hxlGpxWriter.h"

bool CProjectExports::exportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                                const wchar_t* iconPrefix)
{
    // This entry has no errno parameter, so the function's default null applies and the caller
    // learns only true or false.
    return projExportKml(doc, path, photoPrefix, iconPrefix);
}

bool CProjectExports::exportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                                      bool levelFilter, bool timeStamps, int* err)
{
    // The empty braces are an empty progress callback, as the interface has no way to pass one.
    return projExportTracksKml(doc, path, lines, wayPoints, levelFilter, timeStamps, {}, err);
}

bool CProjectExports::exportGpx(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& pois,
                                hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                                bool visibleOnly, int offsetMinutes, int* err)
{
    return projExportGpx(doc, path, lines, pois, descField, extField, flavour, asRoutes, visibleOnly,
                         offsetMinutes, err);
}

bool CProjectExports::exportNmea(hxlDoc_C*, const wchar_t* path, utList_C& lines, int* err)
{
    return projExportNmea(path, lines, err);
}

bool CProjectExports::exportTrackPoints(hxlDoc_C*, const wchar_t* path, utList_C& lines, int* err)
{
    return projExportTrackPoints(path, lines, err);
}

bool CProjectExports::exportPcx5(hxlDoc_C*, const wchar_t* path, utList_C& lines, int* err)
{
    return projExportPcx5(path, lines, err);
}

bool CProjectExports::exportCsv(hxlDoc_C*, const wchar_t* path, utList_C& lines, int zoneMinutes, int* err)
{
    return projExportCsv(path, lines, zoneMinutes, err);
}

bool CProjectExports::exportCsvRcr(hxlDoc_C*, const wchar_t* path, utList_C& lines, int zoneMinutes, int* err)
{
    return projExportCsvRcr(path, lines, zoneMinutes, err);
}

userProjectExport_V& projectGpsExports()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference
    // but must not delete it.
    static CProjectExports exporter;
    return exporter;
}
