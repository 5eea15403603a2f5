/*
 * Holds laps or whole sessions in slots and brings them to the screen in three stages: records,
 * bearings and bounds; pixel positions for the current view; drag offset and markers. Each stage
 * has a dirty flag, clears it on entry and raises the next one, and prepare() runs them in that
 * order. Loaders replace the slots, either with points owned here or with points borrowed from the
 * comparison model, and m_bOwnPoints tells which. Setters and notifications mostly just raise a
 * flag and ask the host to repaint.
 */
#include "RacingTraceCore.h"

#include "BeaconLines.h"
#include "GuiServices.h"
#include "CurrentBeaconSet.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"
#include "UnitSetting.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"
#include "zqGeoBox.h"
#include "zqGeoMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace
{
COLORREF poiColourOf(const CString& name)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000ff is red.
    if (name == L"red")
        return 0x0000ff;
    if (name == L"green")
        return 0x00b700;
    // "white" and any other name: a labelled point all the same.
    return 0xffffff;
}
} // namespace

CRacingTraceCore::CRacingTraceCore(int64_t unit) : m_nUnit(unit), m_pSessListDb(CSessListDb::getInstance())
{
    m_bMovingMap = !CRegistrySetting::g_GetReplayModeFixMap();
    m_bShowTrackMap = true;
    // Captures the session list pointer by value and not this object, so the callback does not
    // depend on the view's state.
    m_saveTrackBeacons = [sessions = m_pSessListDb](const SessList_S* session, bool reorder,
                                                    std::vector<CString>* lines) {
        CTrackBeaconFiles files(getHxlLib().getDataFolder(), CLocalTrackDb::getInstance(),
                                CTrackMapDb::getInstance(), sessions);
        CCurrentBeaconSet set;
        return files.saveTrackGateLines(session, reorder, &set, lines);
    };
}

CRacingTraceCore::~CRacingTraceCore() = default;

void CRacingTraceCore::invalidate(bool erase)
{
    if (m_pHost)
        m_pHost->invalidate(erase);
}

int CRacingTraceCore::raceType() const
{
    return m_pSession ? m_pSession->raceType : -1;
}

// ---- data -------------------------------------------------------------------------------

void CRacingTraceCore::freeLapPoints()
{
    // Resets the whole slot because its raw pointers may refer to its own vectors and must go
    // together with them. Colour, pen width and alignment time are display settings and survive a
    // reload.
    for (TraceSlot_S& s : m_slot)
    {
        const COLORREF colour = s.colour;
        const int pen = s.penWidth;
        const double align = s.alignTime;
        s = TraceSlot_S{};
        s.colour = colour;
        s.penWidth = pen;
        s.alignTime = align;
    }
    m_nSlotCount = 0;
}

// Replaces the slots with whole sessions; null rows simply empty the view.
void CRacingTraceCore::setSessions(const SessList_S* rows, int n)
{
    freeLapPoints();
    m_bOwnPoints = true;
    if (rows)
    {
        // Each session is its own database file: they are read side by side, so a page that
        // shows three sessions waits for the longest read rather than for all three.
        const int wanted = std::clamp(n, 0, static_cast<int>(kSlots));
        // Sized before the first thread starts and not resized afterwards, so each reader's
        // reference to its own element stays valid.
        std::vector<std::vector<WayPoint_S>> read(static_cast<size_t>(wanted));
        std::vector<std::thread> readers;
        for (int i = 0; i < wanted; ++i)
        {
            if (rows[i].id <= 0)
                continue;
            auto readOne = [id = rows[i].id, &points = read[static_cast<size_t>(i)]] {
                CSessDb db(id);
                const int count = db.countWayPoints();
                if (count <= 0)
                    return;
                points.resize(static_cast<size_t>(count));
                const int got = db.queryAllWayPoints(points.data(), count);
                // The query may return fewer points than were counted, or a negative result; the
                // vector shrinks to what was really read.
                points.resize(static_cast<size_t>(std::max(got, 0)));
            };
            // A read that throws leaves its slot empty, as a session without points does.
            readers.push_back(guardedThread("CRacingTraceCore::readWayPoints", std::move(readOne)));
        }
        // The results may be touched only after every reader has finished.
        for (std::thread& reader : readers)
            reader.join();
        int filled = 0;
        for (int i = 0; i < wanted; ++i)
        {
            // Sessions without points leave no gap: if only rows 0 and 2 have points, they fill
            // slots 0 and 1. The id and offsets therefore come from rows[i], not from
            // rows[filled].
            if (read[static_cast<size_t>(i)].empty())
                continue;
            TraceSlot_S& s = m_slot[filled];
            s.ownPoints = std::move(read[static_cast<size_t>(i)]);
            const int got = static_cast<int>(s.ownPoints.size());
            s.points = s.ownPoints.data();
            s.count = got;
            s.sessId = rows[i].id;
            s.offsetLat = rows[i].diffLat;
            s.offsetLon = rows[i].diffLon;
            ++filled;
        }
        m_nSlotCount = filled;
        // Must follow the filling, as the labels are found through each slot's session id.
        loadSessionPois();
    }
    m_bDataDirty = true;
    invalidate(false);
}

