/*
 * Writes points of interest and lines as a GPX file, the lines either as tracks or as routes.
 * projExportGpx walks the lists and drives the writer: open, waypoints, then begin, points and end
 * for each line, and finish. The writer gathers text in m_text and put() hands it to the file and
 * empties it, so memory use does not grow with the number of points. Point times are shifted by
 * projExportGpx, while the writer only adds the matching zone text, so both must work with the
 * same offset.
 */
#include "hxlGpxWriter.h"

#include "ExportTime.h"
#include "ProjLineWalk.h"
#include "ProjText.h"
#include "hxlFileTime.h"
#include "hxlPOI.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"

#include "Platform/mfc/CString.h"

#include <cstdlib>

namespace
{
// The "%s" is replaced by string search and not by printf. It has to stay in the text, since
// writeHeader uses the position found without testing it.
const char* const kGpx11Root =
    "<gpx version=\"1.1\" creator=\"Lapmira %s\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
    "http://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
    "http://www.garmin.com/xmlschemas/TrackPointExtension/v1 "
    "http://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\" "
    "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\" "
    "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n";

void appendLatLon(std::string& out, const char* tag, double lat, double lon)
{
    out += '<';
    out += tag;
    out += " lat=\"";
    appendFixed(out, lat, 9);
    out += "\" lon=\"";
    appendFixed(out, lon, 9);
    out += "\">\r\n";
}

// "yyyy-mm-ddThh:mm:ss"
void appendIsoTime(std::string& out, int64_t year, int month, int day, int hour, int minute, int second)
{
    appendInt(out, year, 4);
    out += '-';
    appendInt(out, month, 2);
    out += '-';
    appendInt(out, day, 2);
    out += 'T';
    appendInt(out, hour, 2);
    out += ':';
    appendInt(out, minute, 2);
    out += ':';
    appendInt(out, second, 2);
}

// Null means no text: a missing field, point of interest or value leads the writer to leave the
// element out.
const wchar_t* valueText(hxlValueDef_C* field, const hxlPOI_C* poi)
{
    if (!field || !poi)
        return nullptr;
    const hxlValue_C* value = field->findValueOfPOI(poi);
    return value ? value->getText() : nullptr;
}
} // namespace

hxlGpxWriter_C::hxlGpxWriter_C(int flavour, int offsetMinutes) : m_nFlavour(flavour), m_nOffsetMinutes(offsetMinutes)
{
}

bool hxlGpxWriter_C::open(const wchar_t* path)
{
    if (!path || !m_file.create(CString(path)))
        return false;
    // The UTF-8 byte-order mark goes first, because nothing else may stand before the XML
    // declaration.
    m_file.put("\xEF\xBB\xBF");
    writeHeader();
    return true;
}

// Clearing is part of the handover: without it, text already sent would be written again with the
// next element.
void hxlGpxWriter_C::put()
{
    m_file.put(m_text);
    m_text.clear();
}

void hxlGpxWriter_C::writeHeader()
{
    m_text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    if (m_nFlavour == 4)
    {
        // Its points may carry heart rates in the track point extension: the prefix is declared,
        // or no XML reader takes the file.
        m_text += "<gpx version=\"v1.0.0\" creator=\"Lapmira\" "
                  "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\r\n";
        put();
        return;
    }
    std::string root = kGpx11Root;
    root.replace(root.find("%s"), 2, m_nOffsetMinutes == 0 ? "utc" : "local");
    m_text += root;
    m_text += "<metadata>\r\n";
    // The creation time is the current UTC time and keeps its "Z" whatever offset the points use.
    const ExportTimeParts_S now = exportUtcParts(exportNowUtc());
    m_text += "<time>";
    appendIsoTime(m_text, now.year, now.month, now.day, now.hour, now.minute, now.second);
    m_text += "Z</time></metadata>\r\n";
    put();
}

