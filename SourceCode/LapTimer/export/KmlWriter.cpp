/*
 * Turns laps of recorded points into a KML document. exportSessionKml loads the points of whole
 * sessions or of single laps into vectors and hands CKmlWriter a list of KmlLap_S entries that
 * point into them, so those vectors must outlive the write. writeBodyAndClose then puts the text
 * piece by piece into a CExportTextFile and commits it last. Both share the caller's progress
 * value, and their exits leave a final figure in it, so a thread that polls it is not left
 * waiting.
 */
#include "KmlWriter.h"

#include "ExportTextFile.h"
#include "ExportTime.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessionPoints.h"

#include <algorithm>

namespace
{
const char* const kStyleNames[3] = {"line1", "line2", "line3"};
// KML colours read alpha, blue, green, red, so the leading c0 makes the lines about 75 percent
// opaque. Entry s belongs to the name with the same index in kStyleNames.
const char* const kStyleColours[3] = {"c083f745", "c000b4eb", "c0fb33db"};

// Takes seconds and splits them as UTC; for a local time the caller adds the zone offset to t
// first.
void appendStamp(std::string& out, int64_t t)
{
    const ExportTimeParts_S p = exportUtcParts(t);
    appendInt(out, p.year, 4);
    out += '/';
    appendTwo(out, p.month);
    out += '/';
    appendTwo(out, p.day);
    out += ' ';
    appendTwo(out, p.hour);
    out += ':';
    appendTwo(out, p.minute);
    out += ':';
    appendTwo(out, p.second);
}

// KML wants longitude before latitude, and no blanks inside a tuple, because white space separates
// one tuple from the next.
void appendLonLatAlt(std::string& out, const WayPoint_S& p)
{
    appendFixed(out, p.lon, 6);
    out += ',';
    appendFixed(out, p.lat, 6);
    out += ',';
    appendFixed(out, p.altitude, 6);
}

void appendPlacemark(std::string& out, const WayPoint_S& p, int timezone)
{
    out += "<Placemark>\n<visibility>0</visibility>\n<description><![CDATA[utc: ";
    appendStamp(out, p.time);
    out += '.';
    // Whole tenths of a second: 730 ms gives 7, and 99 ms gives 0.
    appendInt(out, p.ms / 100);
    out += "\nlocal: ";
    // The zone is in minutes and the time in seconds, so 120 adds 7200. Both are widened to 64
    // bits first, which keeps the sum from overflowing.
    appendStamp(out, static_cast<int64_t>(p.time) + static_cast<int64_t>(timezone) * 60);
    out += '.';
    appendInt(out, p.ms / 100);
    out += "\nspeed: ";
    appendFixed(out, p.speed, 2);
    out += "]]></description>\n<styleUrl>#wpIcon</styleUrl>\n<LookAt>\n\t<longitude>";
    appendFixed(out, p.lon, 6);
    out += "</longitude>\n\t<latitude>";
    appendFixed(out, p.lat, 6);
    out += "</latitude>\n\t<range>100</range>\n</LookAt>\n<Point><coordinates>";
    appendLonLatAlt(out, p);
    out += "</coordinates></Point>\n</Placemark>\n";
}
} // namespace

CKmlWriter::CKmlWriter(bool wayPoints) : m_bWayPoints(wayPoints) {}

const char* CKmlWriter::lapStyleName(int lapIndex)
{
    // The second modulo keeps the index in range for negative input too: -1 % 3 is -1, plus 3 is
    // 2, which picks "line3".
    return kStyleNames[((lapIndex % 3) + 3) % 3];
}

void CKmlWriter::report(int value)
{
    if (m_pProgress)
        m_pProgress->store(value);
}