// Copies a single run of points into slot 0. Null or empty input keeps the present content. The
// slots are freed before the copy, so the array must not be one that a slot owns.
void CRacingTraceCore::setPoints(const WayPoint_S* points, int n)
{
    if (!points || n <= 0)
        return;
    freeLapPoints();
    m_bOwnPoints = true;
    m_slot[0].ownPoints.assign(points, points + n);
    m_slot[0].points = m_slot[0].ownPoints.data();
    m_slot[0].count = n;
    m_nSlotCount = 1;
    m_bDataDirty = true;
    invalidate(false);
}

// Copies several runs and closes up the gaps left by empty ones. Without session ids the slots get
// id 0, and no labels are loaded here.
void CRacingTraceCore::setOwnSlots(const WayPoint_S* const* points, const int* counts, const int* sessIds,
                                   int n)
{
    freeLapPoints();
    m_bOwnPoints = true;
    int filled = 0;
    for (int i = 0; i < n && filled < kSlots; ++i)
    {
        if (!points[i] || counts[i] <= 0)
            continue;
        TraceSlot_S& s = m_slot[filled++];
        s.ownPoints.assign(points[i], points[i] + counts[i]);
        s.points = s.ownPoints.data();
        s.count = counts[i];
        s.sessId = sessIds ? sessIds[i] : 0;
    }
    m_nSlotCount = filled;
    m_bDataDirty = true;
    invalidate(false);
}

// Loads the current session's fastest valid laps, at most one per slot. Without a session nothing
// changes.
void CRacingTraceCore::reloadSessionPoints()
{
    if (!m_pSession)
        return;
    freeLapPoints();
    m_bOwnPoints = true;
    CSessAnaDb ana(m_pSession->id, 0);
    const int valid = std::min(ana.countValidLaps(), kSlots);
    // Raised before the early return, so that an emptied view is prepared again too.
    m_bDataDirty = true;
    if (valid <= 0)
    {
        invalidate(false);
        return;
    }
    // The buffer has room for all valid laps, though only the first few are used.
    std::vector<LapRecord_S> laps(static_cast<size_t>(ana.countValidLaps()));
    laps.resize(static_cast<size_t>(
        std::max(0, ana.queryValidLapsByDuration(laps.data(), static_cast<int>(laps.size())))));
    CSessDb db(m_pSession->id);
    // The query may deliver fewer laps than were counted, so the limit is applied again to what
    // came back.
    const int taken = std::min(valid, static_cast<int>(laps.size()));
    for (int i = 0; i < taken; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        const int64_t first = laps[static_cast<size_t>(i)].start_wp;
        const int64_t last = laps[static_cast<size_t>(i)].finish_wp;
        s.lap = laps[static_cast<size_t>(i)];
        // The fastest laps are the session's own: its id finds their labels, its offset
        // places them like the whole session.
        s.sessId = m_pSession->id;
        s.offsetLat = m_pSession->diffLat;
        s.offsetLon = m_pSession->diffLon;
        // A reversed range keeps its slot with the lap record but no points; unlike in
        // setSessions(), later laps do not move up.
        if (last < first)
            continue;
        // Both ends are included: way points 100 to 149 need 50 entries. The space must exist
        // before the query writes into it.
        s.ownPoints.resize(static_cast<size_t>(last - first + 1));
        const int got =
            db.queryWayPointsBetween(static_cast<int>(first), static_cast<int>(last), s.ownPoints.data());
        s.ownPoints.resize(static_cast<size_t>(std::max(0, got)));
        s.points = s.ownPoints.empty() ? nullptr : s.ownPoints.data();
        s.count = static_cast<int>(s.ownPoints.size());
    }
    m_nSlotCount = taken;
    loadSessionPois();
    invalidate(false);
}