// Writes altitude and time, the part that the three kinds of points share. The time must already
// be shifted: offsetMinutes only selects the zone text.
void hxlGpxWriter_C::writePointTail(double alt, uint32_t timeHigh, uint32_t timeLow, int offsetMinutes)
{
    // Exactly -5000 stands for a point without altitude, and its element is left out.
    if (alt != -5000.0)
    {
        m_text += "<ele>";
        appendF6(m_text, alt);
        m_text += "</ele>\r\n";
    }
    ProjTime_S t;
    // A file time of zero means no time. The 0 passed on keeps the offset from being added a
    // second time.
    if ((timeHigh == 0 && timeLow == 0) || !projTimeParts(timeHigh, timeLow, 0, t))
        return;
    m_text += "<time>";
    appendIsoTime(m_text, t.year, t.month, t.day, t.hour, t.minute, t.second);
    m_text += '.';
    appendInt(m_text, t.ms, 3);
    if (offsetMinutes == 0)
        m_text += 'Z';
    else
    {
        // A shifted time is local time: its zone says so, or readers would take it as UTC.
        m_text += offsetMinutes < 0 ? '-' : '+';
        // The sign is written before the split, so -330 gives "-05:30" and -30 gives "-00:30",
        // where the hours alone would have lost it.
        const int a = std::abs(offsetMinutes);
        appendInt(m_text, a / 60, 2);
        m_text += ':';
        appendInt(m_text, a % 60, 2);
    }
    m_text += "</time>\r\n";
}

// Null leaves an element out, while an empty string writes an empty one. The track point writer
// relies on this when it passes a null name.
void hxlGpxWriter_C::writeNameDesc(const wchar_t* name, const wchar_t* desc)
{
    if (name)
    {
        m_text += "<name>";
        appendCdata(m_text, name);
        m_text += "</name>\r\n";
    }
    if (desc)
    {
        m_text += "<desc>";
        appendCdata(m_text, desc);
        m_text += "</desc>\r\n";
    }
}

void hxlGpxWriter_C::writeWaypoint(const wchar_t* name, double lat, double lon, double alt, uint32_t timeHigh,
                                   uint32_t timeLow, const wchar_t* desc, const wchar_t* ext)
{
    appendLatLon(m_text, "wpt", lat, lon);
    // Waypoint times are not shifted by projExportGpx, so they are marked as UTC even when the
    // track points carry local time.
    writePointTail(alt, timeHigh, timeLow, 0);
    writeNameDesc(name ? name : L"", desc);
    if (ext)
    {
        m_text += "<extensions><extType>";
        appendXmlEscaped(m_text, ext);
        m_text += "</extType></extensions>\r\n";
    }
    m_text += "</wpt>\r\n";
    put();
}

// Nothing is sent yet: the opening tags stay in m_text and go out with the first point, or with
// endTrack for a line without points.
void hxlGpxWriter_C::beginTrack(const wchar_t* name)
{
    m_text += "<trk>\r\n<name>";
    appendCdata(m_text, name);
    m_text += "</name>\r\n<trkseg>\r\n";
}

void hxlGpxWriter_C::writeTrackPoint(double lat, double lon, double alt, double speed, uint32_t timeHigh,
                                     uint32_t timeLow, const wchar_t* name, const wchar_t* desc, int heartRate)
{
    appendLatLon(m_text, "trkpt", lat, lon);
    writePointTail(alt, timeHigh, timeLow, m_nOffsetMinutes);
    if (name)
    {
        m_text += "<name>";
        appendCdata(m_text, name);
        m_text += "</name>\r\n";
    }
    // Flavour 5 replaces the caller's description with one made of the point's own values. In the
    // other flavours the name is already written, so only the description is passed on.
    if (m_nFlavour == 5)
    {
        m_text += "<desc><![CDATA[lat.=";
        appendF6(m_text, lat);
        m_text += ", lon.=";
        appendF6(m_text, lon);
        m_text += ", Alt.=";
        appendF6(m_text, alt);
        m_text += "m. Speed=";
        appendF6(m_text, speed);
        m_text += "m/h.]]></desc>\r\n";
    }
    else
        writeNameDesc(nullptr, desc);
    // Zero or less counts as no reading. The gpxtpx prefix used here is declared by both root
    // elements of writeHeader.
    if (heartRate > 0)
    {
        m_text += "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>";
        appendInt(m_text, heartRate);
        m_text += "</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions>\r\n";
    }
    m_text += "</trkpt>\r\n";
    put();
}

