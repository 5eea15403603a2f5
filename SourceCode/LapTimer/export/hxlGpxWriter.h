#pragma once
// A project's points of interest and lines as a GPX file: every point of interest a waypoint,
// every line a track (or a route) with one point per way point. Names and descriptions go in
// CDATA sections. Flavour 4 writes the old "v1.0.0" root without metadata, any other the GPX 1.1
// root; flavour 5 puts the position text in every track point's description. The text is UTF-8
// with a byte-order mark, streamed to a temporary file that replaces the target only when all of
// it was written.

#include "ExportTextFile.h"

#include <cstdint>
#include <string>

class hxlDoc_C;
class hxlValueDef_C;
class utList_C;

class hxlGpxWriter_C
{
public:
    // A time offset of 0 writes the creator "Lapmira utc", any other "Lapmira local".
    hxlGpxWriter_C(int flavour, int offsetMinutes);
    // Makes the temporary file and writes the header; false when it cannot be made.
    bool open(const wchar_t* path);

    // time: a file time's two words, 0 and 0 for none. Null texts are left out.
    void writeWaypoint(const wchar_t* name, double lat, double lon, double alt, uint32_t timeHigh,
                       uint32_t timeLow, const wchar_t* desc, const wchar_t* ext);
    void beginTrack(const wchar_t* name);
    // The time is written as given, with the writer's offset as its zone.
    void writeTrackPoint(double lat, double lon, double alt, double speed, uint32_t timeHigh, uint32_t timeLow,
                         const wchar_t* name, const wchar_t* desc, int heartRate);
    void endTrack();
    void beginRoute(const wchar_t* name);
    void writeRoutePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow,
                         const wchar_t* name, const wchar_t* desc);
    void endRoute();
    // "</gpx>" and the rename onto the target; false when any write, the close or the rename failed.
    bool finish();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

private:
    void writeHeader();
    // Elevation and time: GPX 1.1 wants both before the name and description.
    void writePointTail(double alt, uint32_t timeHigh, uint32_t timeLow, int offsetMinutes);
    void writeNameDesc(const wchar_t* name, const wchar_t* desc);
    void put();

    int m_nFlavour;
    int m_nOffsetMinutes;
    CExportTextFile m_file;
    std::string m_text;
};

// The document's lines are written whatever database they come from; the document itself is not
// read. descField and extField may be null. False for a failed write (the target is then as it
// was), with the errno it met in *err when asked.
bool projExportGpx(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& pois,
                   hxlValueDef_C* descField, hxlValueDef_C* extField, int flavour, int asRoutes,
                   bool visibleOnly, int offsetMinutes, int* err = nullptr);
