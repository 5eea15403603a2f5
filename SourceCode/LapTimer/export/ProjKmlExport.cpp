/*
 * Writes a project's lines, POIs and styles as KML, by two paths. Whole-document and selection
 * exports go through writeProject, which puts out styles, then POIs, then one folder of tracks.
 * Track exports go through tracksKml, which can add way point and time stamp placemarks and can
 * limit the output to stretches of the lines. Both first collect the styles into StyleIds, since
 * the placemarks refer to styles by the ids given there. In tracksKml one StretchCursor is shared
 * by several passes over the lines and has to be set back between them.
 */
#include "ProjKmlExport.h"

#include "ProjLineWalk.h"
#include "ProjText.h"
#include "KmlIconOptions.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlKmlWriter.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"

#include "Platform/mfc/CString.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqString.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kRange = 6000;
constexpr int kTilt = 45;
constexpr int kHeading = 0;

// A position as written: unset heights (-3000 and below) as 0; false off the globe.
bool kmlPosition(double lon, double lat, double alt, double& outAlt)
{
    // The test is a negated "inside", so NaN coordinates are refused as well; outAlt is then left
    // as it was.
    if (!(lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0))
        return false;
    // Real depths above the limit stay: -430 is written as -430, while -3000 becomes 0.
    outAlt = alt <= -3000.0 ? 0.0 : alt;
    return true;
}

// A null list gives an empty vector, but null items are kept, so callers test each pointer. The
// cast is unchecked: T must be the type the list really holds.
template <class T> std::vector<T*> itemsOf(const utList_C* list)
{
    std::vector<T*> out;
    if (list)
        for (utListNode_S* pos = list->headPosition(); pos;)
            out.push_back(static_cast<T*>(list->getNext(pos)));
    return out;
}

// The style ids of one document: "<name>_<id>", made unique across the databases the lines
// come from.
class StyleIds
{
public:
    // Appends the style when it has no id yet; true when it was new.
    bool add(const hxlStyle_C* style)
    {
        // Styles are told apart by address, so adding the same object again changes nothing.
        if (!style || m_ids.count(style))
            return false;
        zqString_C base;
        base.format(L"%s_%u", style->getName() ? style->getName() : L"", style->getId());
        std::wstring id = base.c_str();
        // Two different styles named Road with id 5 become Road_5 and Road_5_2, a third Road_5_3.
        for (int n = 2; m_taken.count(id); ++n)
            id = std::wstring(base.c_str()) + L"_" + std::to_wstring(n);
        m_taken.insert(id);
        m_ids[style] = id;
        m_order.push_back(style);
        return true;
    }
    std::wstring url(const hxlStyle_C* style) const
    {
        // A null style or one never added gives an empty url, not an error, whereas id() throws
        // for it.
        auto it = style ? m_ids.find(style) : m_ids.end();
        return it == m_ids.end() ? std::wstring() : L"#" + it->second;
    }
    const std::wstring& id(const hxlStyle_C* style) const { return m_ids.at(style); }
    const std::vector<const hxlStyle_C*>& order() const { return m_order; }

private:
    std::map<const hxlStyle_C*, std::wstring> m_ids;
    std::set<std::wstring> m_taken;
    // The map is ordered by address; this keeps the order of adding, so the styles are written in
    // a repeatable order.
    std::vector<const hxlStyle_C*> m_order;
};

void collectStyles(StyleIds& ids, hxlDoc_C* doc, const std::vector<hxlLine_C*>& lines,
                   const std::vector<hxlPOI_C*>& pois)
{
    utList_C styles;
    if (doc)
        doc->listStyles(styles);
    // The document's styles go first and so get the plain ids; a clashing style met later through
    // a line or POI takes the numbered one.
    for (hxlStyle_C* s : itemsOf<hxlStyle_C>(&styles))
        ids.add(s);
    for (hxlLine_C* line : lines)
        if (line)
            ids.add(line->getStyle());
    for (hxlPOI_C* poi : pois)
        if (poi)
            ids.add(poi->getStyle());
}