// Shows the laps of the comparison model. The slots borrow the model's points instead of copying
// them, so those must stay alive while the slots are in use.
void CRacingTraceCore::loadCompareLaps(bool needFit)
{
    freeLapPoints();
    m_bOwnPoints = false;
    m_bNeedFit = needFit;
    const CLapCompareData* model = getLapCompareData();
    m_nSlotCount = std::min(model->getLapCount(), kSlots);
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        const CompareLap_S* l = model->getLap(i);
        // A skipped lap leaves an empty slot, which keeps slot i equal to lap i of the model.
        if (!l || l->sessId <= 0)
            continue;
        TraceSlot_S& s = m_slot[i];
        s.sessId = l->sessId;
        s.count = l->pointCount;
        s.points = l->points;
        s.lap = l->lap;
        s.offsetLat = l->offsetLat;
        s.offsetLon = l->offsetLon;
    }
    takeModelPois();
    m_bDataDirty = true;
    invalidate(false);
}

// Points the slots at the model's labels again. Every slot is cleared first, so none keeps a
// pointer from an earlier lap set.
void CRacingTraceCore::takeModelPois()
{
    const CLapCompareData* model = getLapCompareData();
    for (int i = 0; i < kSlots; ++i)
    {
        m_slot[i].pois = nullptr;
        m_slot[i].poiCount = 0;
        if (i < CLapCompareData::kMaxLaps && i < m_nSlotCount)
            m_slot[i].pois = model->getPois(i, &m_slot[i].poiCount);
    }
}

void CRacingTraceCore::setLapColor(int slot, COLORREF colour)
{
    if (slot >= 0 && slot < kSlots)
        m_slot[slot].colour = colour;
}

// Keeps the caller's pointer rather than a copy, so the list must outlive its use here. The gates
// are parsed from it when the view is next projected; null leaves the map without gates.
void CRacingTraceCore::setBeaconArray(std::vector<CString>* lines)
{
    m_gates.clear();
    m_screenGates.clear();
    m_pBeaconLines = lines;
    loadRefBeaconsInView();
    loadTrackBoundary();
    m_bViewDirty = true;
    invalidate(false);
}

// Also refreshes m_pSession from the session list. Both lines are cleared first, so a session
// without a boundary shows none.
void CRacingTraceCore::loadTrackBoundary()
{
    m_boundary[0].clear();
    m_boundary[1].clear();
    m_pSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    CTrackBoundaryDb* store = CTrackBoundaryDb::getInstance();
    if (!store || !m_pSession || m_pSession->id <= 0 || m_pSession->mapId < 0)
        return;
    for (int line = 1; line <= 2; ++line)
    {
        const int n = store->countLanePoints(m_pSession->sName, line);
        if (n <= 0)
            return; // line 2 only with line 1
        std::vector<BoundaryPoint_S>& pts = m_boundary[line - 1];
        pts.resize(static_cast<size_t>(n));
        pts.resize(
            static_cast<size_t>(std::max(0, store->queryLanePoints(m_pSession->sName, line, pts.data(), n))));
    }
}

void CRacingTraceCore::setGateLabels(const std::vector<CString>* labels, const std::vector<CString>* values)
{
    m_labels.clear();
    m_values.clear();
    // Labels and values belong together: if either is missing, both stay empty.
    if (labels && values)
    {
        m_labels = *labels;
        m_values = *values;
    }
}

void CRacingTraceCore::setDisplayOptions(int options, short flags)
{
    // The options are packed in bytes: bits 0-7 for the track map, 16-23 for the brake line, 24-31
    // for the G line. A byte of 1 hands the choice to the stored setting; otherwise the map is
    // shown and the lines are off. So 0x01000001 reads the settings for map and G line and hides
    // the brake line.
    m_nOptions = options;
    m_bShowTrackMap = (options & 0xff) == 1 ? CRegistrySetting::g_GetShowTrackMap() : true;
    m_bShowBrakeLine = ((options >> 16) & 0xff) == 1 ? CRegistrySetting::g_GetShowBrakeLine() : false;
    m_bShowGLine = ((options >> 24) & 0xff) == 1 ? CRegistrySetting::g_GetShowGForce() : false;
    // The low byte of the flags shows the reference beacons and the next byte the zoom buttons:
    // 0x0100 gives buttons only.
    m_bShowRefBeacons = (flags & 0xff) != 0;
    m_bZoomButtons = ((flags >> 8) & 0xff) != 0;
}

