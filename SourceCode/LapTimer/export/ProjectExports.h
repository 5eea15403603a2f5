/*
 * Puts the project's export functions behind an abstract interface, so callers need only
 * userProjectExport_V and not the headers of the single formats. One shared instance is reached
 * through projectGpsExports().
 */
#pragma once
// The user project's GPS-file exports, which the program's services hold
// (ProgramServices_S::userProjectExport) and whoever exports hands to zqUserProject_C's entries.

#include "UserProjectExport.h"

// Every method is an override, so a signature changed in the interface fails to compile here until
// it is changed too. The lists come by reference and must exist. Where a method has an err
// parameter, it is a plain pointer passed on to the format's function.
class CProjectExports : public userProjectExport_V
{
public:
    bool exportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                   const wchar_t* iconPrefix) override;
    bool exportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                         bool levelFilter, bool timeStamps, int* err) override;
    bool exportGpx(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& pois,
                   hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                   bool visibleOnly, int offsetMinutes, int* err) override;
    bool exportNmea(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) override;
    bool exportTrackPoints(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) override;
    bool exportPcx5(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) override;
    bool exportCsv(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int zoneMinutes, int* err) override;
    bool exportCsvRcr(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int zoneMinutes,
                      int* err) override;
};

// The program's exporter (it keeps no state).
userProjectExport_V& projectGpsExports();