void writeStyles(hxlKmlWriter_C& w, const StyleIds& ids, const wchar_t* iconPrefix, bool icons)
{
    for (const hxlStyle_C* s : ids.order())
    {
        // A style with neither icon nor line settings is still written, as placemarks may refer to
        // its id.
        w.beginStyle(ids.id(s).c_str());
        if (icons && s->m_pIconName && *s->m_pIconName)
        {
            zqString_C href;
            href.format(L"%s/%s", iconPrefix ? iconPrefix : L"", s->m_pIconName);
            w.writeIconStyle(href.c_str(), 0.7);
        }
        if (s->m_nFColor != 0 || s->m_nWidth > 0)
            w.writeLineStyle(s->m_nFColor, s->m_nWidth);
        w.endStyle();
    }
}

void writePoiPlacemark(hxlKmlWriter_C& w, const StyleIds& ids, hxlPOI_C* poi, const wchar_t* photoPrefix,
                       const utList_C* filter)
{
    double alt = 0;
    // alt is filled in by the check itself, so it may be used only after the check has passed.
    if (!poi || !kmlPosition(poi->getLongitude(), poi->getLatitude(), poi->getAltitude(), alt))
        return;
    zqString_C html;
    poi->buildInfoHtml(photoPrefix, html, filter);
    w.writePlacemark(poi->getName(), ids.url(poi->getStyle()).c_str(), html.c_str(), poi->getLongitude(),
                     poi->getLatitude(), alt, kRange, kTilt, kHeading);
}

bool hasPoints(const hxlLine_C* line)
{
    return line && line->getFirstWayPoint() != nullptr;
}

// The tracks folder of the whole-document and selection exports.
void writeLineFolder(hxlKmlWriter_C& w, const StyleIds& ids, const std::vector<hxlLine_C*>& lines)
{
    if (lines.empty())
        return;
    w.beginFolder(L"Tracks");
    for (hxlLine_C* line : lines)
    {
        // Skips null lines too, before getName is called on them. If every line is skipped, an
        // empty folder remains.
        if (!hasPoints(line))
            continue;
        w.beginLinePlacemark(line->getName(), ids.url(line->getStyle()).c_str(), nullptr);
        forEachLinePoint(line, [&](hxlWayPoint_C* p) {
            double alt = 0;
            if (kmlPosition(p->getLongitude(), p->getLatitude(), p->getAltitude(), alt))
                w.addCoordinate(p->getLongitude(), p->getLatitude(), alt);
        });
        w.endLinePlacemark();
    }
    w.endFolder();
}

bool writeProject(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix, const wchar_t* iconPrefix,
                  const std::vector<hxlLine_C*>& lines, const std::vector<hxlPOI_C*>& pois,
                  const utList_C* filter, int* err)
{
    StyleIds ids;
    // Must come before both writeStyles and the placemarks, which look their ids up in this
    // collection.
    collectStyles(ids, doc, lines, pois);
    hxlKmlWriter_C w;
    if (!w.open(path))
        return keepWriteError(false, w, err);
    writeStyles(w, ids, iconPrefix, true);
    for (hxlPOI_C* poi : pois)
        writePoiPlacemark(w, ids, poi, photoPrefix, filter);
    writeLineFolder(w, ids, lines);
    return keepWriteError(w.finish(), w, err);
}

// Which points of a line a walk writes: all of them, or only those inside the current stretch.
class StretchCursor
{
public:
    // The list is flat: start, end, start, end. A trailing start without an end is dropped. A null
    // list means no limit, but an empty one switches the limit on with no pairs, so nothing is
    // written.
    explicit StretchCursor(const utList_C* stretches)
    {
        if (!stretches)
            return;
        m_bActive = true;
        const auto points = itemsOf<hxlWayPoint_C>(stretches);
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            m_pairs.emplace_back(points[i], points[i + 1]);
    }
    void rewind() { m_nPair = 0; }
    size_t position() const { return m_nPair; }
    void seek(size_t pair) { m_nPair = pair; }

