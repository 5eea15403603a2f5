/*
 * Builds a GPX document from the points of several sessions and writes it through CExportTextFile.
 * exportSessionGpx checks the sessions, loads their points and hands them to a CGpxWriter, whose
 * constructor has already prepared the document's head. writeTrackAndClose then adds a segment for
 * each session with points and commits the file.
 */
#include "GpxWriter.h"

#include "ExportTextFile.h"
#include "ExportTime.h"
#include "SessionPoints.h"

// The head ends inside an open <trk>, which writeTrackAndClose closes together with <gpx>; the two
// texts must be changed together.
CGpxWriter::CGpxWriter()
{
    m_head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<gpx version=\"1.1\" creator=\"KELVRA\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
             "http://www.topografix.com/GPX/1/1/gpx.xsd http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
             "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
             "http://www.garmin.com/xmlschemas/TrackPointExtension/v2 "
             "http://www.garmin.com/xmlschemas/TrackPointExtensionv2.xsd\" "
             "xmlns=\"http://www.topografix.com/GPX/1/1\" "
             "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
             "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
             "<metadata><time>";
    const ExportTimeParts_S t = exportUtcParts(exportNowUtc());
    // XML date-times need at least four year digits, so a shorter year is padded with zeros.
    appendInt(m_head, t.year, 4);
    m_head += '-';
    appendTwo(m_head, t.month);
    m_head += '-';
    appendTwo(m_head, t.day);
    m_head += 'T';
    appendTwo(m_head, t.hour);
    m_head += ':';
    appendTwo(m_head, t.minute);
    m_head += ':';
    appendTwo(m_head, t.second);
    m_head += "Z</time></metadata>\n<trk>\n<name><![CDATA[session]]></name>\n";
}

void CGpxWriter::appendTrackPoint(std::string& out, const WayPoint_S& p)
{
    // Only formatted numbers are inserted between the fixed texts, so nothing here needs XML
    // escaping.
    out += "<trkpt lat=\"";
    appendFixed(out, p.lat, 6);
    out += "\" lon=\"";
    appendFixed(out, p.lon, 6);
    out += "\">\n<ele>";
    appendFixed(out, p.altitude, 6);
    out += "</ele>\n<time>";
    const ExportTimeParts_S t = exportUtcParts(p.time);
    appendInt(out, t.year, 4);
    out += '-';
    appendTwo(out, t.month);
    out += '-';
    appendTwo(out, t.day);
    out += 'T';
    appendTwo(out, t.hour);
    out += ':';
    appendTwo(out, t.minute);
    out += ':';
    appendTwo(out, t.second);
    out += '.';
    // The milliseconds are a decimal fraction and need their leading zeros: 7 must be written as
    // ".007", since ".7" would mean 700.
    appendInt(out, p.ms, 3);
    // GPX 1.1 has no speed of its own: strict readers refuse a bare <speed>, so it goes in the
    // track-point extension that most readers know, in metres per second.
    out += "Z</time>\n<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>";
    // Dividing by 3.6 turns km/h into m/s: 90 becomes 25.000000.
    appendFixed(out, p.speed / 3.6, 6);
    out += "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>\n</trkpt>\n";
}

ExportResult_S CGpxWriter::writeTrackAndClose(const CString& path)
{
    // Leaving this function before a successful commit() lets the destructor remove the temporary
    // file.
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    file.put(m_head);
    // One string serves all points, as clear() normally keeps its memory and spares an allocation
    // per point.
    std::string text;
    if (m_pSessions)
    {
        for (const std::vector<WayPoint_S>& points : *m_pSessions)
        {
            if (points.empty())
                continue;
            file.put("<trkseg>\n");
            for (const WayPoint_S& p : points)
            {
                text.clear();
                appendTrackPoint(text, p);
                file.put(text);
            }
            file.put("</trkseg>\n");
        }
    }
    file.put("</trk>\n</gpx>\n");
    // Failures of the put calls above also surface here, which is why they are not checked one by
    // one.
    if (!file.commit())
        return ExportResult_S::failed(file.error());
    return ExportResult_S::ok();
}

ExportResult_S exportSessionGpx(const CString& path, const std::vector<CString>* sessionIds)
{
    if (!sessionIds || sessionIds->empty())
        return ExportResult_S::nothing(L"no session");
    ExportResult_S refused;
    // The check comes before any points are loaded, and its own result is passed on to the caller
    // unchanged.
    if (exportRefusesDamaged(*sessionIds, false, &refused))
        return refused;
    std::vector<std::vector<WayPoint_S>> sessions;
    size_t total = 0;
    for (const CString& text : *sessionIds)
    {
        sessions.push_back(loadSessionPoints(exportSessionIdOf(text)));
        total += sessions.back().size();
    }
    // Single sessions may be empty, but when all are, the export ends before a file is created and
    // an existing target stays as it is.
    if (total == 0)
        return ExportResult_S::nothing(L"the sessions have no points");
    CGpxWriter writer;
    // The writer keeps only the pointer, so sessions must live until writeTrackAndClose returns.
    writer.setSessions(&sessions);
    return writer.writeTrackAndClose(path);
}