void CRacingTraceCore::setTrackMapId(int mapId)
{
    m_nTrackMapId = mapId;
    m_bImageLoaded = false;
}

void CRacingTraceCore::setCutRange(int first, int last)
{
    // An index outside slot 0's points leaves the previous range in place.
    if (first < 0 || last < 0 || first >= m_slot[0].count || last >= m_slot[0].count)
        return;
    m_nCutFirst = first;
    m_nCutLast = last;
    invalidate(false);
}

void CRacingTraceCore::loadSessionPois()
{
    for (int i = 0; i < kSlots; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        s.ownPois.clear();
        s.pois = nullptr;
        s.poiCount = 0;
        if (s.sessId <= 0)
            continue;
        CSessDb db(s.sessId);
        const int n = db.countPois();
        if (n <= 0)
            continue;
        std::vector<Poi_S> rows(static_cast<size_t>(n));
        const int got = db.queryAllPois(rows.data(), n);
        for (int k = 0; k < got; ++k)
            s.ownPois.push_back({s.sessId, rows[static_cast<size_t>(k)].wp_id,
                                 poiColourOf(rows[static_cast<size_t>(k)].name)});
        // Taken after the last push_back, because growing the vector may move its storage.
        s.pois = s.ownPois.data();
        s.poiCount = static_cast<int>(s.ownPois.size());
    }
}

// Looks a way point up in the first slot of its session. One slot is enough even when several hold
// laps of that session, as they carry the same labels. The colour pointer may be null if only the
// existence matters.
bool CRacingTraceCore::findPoiColor(int sessId, int wpId, COLORREF* colour) const
{
    int slot = 0;
    while (slot < m_nSlotCount && m_slot[slot].sessId != sessId)
        ++slot;
    // With no match the scan stops at m_nSlotCount. That is either kSlots, rejected here, or an
    // unused slot whose label count of 0 makes the loop below find nothing.
    if (slot >= kSlots)
        return false;
    const TraceSlot_S& s = m_slot[slot];
    for (int k = 0; k < s.poiCount; ++k)
    {
        if (s.pois[k].wayPointId == wpId)
        {
            if (colour)
                *colour = s.pois[k].color;
            return true;
        }
    }
    return false;
}

// ---- preparation ---------------------------------------------------------------------------

void CRacingTraceCore::setClientSize(int width, int height)
{
    if (width == m_nClientW && height == m_nClientH)
        return;
    m_nClientW = width;
    m_nClientH = height;
    // A width of 0 is remembered but leaves the projection alone; otherwise centre and zoom are
    // kept and only the view size changes.
    if (width > 0)
    {
        m_proj.setView(m_proj.m_dCenterLon, m_proj.m_dCenterLat, m_proj.m_nZoom, width, height);
        m_bViewDirty = true;
        m_bImagePlaced = false;
    }
}

// Brings everything up to date before drawing. The order matters because each stage can raise the
// flag of the one after it; with only m_bScreenDirty set, neither records nor pixels are
// recomputed.
void CRacingTraceCore::prepare()
{
    if (m_bDataDirty)
        prepareLapPoints();
    if (m_bViewDirty)
        projectLapPoints();
    if (m_bScreenDirty)
        offsetLapPoints();
}

