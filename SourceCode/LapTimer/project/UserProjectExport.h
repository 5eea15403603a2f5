#pragma once
// The GPS-file exports of a user project live above the project model (the export layer); the
// program's services hold them (ProgramServices_S::userProjectExport), and whoever exports hands
// them to the user project's export entries, which forward to them while the project is open.
// Handed none, every entry answers false. The track exports hand the errno a failed write met to
// *err (null: not wanted); an export that wrote nothing for want of a line leaves it as it was.

class hxlDoc_C;
class hxlValueDef_C;
class utList_C;

class userProjectExport_V
{
public:
    virtual ~userProjectExport_V() = default;
    virtual bool exportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                           const wchar_t* iconPrefix) = 0;
    virtual bool exportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                                 bool levelFilter, bool timeStamps, int* err) = 0;
    virtual bool exportGpx(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& pois,
                           hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                           bool visibleOnly, int offsetMinutes, int* err) = 0;
    virtual bool exportNmea(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) = 0;
    virtual bool exportTrackPoints(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) = 0;
    virtual bool exportPcx5(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int* err) = 0;
    virtual bool exportCsv(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int zoneMinutes,
                           int* err) = 0;
    virtual bool exportCsvRcr(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, int zoneMinutes,
                              int* err) = 0;
};