void hxlGpxWriter_C::endTrack()
{
    m_text += "</trkseg>\r\n</trk>\r\n";
    put();
}

void hxlGpxWriter_C::beginRoute(const wchar_t* name)
{
    m_text += "<rte>\r\n<name>";
    appendCdata(m_text, name);
    m_text += "</name>\r\n";
}

void hxlGpxWriter_C::writeRoutePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow,
                                     const wchar_t* name, const wchar_t* desc)
{
    appendLatLon(m_text, "rtept", lat, lon);
    writePointTail(alt, timeHigh, timeLow, m_nOffsetMinutes);
    writeNameDesc(name, desc);
    m_text += "</rtept>\r\n";
    put();
}

void hxlGpxWriter_C::endRoute()
{
    m_text += "</rte>\r\n";
    put();
}

// Must come last and once: it closes the root element and commits the file, and its result tells
// whether the export succeeded.
bool hxlGpxWriter_C::finish()
{
    m_text += "</gpx>";
    put();
    return m_file.commit();
}

bool projExportGpx(hxlDoc_C*, const wchar_t* path, utList_C& lines, utList_C& pois, hxlValueDef_C* descField,
                   hxlValueDef_C* extField, int flavour, int asRoutes, bool visibleOnly, int offsetMinutes,
                   int* err)
{
    hxlGpxWriter_C writer(flavour, offsetMinutes);
    if (!writer.open(path))
        return keepWriteError(false, writer, err);
    // The GPX schema wants waypoints ahead of routes and tracks, so this loop has to stay before
    // the one over the lines.
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        if (!poi)
            continue;
        uint32_t high = 0;
        uint32_t low = 0;
        // A failed call may have left something in the two words; zeros make sure that no time is
        // written.
        if (!poi->getTimeRange(&high, &low))
            high = low = 0;
        writer.writeWaypoint(poi->getName(), poi->getLatitude(), poi->getLongitude(), poi->getAltitude(), high,
                             low, valueText(descField, poi), valueText(extField, poi));
    }
    const int64_t shift = static_cast<int64_t>(offsetMinutes) * 60;
    for (hxlLine_C* line : linesOf(lines))
    {
        if (!line)
            continue;
        if (asRoutes == 1)
            writer.beginRoute(line->getName());
        else
            writer.beginTrack(line->getName());
        forEachLinePoint(line, [&](hxlWayPoint_C* p) {
            // Leaves only this point out; the track or route goes on with the next one without a
            // break.
            if (visibleOnly && p->getLevel() < 0)
                return;
            const wchar_t* name = nullptr;
            const wchar_t* desc = nullptr;
            // A point takes its name and description from the point of interest of its first via
            // point. Otherwise both stay null and no elements are written for them.
            if (hxlViaPoint_C* via = p->getFirstViaPoint())
                if (hxlPOI_C* poi = via->getPOI())
                {
                    name = poi->getName();
                    desc = valueText(descField, poi);
                }
            hxlFileTime_S time{0, 0};
            double speed = 0;
            // A zero time must stay zero, or the shift would turn "no time" into a false date.
            // With an offset of 330 minutes the shift is 19800 seconds, so 06:00:00 UTC is written
            // as 11:30:00 with "+05:30". The milliseconds are carried over as they were.
            if (p->getGpsLog(&time.high, &time.low, &speed) && time.value() != 0 && shift != 0)
            {
                int64_t seconds = 0;
                uint32_t ms = 0;
                time.toUnixTime(&seconds, &ms);
                time.setUnixTime(seconds + shift, ms);
            }
            if (asRoutes == 1)
                writer.writeRoutePoint(p->getLatitude(), p->getLongitude(), p->getAltitude(), time.high, time.low,
                                       name, desc);
            else
                writer.writeTrackPoint(p->getLatitude(), p->getLongitude(), p->getAltitude(), speed, time.high,
                                       time.low, name, desc, static_cast<int>(p->getHeartRate()));
        });
        // Has to test the same condition as the begin call above, or the closing tags would not
        // match the opened ones.
        if (asRoutes == 1)
            writer.endRoute();
        else
            writer.endTrack();
    }
    return keepWriteError(writer.finish(), writer, err);
}