void CRacingTraceCore::prepareLapPoints()
{
    m_bDataDirty = false;
    m_bViewDirty = true;
    m_pHovered = nullptr;
    if (m_nSlotCount == 0)
        return;
    // Starts inverted, so a box that no point has widened still has its minimum above its maximum
    // and is recognised below.
    double box[4] = {1000, -1000, 1000, -1000}; // min lat, max lat, min lon, max lon
    if (!m_bOwnPoints)
    {
        const CLapCompareData* model = getLapCompareData();
        for (int i = 0; i < m_nSlotCount; ++i)
        {
            TraceSlot_S& s = m_slot[i];
            s.records = i < CLapCompareData::kMaxLaps && s.count > 0 ? model->getChannels(i) : nullptr;
            s.recordCount = s.records ? s.count : 0;
            s.bearings.assign(static_cast<size_t>(s.recordCount), 0.0);
            const WayPoint_S* prev = nullptr;
            for (int k = 0; k < s.recordCount; ++k)
            {
                const WayPoint_S* wp = s.records[k].point;
                // The bearing runs from the last record that had a position, so it spans records
                // without one. The first positioned record keeps 0.
                if (wp && prev)
                    s.bearings[static_cast<size_t>(k)] = bearingDeg(prev->lon, prev->lat, wp->lon, wp->lat);
                if (wp)
                    prev = wp;
            }
        }
        model->getBounds(&box[0], &box[1], &box[2], &box[3]);
    }
    else
    {
        // The slots share nothing but the box, which each widens on its own copy.
        std::vector<std::array<double, 4>> boxes(static_cast<size_t>(m_nSlotCount));
        auto prepareSlot = [this, &boxes](int i) {
            TraceSlot_S& s = m_slot[i];
            double* own = boxes[static_cast<size_t>(i)].data();
            own[0] = own[2] = 1000;
            own[1] = own[3] = -1000;
            prepareOwnPoints(s.points, s.count, s.sessId, &s.ownRecords, own, &s.bearings);
            s.records = s.ownRecords.empty() ? nullptr : s.ownRecords.data();
            s.recordCount = static_cast<int>(s.ownRecords.size());
        };
        std::vector<std::thread> workers;
        for (int i = 1; i < m_nSlotCount; ++i)
            workers.push_back(guardedThread("CRacingTraceCore::prepareSlot", prepareSlot, i));
        // Slot 0 is prepared on the calling thread while the workers handle the others; all must
        // be joined before the boxes are merged.
        prepareSlot(0);
        for (std::thread& worker : workers)
            worker.join();
        for (const std::array<double, 4>& own : boxes)
        {
            box[0] = std::min(box[0], own[0]);
            box[1] = std::max(box[1], own[1]);
            box[2] = std::min(box[2], own[2]);
            box[3] = std::max(box[3], own[3]);
        }
    }
    // With no data box or no window yet, m_bNeedFit stays set for a later pass.
    if (box[0] > box[1] || box[2] > box[3] || m_nClientW <= 0)
        return;
    // These points take longitude before latitude, whereas the box array holds the latitudes
    // first.
    const zqGeoBox_C dataBox(zqGeoPoint_C(box[2], box[0], -5000), zqGeoPoint_C(box[3], box[1], -5000));
    zqGeoBox_C viewBox;
    m_proj.getViewBox(viewBox);
    // The user's centre and zoom survive a reload as long as the data still overlaps the view;
    // otherwise the map is fitted and centred on the middle of the box.
    if (m_bNeedFit || !dataBox.intersects(viewBox))
    {
        const int zoom = m_proj.fitZoom(box[2], box[3], box[0], box[1], m_nClientW, m_nClientH);
        m_proj.setView((box[2] + box[3]) / 2, (box[0] + box[1]) / 2, zoom, m_nClientW, m_nClientH);
        m_bImagePlaced = false;
    }
    m_bNeedFit = false;
}

// Converts records and gates to pixels without the drag offset, which offsetLapPoints() adds
// later.
void CRacingTraceCore::projectLapPoints()
{
    m_bViewDirty = false;
    m_bScreenDirty = true;
    if (m_nClientW <= 0)
        return;
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        s.pixels.resize(static_cast<size_t>(s.recordCount));
        for (int k = 0; k < s.recordCount; ++k)
        {
            const WayPoint_S* wp = s.records[k].point;
            TracePixel_S& px = s.pixels[static_cast<size_t>(k)];
            px.index = k;
            px.bearing = k < static_cast<int>(s.bearings.size()) ? s.bearings[static_cast<size_t>(k)] : 0;
            if (!wp)
            {
                // A record without a position still gets an entry, so that pixel k always belongs
                // to record k.
                px.x = px.y = 0;
                continue;
            }
            int x = 0, y = 0;
            // The slot's offset is in degrees and is added before projecting, so it scales with
            // the zoom.
            m_proj.geoToPixel(wp->lon + s.offsetLon, wp->lat + s.offsetLat, &x, &y);
            px.x = x;
            px.y = y;
        }
    }
    m_gates.clear();
    if (!m_pBeaconLines)
        return;
    // The borrowed list is read at its size now, never at a count kept from earlier.
    for (size_t i = 0; i < m_pBeaconLines->size(); ++i)
    {
        GateLine_S g;
        const int fields = parseGateLine((*m_pBeaconLines)[i], &g);
        // Lines with fewer than five fields and gates of type 5 are not drawn.
        if (fields < 5 || g.type == 5)
            continue;
        TraceGate_S t{};
        t.type = g.type;
        t.lat1 = g.lat1;
        t.lon1 = g.lon1;
        t.lat2 = g.lat2;
        t.lon2 = g.lon2;
        t.line = static_cast<int>(i);
        t.fields = fields;
        m_proj.geoToPixel(g.lon1, g.lat1, &t.x1, &t.y1);
        m_proj.geoToPixel(g.lon2, g.lat2, &t.x2, &t.y2);
        m_gates.push_back(t);
    }
}