ExportResult_S CKmlWriter::writeBodyAndClose(const CString& path)
{
    // Stays 0 when there are no laps or only empty ones. Both folders are then left out, and with
    // them the uses of m_pLaps and the division by total in step.
    int64_t total = 0;
    if (m_pLaps)
    {
        for (const KmlLap_S& lap : *m_pLaps)
            total += std::max(0, lap.count);
    }
    CExportTextFile file;
    if (!file.create(path))
    {
        report(-1);
        return ExportResult_S::failed(file.error());
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n<Document>\n";
    for (int s = 0; s < 3; ++s)
    {
        text += "<Style id='";
        text += kStyleNames[s];
        text += "'><LineStyle><color>";
        text += kStyleColours[s];
        text += "</color><width>3</width></LineStyle></Style>\n";
    }
    if (m_bWayPoints)
    {
        // Needed only by the point placemarks, which refer to this id as "#wpIcon" in
        // appendPlacemark.
        text += "<Style id='wpIcon'><IconStyle><scale>0.70</scale><Icon><href>"
                "http://maps.google.com/mapfiles/kml/shapes/placemark_square.png</href></Icon></IconStyle>"
                "</Style>\n";
    }
    file.put(text);

    // The track folder takes the first half of the progress when the point folders follow.
    const int trackShare = m_bWayPoints ? 50 : 100;
    int64_t done = 0;
    // Called once per written point. With 200 points in all, the 50th placemark reports 50 + 50 *
    // 50 / 200, cut to 62.
    auto step = [&](int base, int share) {
        ++done;
        const int value =
            base + static_cast<int>(static_cast<double>(done) * share / static_cast<double>(total));
        // 100 only once the file is in place: a waiting caller opens it then.
        report(std::min(value, 99));
    };
    if (total > 0)
    {
        file.put("<Folder>\n<name>Tracks</name>\n");
        for (size_t k = 0; k < m_pLaps->size(); ++k)
        {
            const KmlLap_S& lap = (*m_pLaps)[k];
            // An empty lap is left out, but k still counts it, so the laps after it keep their
            // number and colour.
            if (lap.count <= 0)
                continue;
            text = "<Placemark>\n<name>Lap ";
            appendInt(text, static_cast<int64_t>(k) + 1);
            // A bare id would be a relative address of a file of that name: "#" keeps the
            // reference inside the document for every reader.
            text += "</name>\n<styleUrl>#";
            text += lapStyleName(static_cast<int>(k));
            text += "</styleUrl>\n<LineString>\n\t<tessellate>1</tessellate>\n\t<coordinates>";
            file.put(text);
            for (int i = 0; i < lap.count; ++i)
            {
                text.clear();
                appendLonLatAlt(text, lap.points[i]);
                text += ' ';
                file.put(text);
                step(0, trackShare);
            }
            file.put("</coordinates>\n</LineString>\n</Placemark>\n");
        }
        file.put("</Folder>\n");
        if (m_bWayPoints)
        {
            // The second pass counts the same points again from 0 on top of its base of 50;
            // without the reset it would sit at 99 from its first point.
            done = 0;
            for (size_t k = 0; k < m_pLaps->size(); ++k)
            {
                const KmlLap_S& lap = (*m_pLaps)[k];
                if (lap.count <= 0)
                    continue;
                text = "<Folder>\n<name>Lap ";
                appendInt(text, static_cast<int64_t>(k) + 1);
                text += "</name>\n";
                file.put(text);
                for (int i = 0; i < lap.count; ++i)
                {
                    text.clear();
                    appendPlacemark(text, lap.points[i], lap.timezone);
                    file.put(text);
                    step(50, 50);
                }
                file.put("</Folder>\n");
            }
        }
    }
    file.put("</Document>\n</kml>\n");
    if (!file.commit())
    {
        report(-1);
        return ExportResult_S::failed(file.error());
    }
    report(100);
    return ExportResult_S::ok();
}

ExportResult_S exportSessionKml(const CString& path, bool wayPoints, const std::vector<CString>* sessionIds,
                                const std::vector<CString>* lapNumbers, std::atomic<int>* progress)
{
    // Stores -1 as well as returning, so that a thread polling the progress sees the end of an
    // export that never reached the writer.
    auto nothing = [&](const wchar_t* why) {
        if (progress)
            progress->store(-1);
        return ExportResult_S::nothing(why);
    };
    if (!sessionIds || sessionIds->empty())
        return nothing(L"no session");
    const bool byLap = lapNumbers && !lapNumbers->empty();
    // Entry i of one list is paired with entry i of the other, so a shorter lap list would be read
    // past its end. Surplus lap numbers are ignored.
    if (byLap && lapNumbers->size() < sessionIds->size())
    {
        if (progress)
            progress->store(-1);
        return ExportResult_S::failed(L"fewer lap numbers than sessions");
    }
    // A lap's points are found by the analysis store.
    ExportResult_S refused;
    if (exportRefusesDamaged(*sessionIds, byLap, &refused))
    {
        if (progress)
            progress->store(-1);
        return refused;
    }
    CSessListDb* store = CSessListDb::getInstance();
    std::vector<std::vector<WayPoint_S>> pointsOfLap;
    std::vector<KmlLap_S> laps;
    size_t total = 0;
    for (size_t i = 0; i < sessionIds->size(); ++i)
    {
        const int id = exportSessionIdOf((*sessionIds)[i]);
        std::vector<WayPoint_S> points;
        if (byLap)
        {
            CSessAnaDb ana(id, 0);
            LapRecord_S lap{};
            const int lapId = exportSessionIdOf((*lapNumbers)[i]);
            // Comparing the id as well makes sure the record filled in is the lap that was asked
            // for. A skipped lap adds no entry, so the laps after it move up one number in the
            // document.
            if (lapId <= 0 || !ana.queryLapById(lapId, &lap) || lap.id != lapId)
                continue; // a lap its session does not have
            // Point ids are 32-bit in the point store.
            const int from = static_cast<int32_t>(lap.start_wp & 0xffffffff);
            const int to = static_cast<int32_t>(lap.finish_wp & 0xffffffff);
            if (to < from)
                continue;
            // The lap holds whatever of its point range the store has.
            CSessDb db(id);
            const int inStore = db.countWayPoints();
            // Both ends belong to the lap: 101 to 400 is 300 points. The count in the store caps
            // this, so a wrong range in the lap record cannot cause a huge allocation; a store of
            // 250 points gives 250.
            const int span = std::min(to - from + 1, std::max(inStore, 0));
            if (span > 0)
            {
                points.assign(static_cast<size_t>(span), WayPoint_S{});
                const int read = db.queryWayPointsBetween(from, from + span - 1, points.data());
                // Drops the blank entries beyond what was really read; a negative result leaves
                // the lap empty.
                points.resize(static_cast<size_t>(std::max(read, 0)));
            }
        }
        else
        {
            points = loadSessionPoints(id);
        }
        // Without a session list the zone keeps its default of 0, and the local times then equal
        // UTC.
        KmlLap_S lap;
        lap.count = static_cast<int>(points.size());
        if (store)
        {
            SessList_S session;
            store->querySessionById(id, &session);
            lap.timezone = session.timezone;
        }
        // The size has to be added before the move empties the vector. The two push_back calls go
        // together so that laps[k] and pointsOfLap[k] describe the same lap.
        total += points.size();
        pointsOfLap.push_back(std::move(points));
        laps.push_back(lap);
    }
    if (total == 0)
        return nothing(L"the chosen sessions or laps have no points");
    // The pointers are taken once both lists are complete. pointsOfLap must not change from here
    // until the write has returned.
    for (size_t k = 0; k < laps.size(); ++k)
        laps[k].points = pointsOfLap[k].data();
    CKmlWriter writer(wayPoints);
    writer.setProgressOutput(progress);
    writer.setData(&laps);
    return writer.writeBodyAndClose(path);
}