    // Calls fn once per time the point is written: twice for a point that ends one stretch and
    // starts the next.
    template <class Fn> void walk(const hxlLine_C* line, Fn&& fn)
    {
        if (!m_bActive)
        {
            forEachLinePoint(line, fn);
            return;
        }
        // Reset for each line, so a stretch has to start and end on the same line. The pairs also
        // have to come in the order the walk meets them: the cursor waits for the current start
        // and passes over later ones until it is found.
        bool inside = false;
        forEachLinePoint(line, [&](hxlWayPoint_C* p) {
            // Loops so that a point can close one stretch and open the next. With points A B C D
            // and stretches A-B and B-D, fn gets A, B, B, C, D. A stretch whose start and end are
            // the same point is written once.
            while (m_nPair < m_pairs.size())
            {
                if (!inside && p == m_pairs[m_nPair].first)
                    inside = true;
                if (!inside)
                    return;
                fn(p);
                if (p != m_pairs[m_nPair].second)
                    return;
                ++m_nPair;
                inside = false;
            }
        });
    }

private:
    bool m_bActive = false;
    std::vector<std::pair<hxlWayPoint_C*, hxlWayPoint_C*>> m_pairs;
    size_t m_nPair = 0;
};

bool tracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lineList, const utList_C* stretches,
               bool wayPoints, bool levelFilter, bool timeStamps, const KmlProgress_F& progress, int* err)
{
    std::vector<hxlLine_C*> lines = linesOf(lineList);
    if (lines.empty())
        return false;
    StyleIds ids;
    collectStyles(ids, doc, lines, {});
    hxlKmlWriter_C w;
    if (!w.open(path))
        return keepWriteError(false, w, err);
    writeStyles(w, ids, nullptr, false);
    if (wayPoints)
    {
        // The name has to match the "#wpIcon" url used below. It cannot clash with a collected
        // style, whose id always contains an underscore.
        w.beginStyle(L"wpIcon");
        w.writeIconStyle(g_GetKmlWayPointIcon().str().c_str(), 0.7);
        w.endStyle();
    }
    if (timeStamps)
    {
        w.beginStyle(L"taIcon");
        w.writeIconStyle(g_GetKmlTimeStampIcon().str().c_str(), 1.0);
        w.endStyle();
    }
    // Sorts the copied pointers, not the caller's list. Stretches have to follow this order, as
    // the cursor runs through the lines in it.
    std::stable_sort(lines.begin(), lines.end(),
                     [](hxlLine_C* a, hxlLine_C* b) { return compareLinesByTime(a, b) < 0; });

    // Decides whether a point gets a placemark of its own and fills time, speed and alt on the
    // way. The tests stop at the first failure, so the outputs count only when it returns true.
    auto taken = [&](hxlWayPoint_C* p, hxlFileTime_S& time, double& speed, double& alt) {
        return (!levelFilter || p->getLevel() >= 0) &&
               kmlPosition(p->getLongitude(), p->getLatitude(), p->getAltitude(), alt) &&
               p->getGpsLog(&time.high, &time.low, &speed);
    };
    StretchCursor cursor(stretches);
    if (wayPoints)
    {
        w.beginFolder(L"WayPoints");
        const int count = static_cast<int>(lines.size());
        for (int i = 0; i < count; ++i)
        {
            if (hasPoints(lines[i]))
                cursor.walk(lines[i], [&](hxlWayPoint_C* p) {
                    hxlFileTime_S time{0, 0};
                    double speed = 0;
                    double alt = 0;
                    ProjTime_S t;
                    // A point whose time cannot be split into date and clock is left out as well.
                    if (!taken(p, time, speed, alt) || !projTimeParts(time.high, time.low, 0, t))
                        return;
                    zqString_C desc;
                    desc.format(L"Time: %d/%02d/%02d %02d:%02d:%02d \nSpeed: ", t.year, t.month, t.day, t.hour,
                                t.minute, t.second);
                    CString text(desc.c_str());
                    appendFixedW(text, speed, 6);
                    w.writePlacemark(nullptr, L"#wpIcon", text.str().c_str(), p->getLongitude(), p->getLatitude(),
                                     alt, kRange, kTilt, kHeading);
                });
            if (progress)
                progress((i + 1) * 100 / count);
        }
        w.endFolder();
    }
    for (hxlLine_C* line : lines)
    {
        if (!hasPoints(line))
            continue;
        utList_C vias;
        // Asks the line's own database, not doc, because a line id means something only within the
        // database it belongs to.
        hxlDb_C* db = line->getDb();
        if (db)
            db->queryViaPoints(vias, HXL_VP, line->getId(), 0, 0, nullptr);
        for (hxlViaPoint_C* via : itemsOf<hxlViaPoint_C>(&vias))
            if (via && via->getPOI())
                writePoiPlacemark(w, ids, via->getPOI(), nullptr, nullptr);
    }
    // The way point pass has moved the cursor past the stretches it wrote; without going back to
    // the first pair the tracks would miss them.
    cursor.rewind();
    w.beginFolder(L"Tracks");
    for (hxlLine_C* line : lines)
    {
        if (!line || !line->getFirstWayPoint())
            continue;
        if (timeStamps)
            w.beginFolder(line->getName());
        // With time stamps each line is walked twice, so the place where its stretches begin is
        // kept for the second walk.
        const size_t start = cursor.position();
        if (timeStamps)
        {
            w.beginFolder(L"Points");
            cursor.walk(line, [&](hxlWayPoint_C* p) {
                hxlFileTime_S time{0, 0};
                double speed = 0;
                double alt = 0;
                if (!taken(p, time, speed, alt))
                    return;
                int64_t seconds = 0;
                time.toUnixTime(&seconds, nullptr);
                w.writeTimedPlacemark(L"#taIcon", seconds, p->getLongitude(), p->getLatitude(), alt);
            });
            w.endFolder();
            // If the first line owns pairs 0 and 1, the Points walk leaves the cursor at 2. Going
            // back to 0 lets the track below cover the same stretches, after which the next line
            // starts at 2.
            cursor.seek(start);
        }
        w.beginLinePlacemark(line->getName(), ids.url(line->getStyle()).c_str(), nullptr);
        cursor.walk(line, [&](hxlWayPoint_C* p) {
            double alt = 0;
            // Unlike the placemarks, the track needs no GPS record, so points without one still
            // shape the line. All stretches of a line go into this one placemark.
            if ((!levelFilter || p->getLevel() >= 0) &&
                kmlPosition(p->getLongitude(), p->getLatitude(), p->getAltitude(), alt))
                w.addCoordinate(p->getLongitude(), p->getLatitude(), alt);
        });
        w.endLinePlacemark();
        // Closes the line's own folder, opened under the same flag, after the track has been
        // placed in it beside Points.
        if (timeStamps)
            w.endFolder();
    }
    w.endFolder();
    return keepWriteError(w.finish(), w, err);
}
} // namespace