void CRacingTraceCore::offsetLapPoints()
{
    m_bScreenDirty = false;
    const CLapCompareData* model = getLapCompareData();
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        s.screen.resize(s.pixels.size());
        // A pixel x of 300 with a drag of -20 ends up at 280; the undragged pixels stay untouched,
        // so offsets do not add up.
        for (size_t k = 0; k < s.pixels.size(); ++k)
            s.screen[k] = {static_cast<int>(s.pixels[k].x) + m_ptDrag[0],
                           static_cast<int>(s.pixels[k].y) + m_ptDrag[1]};
        s.brake = nullptr;
        // Braking flags come from the comparison model, so slots with their own points have none.
        if (!m_bOwnPoints && i < CLapCompareData::kMaxLaps)
            s.brake = model->getBrakingFlags(i);
    }
    m_screenGates = m_gates;
    // In an offset drag the laps move against the gates, which therefore stay where they are.
    if (!m_bOffsetDrag)
    {
        for (TraceGate_S& g : m_screenGates)
        {
            g.x1 += m_ptDrag[0];
            g.y1 += m_ptDrag[1];
            g.x2 += m_ptDrag[0];
            g.y2 += m_ptDrag[1];
        }
    }
    // Comes last, since the markers copy the shifted screen positions.
    buildPoiMarkers();
}

// Marks the records that carry a label. It can also run on its own when only the labels changed,
// since it reads the finished screen points.
void CRacingTraceCore::buildPoiMarkers()
{
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        s.markers.clear();
        // Sized and zeroed even for a slot without labels, so that both arrays match the records
        // and old marks vanish.
        s.markKind.assign(static_cast<size_t>(s.recordCount), 0);
        s.poiColour.assign(static_cast<size_t>(s.recordCount), 0);
        if (s.poiCount <= 0)
            continue;
        // Bounded by the screen points as well, because they may not have been computed yet for
        // the present records.
        for (int k = 0; k < s.recordCount && k < static_cast<int>(s.screen.size()); ++k)
        {
            const ChannelPoint_S& c = s.records[k];
            COLORREF colour = 0;
            if (!c.point || !findPoiColor(c.sessId, c.point->id, &colour))
                continue;
            s.markKind[static_cast<size_t>(k)] = 2;
            s.poiColour[static_cast<size_t>(k)] = colour;
            // Every labelled point gets its marker: the list grows as needed.
            s.markers.push_back(
                {s.screen[static_cast<size_t>(k)].x, s.screen[static_cast<size_t>(k)].y, 2, colour});
        }
    }
}

// ---- view ---------------------------------------------------------------------------------

void CRacingTraceCore::updateZoomButtonStates(bool fromZoomIn)
{
    // Zoom levels run from 30 to 50. Zooming in can only reach the top limit or leave the bottom
    // one, so just those two buttons are tested: 49 to 50 disables zooming in, 30 to 31 enables
    // zooming out. Zooming out mirrors this.
    if (fromZoomIn)
    {
        if (m_proj.m_nZoom >= 50)
            m_buttons[BTN_ZOOM_IN].enabled = false;
        if (m_proj.m_nZoom > 30)
            m_buttons[BTN_ZOOM_OUT].enabled = true;
    }
    else
    {
        if (m_proj.m_nZoom < 50)
            m_buttons[BTN_ZOOM_IN].enabled = true;
        if (m_proj.m_nZoom <= 30)
            m_buttons[BTN_ZOOM_OUT].enabled = false;
    }
    if (m_pHost)
        m_pHost->buttonsChanged();
}

