#include "ProjectExports.h"

#include "ProjGpsExports.h"
#include "ProjKmlExport.h"
#include "hxlGpxWriter.h"

bool CProjectExports::exportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                                const wchar_t* iconPrefix)
{
    return projExportKml(doc, path, photoPrefix, iconPrefix);
}

bool CProjectExports::exportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                                      bool levelFilter, bool timeStamps)
{
    return projExportTracksKml(doc, path, lines, wayPoints, levelFilter, timeStamps);
}

bool CProjectExports::exportGpx(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& pois,
                                hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                                bool visibleOnly, int offsetMinutes)
{
    return projExportGpx(doc, path, lines, pois, descField, extField, flavour, asRoutes, visibleOnly,
                         offsetMinutes);
}

bool CProjectExports::exportNmea(hxlDoc_C*, const wchar_t* path, utList_C& lines)
{
    return projExportNmea(path, lines);
}

bool CProjectExports::exportTrackPoints(hxlDoc_C*, const wchar_t* path, utList_C& lines)
{
    return projExportTrackPoints(path, lines);
}

bool CProjectExports::exportPcx5(hxlDoc_C*, const wchar_t* path, utList_C& lines)
{
    return projExportPcx5(path, lines);
}

bool CProjectExports::exportCsv(hxlDoc_C*, const wchar_t* path, utList_C& lines, int zoneMinutes)
{
    return projExportCsv(path, lines, zoneMinutes);
}

bool CProjectExports::exportCsvRcr(hxlDoc_C*, const wchar_t* path, utList_C& lines, int zoneMinutes)
{
    return projExportCsvRcr(path, lines, zoneMinutes);
}

userProjectExport_V& projectGpsExports()
{
    static CProjectExports exporter;
    return exporter;
}