bool projExportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix, const wchar_t* iconPrefix,
                   int* err)
{
    utList_C lines;
    utList_C pois;
    // Without a document both lists stay empty and the file is still written, just without
    // content.
    if (doc)
    {
        doc->listLines(lines, nullptr, true);
        doc->listPOIs(pois, nullptr, zqGeoBox_C());
    }
    return writeProject(doc, path, photoPrefix, iconPrefix, linesOf(lines), itemsOf<hxlPOI_C>(&pois), nullptr,
                        err);
}

bool projExportKmlSelection(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                            const wchar_t* iconPrefix, utList_C* lines, utList_C* pois, utList_C* photoFilter,
                            int* err)
{
    // Either list may be null and then counts as empty. The lines keep the order of the selection,
    // as this path does not sort.
    return writeProject(doc, path, photoPrefix, iconPrefix, itemsOf<hxlLine_C>(lines),
                        itemsOf<hxlPOI_C>(pois), photoFilter, err);
}

bool projExportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                         bool levelFilter, bool timeStamps, const KmlProgress_F& progress, int* err)
{
    // The null stretches argument is what selects whole lines.
    return tracksKml(doc, path, lines, nullptr, wayPoints, levelFilter, timeStamps, progress, err);
}

bool projExportTrackStretchesKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& stretches,
                                 bool wayPoints, bool levelFilter, bool timeStamps,
                                 const KmlProgress_F& progress, int* err)
{
    // Passing the list's address turns the limit on even when it is empty, in which case the
    // tracks come out without points.
    return tracksKml(doc, path, lines, &stretches, wayPoints, levelFilter, timeStamps, progress, err);
}