void CRacingTraceCore::zoomIn()
{
    m_bViewDirty = true;
    if (m_nClientW > 0 && m_proj.m_nZoom < 50)
    {
        m_proj.setView(m_proj.m_dCenterLon, m_proj.m_dCenterLat, m_proj.m_nZoom + 1, m_nClientW, m_nClientH);
        m_bImagePlaced = false;
        // Needs the new projection, so it follows setView(): the area sent out is calculated from
        // the window's corners.
        updateVisibleArea();
        loadRefBeaconsInView();
    }
    updateZoomButtonStates(true);
    invalidate(true);
}

void CRacingTraceCore::zoomOut()
{
    m_bViewDirty = true;
    // The counterpart of zoomIn(), stopping at level 30; at the limit the buttons and the repaint
    // are still updated.
    if (m_nClientW > 0 && m_proj.m_nZoom > 30)
    {
        m_proj.setView(m_proj.m_dCenterLon, m_proj.m_dCenterLat, m_proj.m_nZoom - 1, m_nClientW, m_nClientH);
        m_bImagePlaced = false;
        updateVisibleArea();
        loadRefBeaconsInView();
    }
    updateZoomButtonStates(false);
    invalidate(true);
}

void CRacingTraceCore::setCenter(double lat, double lon)
{
    if (m_nClientW <= 0)
        return;
    // The projection takes longitude first, the reverse of this method's parameters.
    m_proj.setCenter(lon, lat);
    m_bViewDirty = true;
    m_bImagePlaced = false;
    invalidate(false);
}

// Stores two geographic corners as a pixel frame in the current projection. Neither zoom nor
// centre changes, and the frame is not recalculated when the view moves later.
void CRacingTraceCore::fitBounds(double lat0, double lon0, double lat1, double lon1)
{
    m_proj.geoToPixel(lon0, lat0, &m_rcFrame[0], &m_rcFrame[1]);
    m_proj.geoToPixel(lon1, lat1, &m_rcFrame[2], &m_rcFrame[3]);
    invalidate(false);
}

void CRacingTraceCore::pixelGeo(int x, int y, double* lat, double* lon) const
{
    m_proj.pixelToGeo(x, y, lon, lat, true);
}

void CRacingTraceCore::updateVisibleArea()
{
    if (m_nClientW <= 0)
        return;
    // Holds latitude and longitude of the top left corner, then of the bottom right one.
    double v[4];
    pixelGeo(0, 0, &v[0], &v[1]);
    pixelGeo(m_nClientW, m_nClientH, &v[2], &v[3]);
    for (int k = 0; k < 4; k += 2)
        if (!(v[k] >= -90 && v[k] <= 90) || !(v[k + 1] >= -180 && v[k + 1] <= 180))
            return;
    getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_MAP_AREA_CHANGED, v);
}

// Does not fit the map itself: it raises the data and fit flags, and the next prepare() does the
// work.
void CRacingTraceCore::resetView()
{
    m_proj.m_nZoom = 0;
    std::fill(std::begin(m_rcFrame), std::end(m_rcFrame), 0);
    std::fill(std::begin(m_rcFrameStart), std::end(m_rcFrameStart), 0);
    m_bDataDirty = true;
    m_bImagePlaced = false;
    m_bNeedFit = true;
    invalidate(true);
}

void CRacingTraceCore::setReplayState(int mode, double time)
{
    m_nReplayMode = mode;
    m_dReplayTime = time;
    if (mode == 0)
        for (TraceSlot_S& s : m_slot)
            s.replayIndex = 0;
    // A moving map changes its view with the replay, so the points must be projected again at
    // every step; a fixed map keeps its pixels.
    if (m_bMovingMap)
    {
        m_bViewDirty = true;
        m_bImagePlaced = false;
    }
    invalidate(false);
}

// Sets the time at which each slot passes the chosen gate. An index of 0 or less removes the
// alignment; with missing times or no session the old one is kept.
void CRacingTraceCore::setSplitTimes(int gateIndex, const double* times, int n)
{
    if (gateIndex <= 0)
    {
        for (TraceSlot_S& s : m_slot)
            s.alignTime = 0;
        return;
    }
    if (!m_pSessListDb || !m_pSessListDb->getCurSession() || !times || n <= 0)
        return;
    for (int i = 0; i < n && i < kSlots; ++i)
    {
        if (m_slot[i].sessId <= 0)
            continue;
        m_slot[i].alignTime = times[i];
        // Only the current lap's pass also picks up the gate's end points, so they are read once
        // and not for each slot.
        if (i != m_nCurrentLap || !m_pBeaconLines)
            continue;
        // The gate index comes from the owner's own list of gates; it is checked against
        // the beacon lines it is meant to name.
        if (gateIndex >= static_cast<int>(m_pBeaconLines->size()))
            continue;
        GateLine_S g;
        // A line that does not parse leaves the previous gate in m_gate.
        if (parseGateLine((*m_pBeaconLines)[static_cast<size_t>(gateIndex)], &g) >= 5)
        {
            m_gate[0] = g.lat1;
            m_gate[1] = g.lon1;
            m_gate[2] = g.lat2;
            m_gate[3] = g.lon2;
        }
    }
}

void CRacingTraceCore::readDistanceBased()
{
    // Race type 4 has its own stored choice of axis, selected by this flag.
    const bool drag = m_pSession && m_pSession->raceType == 4;
    m_bDistanceBased = !CRegistrySetting::g_GetChartTimeBased(drag);
}

// ---- notifications ----------------------------------------------------------------------

void CRacingTraceCore::onAppNotify(unsigned code, void* data)
{
    switch (code)
    {
    case NOTIFY_SESSION_SELECTED:
        m_trackLookup.valid = false;
        m_pSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
        // Reads the race type, so it must follow the change of m_pSession.
        readDistanceBased();
        if (m_pSession)
        {
            m_bNeedFit = true;
            m_bImageLoaded = false;
            // Race type 4 brings its own unit with the session; the others use the general
            // distance unit.
            m_nUnit = m_pSession->raceType == 4 ? m_pSession->unit : getUnitSetting()->m_nDistanceUnit;
        }
        else
        {
            m_nUnit = getUnitSetting()->m_nDistanceUnit;
        }
        m_bDataDirty = true;
        std::fill(&m_rcToggle[0][0], &m_rcToggle[0][0] + 16, 0);
        resetView();
        break;
    case NOTIFY_CHART_POINT_PICKED:
        // Only the labels can have changed, so the markers are rebuilt without projecting the
        // points again.
        if (isComparedLaps())
        {
            takeModelPois();
            buildPoiMarkers();
            invalidate(false);
        }
        break;
    case NOTIFY_CHART_CURSOR:
        // The data holds two 32-bit integers, lap and then point. They are ignored while the
        // moving map plays a replay.
        if (m_bFollowChartCursor && data && !(m_bMovingMap && m_nReplayMode == 1))
        {
            const int32_t* v = static_cast<const int32_t*>(data);
            m_nCursorLap = v[0];
            m_nCursorPoint = v[1];
            invalidate(false);
        }
        break;
    case NOTIFY_SESSION_REANALYSED:
        // The session and its key may be unchanged, so the cached track has to be dropped
        // explicitly.
        m_trackLookup.valid = false;
        m_bImagePlaced = false;
        m_bImageLoaded = false;
        std::fill(&m_rcToggle[0][0], &m_rcToggle[0][0] + 16, 0);
        invalidate(false);
        break;
    case NOTIFY_ROTATION_BUTTON:
        resetView();
        break;
    case NOTIFY_LANES_CHANGED:
        loadTrackBoundary();
        invalidate(false);
        break;
    case NOTIFY_XAXIS_BASE_CHANGED:
        readDistanceBased();
        break;
    default:
        break;
    }
}

// Finds the session's track, asking the database only when the session id, map id or name differs
// from the last lookup. A failed search is cached too and is not repeated until the key changes or
// a notification clears it.
bool CRacingTraceCore::sessionTrack(LocalTrack_S* track) const
{
    if (!m_pSession)
        return false;
    TrackLookup_S& l = m_trackLookup;
    if (!l.valid || l.sessId != m_pSession->id || l.mapId != m_pSession->mapId ||
        l.sName != m_pSession->sName)
    {
        CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
        l.track = std::make_shared<LocalTrack_S>();
        // A map id of 1 or more identifies the track; below that the session's name is used.
        l.found = m_pSession->mapId >= 1 ? tracks.queryTrackByMapId(m_pSession->mapId, l.track.get())
                                         : tracks.queryTrackByName(m_pSession->sName, l.track.get());
        l.valid = true;
        l.sessId = m_pSession->id;
        l.mapId = m_pSession->mapId;
        l.sName = m_pSession->sName;
    }
    // Callers may pass null to learn only whether a track exists; on failure their object is left
    // untouched.
    if (l.found && track)
        *track = *l.track;
    return l.found;
}
