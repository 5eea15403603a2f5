// The map trace's mouse rules: pan, zoom by double click, the visible-area frame, hover and
// the chart cursor, the toggles, the point menu, and beacon editing (select, drag, draw, width,
// heading, delete) with the trace adjustment.

#include "RacingTraceCore.h"

#include "BeaconLines.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocaleScopeC.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "StoreWriteFault.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;
// "The track was not changed: the session list could not be written (%s). ..."
constexpr int kTrackNotWrittenText = 2876;
// The left and top edges count as inside, the right and bottom edges as outside. A rectangle
// without area holds nothing, so a toggle whose rectangle drawToggles left at zero cannot be hit.
bool rectHolds(const int* r, int x, int y)
{
    return r[2] > r[0] && r[3] > r[1] && x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
}
} // namespace

// Each toggle owns one byte of m_nOptions: number t reads the byte at bit 8 * t, so number 2 reads
// bits 16 to 23. A zero byte turns the toggle off even if its rectangle still holds old values.
// The answer is the toggle number, or -1 for none.
int CRacingTraceCore::hitToggle(int x, int y) const
{
    for (int t = TOGGLE_MAP; t <= TOGGLE_GLINE; ++t)
        if (((m_nOptions >> (8 * t)) & 0xff) != 0 && rectHolds(m_rcToggle[t], x, y))
            return t;
    return -1;
}

// Both zoom buttons must exist before either can be hit. On false, which is left as the caller set
// it, so its value counts only after true.
bool CRacingTraceCore::hitAnyZoomButton(int x, int y, int* which) const
{
    if (!m_buttons[BTN_ZOOM_IN].exists || !m_buttons[BTN_ZOOM_OUT].exists)
        return false;
    for (int b : {BTN_ZOOM_IN, BTN_ZOOM_OUT})
    {
        if (m_buttons[b].contains(x, y))
        {
            *which = b;
            return true;
        }
    }
    return false;
}

// Each case flips the field and writes it to the settings at once, so the stored value and the one
// on screen change together.
void CRacingTraceCore::toggle(int t)
{
    switch (t)
    {
    case TOGGLE_MAP:
        m_bShowTrackMap = !m_bShowTrackMap;
        CRegistrySetting::g_SetShowTrackMap(m_bShowTrackMap);
        break;
    case TOGGLE_FIXED:
        m_bMovingMap = !m_bMovingMap;
        // The setting is the inverse of the field: a moving map is stored as "fixed" = false.
        // Dropping the negation would swap the two replay modes at the next start.
        CRegistrySetting::g_SetReplayModeFixMap(!m_bMovingMap);
        break;
    case TOGGLE_BRAKE:
        m_bShowBrakeLine = !m_bShowBrakeLine;
        CRegistrySetting::g_SetShowBrakeLine(m_bShowBrakeLine);
        break;
    case TOGGLE_GLINE:
        m_bShowGLine = !m_bShowGLine;
        CRegistrySetting::g_SetShowGForce(m_bShowGLine);
        break;
    default:
        return;
    }
    invalidate(false);
}

// On a hit the hovered record and the cursor pair are set together. On a miss just m_pHovered is
// cleared; the cursor keeps its old lap and point until the caller resets them, as mouseMove does.
bool CRacingTraceCore::hitTestPoint(int x, int y)
{
    TraceScreen_S screens[kSlots];
    // The searched length is the smaller of the screen points and the records, so the index that
    // comes back is valid in both arrays. With 500 screen points and 480 records, 480 are
    // searched.
    for (int i = 0; i < m_nSlotCount; ++i)
        screens[i] = {m_slot[i].screen.data(),
                      std::min(static_cast<int>(m_slot[i].screen.size()), m_slot[i].recordCount)};
    int slot = -1, index = -1;
    if (!traceHitTestPoint(screens, m_nSlotCount, x, y, &slot, &index))
    {
        m_pHovered = nullptr;
        return false;
    }
    // This points into the slot's own record array and is no copy, so it must not outlive that
    // array. drawHoverInfo finds the slot again by this address.
    m_pHovered = &m_slot[slot].records[index];
    m_nCursorLap = slot;
    m_nCursorPoint = index;
    return true;
}

// Sends the lap and point under the mouse to the other views; the pair -1, -1 says that no point
// is hit. The array is local, so a listener has to copy what it wants to keep. Race types 5 and 6
// send nothing.
void CRacingTraceCore::broadcastCursor()
{
    const int type = raceType();
    if (!m_pSession || type == 5 || type == 6)
        return;
    int32_t data[2] = {m_nCursorLap, m_nCursorPoint};
    getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_CHART_CURSOR, data);
}

// Starts a possible drag. m_ptPress stays fixed until the next press and measures the total
// travel, while m_ptLast moves along with the pointer and gives the single steps.
void CRacingTraceCore::mouseDown(int x, int y)
{
    m_bPressed = true;
    m_ptPress[0] = m_ptLast[0] = x;
    m_ptPress[1] = m_ptLast[1] = y;
    m_bMoved = false;
    if (m_bEditBeacons && m_nMode == 0)
    {
        // The beacon is selected on the press, not on the release, because mouseMove needs a
        // selection to drag the beacon instead of the map. A press on empty map leaves an earlier
        // selection as it is.
        m_strHover = hitTestBeacon(x, y);
        if (!m_strHover.IsEmpty())
        {
            m_strSelected = m_strHover;
            m_nSelectedRef = m_nHoverRef;
            m_bRefMoved = false;
        }
    }
    // endOffsetDrag subtracts this position from the release position to get the shift in degrees.
    if (m_bOffsetDrag)
        pixelGeo(x, y, &m_geoPress[0], &m_geoPress[1]);
    if (m_bFrameMode)
    {
        const int w = m_rcFrame[2] - m_rcFrame[0], h = m_rcFrame[3] - m_rcFrame[1];
        // The frame can be dragged only when it is smaller than the window both ways and the press
        // lies strictly inside it. drawFrame uses the same size test, so a frame that is not drawn
        // cannot be caught.
        if (w > 0 && h > 0 && w < m_nClientW && h < m_nClientH && x > m_rcFrame[0] && x < m_rcFrame[2] &&
            y > m_rcFrame[1] && y < m_rcFrame[3])
        {
            m_bFrameDrag = true;
            std::copy(std::begin(m_rcFrame), std::end(m_rcFrame), m_rcFrameStart);
        }
    }
}

// Answers true only while the pointer is over a toggle or a zoom button. Otherwise it does the
// work of the move: dragging while the button is down, hovering while it is up.
bool CRacingTraceCore::mouseMove(int x, int y)
{
    // While the width or heading buttons are shown, moves do nothing. That lasts until
    // handleWidthRelease or handleFlipRelease hides them.
    if (m_buttons[BTN_NARROWER].visible || m_buttons[BTN_FLIP].visible)
        return false;
    int which = 0;
    // A drag that crosses a control pauses here without updating m_ptLast, so the first move
    // beyond the control makes up the whole distance.
    if (hitToggle(x, y) >= 0 || hitAnyZoomButton(x, y, &which))
        return true;
    if (m_bPressed)
    {
        // Once set, this stays set until the next press, even if the pointer comes back to its
        // start. mouseUp uses it to tell a drag from a click.
        if (traceIsDrag(m_ptPress[0], m_ptPress[1], x, y))
            m_bMoved = true;
        if (m_bFrameMode)
        {
            if (!m_bFrameDrag)
                return false;
            // The frame is placed from its start rectangle plus the total travel, so rounding
            // cannot add up. A left edge at 40, pressed at x = 100 and now at x = 130, lands at
            // 70.
            const int dx = x - m_ptPress[0], dy = y - m_ptPress[1];
            m_rcFrame[0] = m_rcFrameStart[0] + dx;
            m_rcFrame[1] = m_rcFrameStart[1] + dy;
            m_rcFrame[2] = m_rcFrameStart[2] + dx;
            m_rcFrame[3] = m_rcFrameStart[3] + dy;
            // The pair is latitude, then longitude, of the frame's middle, and it lives only for
            // the length of the broadcast.
            double centre[2];
            pixelGeo((m_rcFrame[0] + m_rcFrame[2]) / 2, (m_rcFrame[1] + m_rcFrame[3]) / 2, &centre[0],
                     &centre[1]);
            getAppNotifyRegistry().broadcast(-1, NOTIFY_MAP_POINTER_MOVED, centre);
            invalidate(false);
            return false;
        }
        if (m_bOffsetDrag)
        {
            // An offset drag gathers pixels only and leaves the projection alone. The shift in
            // degrees is worked out once, in endOffsetDrag.
            m_ptDrag[0] += x - m_ptLast[0];
            m_ptDrag[1] += y - m_ptLast[1];
            m_bScreenDirty = true;
        }
        else
        {
            double lat, lon, lastLat, lastLon;
            // Both positions are converted before the centre changes, so their difference is this
            // step's travel measured in one and the same view.
            pixelGeo(x, y, &lat, &lon);
            pixelGeo(m_ptLast[0], m_ptLast[1], &lastLat, &lastLon);
            if (m_bEditBeacons && !m_strSelected.IsEmpty())
            {
                moveSelected(lat - lastLat, lon - lastLon);
            }
            else
            {
                // The centre moves against the pointer, which keeps the same ground under it: a
                // drag of 0.001 degrees east lowers the centre longitude by 0.001. The picture's
                // rectangle then no longer fits and is worked out again by drawTrackImage.
                m_proj.setCenter(m_proj.m_dCenterLon - (lon - lastLon),
                                 m_proj.m_dCenterLat - (lat - lastLat));
                m_bViewDirty = true;
                m_bImagePlaced = false;
            }
        }
        // This comes after the step was applied, so the next move adds just its own part.
        m_ptLast[0] = x;
        m_ptLast[1] = y;
        invalidate(false);
        updateVisibleArea();
        return false;
    }
    if (m_bFrameMode)
        return false;
    if (!m_bEditBeacons)
    {
        // A miss clears the cursor and is still broadcast, so that the listeners learn that no
        // point is under the mouse any more.
        if (!hitTestPoint(x, y))
        {
            m_nCursorLap = -1;
            m_nCursorPoint = -1;
        }
        invalidate(false);
        broadcastCursor();
        return false;
    }
    // In mode 3 the first end of a new gate is already set, and the second follows the pointer
    // without a pressed button.
    if (m_nMode == 3)
    {
        m_ptGateEnd[0] = x;
        m_ptGateEnd[1] = y;
    }
    else
    {
        m_strHover = hitTestBeacon(x, y);
        // The trace is tested only when no beacon is under the pointer. While beacons are edited
        // the cursor is not broadcast.
        if (m_strHover.IsEmpty() && !hitTestPoint(x, y))
        {
            m_nCursorLap = -1;
            m_nCursorPoint = -1;
        }
    }
    invalidate(false);
    return false;
}

// Ends a press. The order of the checks decides who gets the release: first the width or heading
// buttons, then the toggles and zoom buttons, and last the drag or click on the map.
void CRacingTraceCore::mouseUp(int x, int y)
{
    // doubleClick clears the flag when it has used up a press on a control, and this test drops
    // the release that follows.
    if (!m_bPressed)
        return;
    m_bPressed = false;
    m_bFrameDrag = false;
    if (m_buttons[BTN_NARROWER].visible)
    {
        handleWidthRelease(x, y);
        return;
    }
    if (m_buttons[BTN_FLIP].visible)
    {
        handleFlipRelease(x, y);
        return;
    }
    const int t = hitToggle(x, y);
    if (t >= 0)
    {
        toggle(t);
        return;
    }
    int which = 0;
    if (hitAnyZoomButton(x, y, &which))
    {
        buttonClicked(which);
        return;
    }
    // The pixel shift ends before endOffsetDrag books the same travel in degrees, so the travel is
    // not counted twice.
    m_ptDrag[0] = m_ptDrag[1] = 0;
    if (m_bMoved)
    {
        if (m_bOffsetDrag)
        {
            endOffsetDrag(x, y);
            return;
        }
        if (m_bEditBeacons && !m_strSelected.IsEmpty())
        {
            // Kind 6 is a reference beacon, which has a store of its own. The write has to come
            // before saveBeacons, because that reloads the visible reference beacons from the
            // store and would bring back the old position.
            if (traceBeaconKind(m_strSelected) == 6 && m_bRefMoved)
            {
                // A dragged reference beacon reaches the store once, when it is let go.
                for (const RefBeaconEntry_S& e : m_refBeacons)
                    if (e.id == m_nSelectedRef)
                        if (CRefBeaconDb* store = CRefBeaconDb::getInstance())
                            store->updateBeaconPosition(e.id, e.beacon.lat, e.beacon.lon);
            }
            // saveBeacons reads m_strSelected to tell a reference beacon from a gate, so the
            // selection is cleared only afterwards.
            saveBeacons(1);
            m_strSelected = L"";
            m_nSelectedRef = 0;
            m_bDataDirty = true;
            invalidate(false);
            return;
        }
    }
    else if (m_nMode == 0)
    {
        if (m_bEditBeacons)
            beaconClick(x, y);
        else if (m_pHovered)
            showPointMenu(x, y);
    }
    else if (m_nMode == 1)
    {
        // doubleClick set mode 1. The release that ends the double click only resets it, so no
        // menu opens and no gate is started.
        m_nMode = 0;
    }
    else if (m_nMode == 3)
    {
        // The release of the second click sets the far end and stores the gate. A release after a
        // drag does not come here, so the gate stays open while the map is panned.
        m_ptGateEnd[0] = x;
        m_ptGateEnd[1] = y;
        addDrawnGate();
        m_nMode = 0;
    }
    m_bViewDirty = true;
    m_bImagePlaced = false;
    invalidate(false);
}

// A double click on a control acts on that control; elsewhere it zooms in one step around the
// clicked place.
void CRacingTraceCore::doubleClick(int x, int y)
{
    const int t = hitToggle(x, y);
    int which = 0;
    if (t >= 0 || hitAnyZoomButton(x, y, &which))
    {
        // The double click stands for the second click on the control: its own press is
        // spent, so the release that follows does not act a third time.
        m_bPressed = false;
        if (t >= 0)
            toggle(t);
        else
            buttonClicked(which);
        return;
    }
    if (m_buttons[BTN_NARROWER].visible)
        return;
    // Mode 1 tells mouseUp that the coming release belongs to this double click.
    m_nMode = 1;
    m_bViewDirty = true;
    if (m_nClientW > 0)
    {
        double lat, lon;
        pixelGeo(x, y, &lat, &lon);
        // The clicked place is read with the old view and then becomes the new centre. The step is
        // capped at kZoomSteps - 1, so at the closest zoom the double click still recentres the
        // map.
        m_proj.setView(lon, lat, std::min(m_proj.m_nZoom + 1, CMapViewProj::kZoomSteps - 1), m_nClientW,
                       m_nClientH);
        m_bImagePlaced = false;
        updateVisibleArea();
        invalidate(true);
    }
}

// mouseUp and doubleClick send zoom clicks here. A release on the width or heading buttons takes
// another way and calls stepWidth or flipSelected directly.
void CRacingTraceCore::buttonClicked(int button)
{
    switch (button)
    {
    case BTN_ZOOM_IN:
        zoomIn();
        break;
    case BTN_ZOOM_OUT:
        zoomOut();
        break;
    case BTN_WIDER:
        stepWidth(true);
        break;
    case BTN_NARROWER:
        stepWidth(false);
        break;
    case BTN_FLIP:
        flipSelected();
        break;
    default:
        break;
    }
}

// Turns the finished drag into a shift of slot 0 in degrees and stores it with the session. A
// press at latitude 50.0010 let go at 50.0013 adds 0.0003 to offsetLat. Without a current session
// the shift is shown but not stored.
void CRacingTraceCore::endOffsetDrag(int x, int y)
{
    double lat, lon;
    pixelGeo(x, y, &lat, &lon);
    m_slot[0].offsetLat += lat - m_geoPress[0];
    m_slot[0].offsetLon += lon - m_geoPress[1];
    m_bViewDirty = true;
    invalidate(false);
    SessList_S* cur = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (!cur)
        return;
    // The list's own values are kept so that a failed write can put back both the session and the
    // slot.
    const double beforeLat = cur->diffLat;
    const double beforeLon = cur->diffLon;
    cur->diffLat = m_slot[0].offsetLat;
    cur->diffLon = m_slot[0].offsetLon;
    if (!m_pSessListDb->updateSession(cur))
    {
        // The trace goes back to the shift the list holds: one shown but not kept would be lost.
        cur->diffLat = m_slot[0].offsetLat = beforeLat;
        cur->diffLon = m_slot[0].offsetLon = beforeLon;
        invalidate(false);
        guiServices().messageBox(
            sessionListWriteFailureText(kChangeNotSavedText, m_pSessListDb->lastWriteErrno()),
            kGuiMessageError);
        return;
    }
    // The 0 asks for the re-analysis of this session alone, since the shift belongs to the session
    // and not to the track.
    broadcastBeaconsStored(cur->id, 0);
}

void CRacingTraceCore::broadcastBeaconsStored(int sessId, uint8_t beacons)
{
    const int sender = m_nNotifyId;
    // The lambda captures plain copies, because the host may run it after the caller has returned.
    // The request is built inside it and lives for the broadcast only.
    auto send = [sender, sessId, beacons]() {
        ReanalyseRequest_S request;
        request.sessId = sessId;
        request.batch = beacons != 0;
        getAppNotifyRegistry().broadcast(sender, NOTIFY_BEACONS_MOVED, &request);
    };
    // The re-analysis answers with 323 to this very window: it runs after the mouse handler
    // that saved, never inside it.
    if (m_pHost)
        m_pHost->defer(send);
    else
        send();
}

// ---- beacon editing ----------------------------------------------------------------------

void CRacingTraceCore::loadRefBeaconsInView()
{
    // When reference beacons are switched off the list stays as it is. Beyond this test the list
    // is emptied first, so each early return leaves no beacons instead of those of an earlier
    // view.
    if (!m_bShowRefBeacons)
        return;
    m_refBeacons.clear();
    CRefBeaconDb* store = CRefBeaconDb::getInstance();
    const SessList_S* cur = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (!store || !cur || m_nClientW <= 0)
        return;
    double box[4];
    // The box is latitude and longitude of the top left corner, then of the bottom right corner.
    pixelGeo(0, 0, &box[0], &box[1]);
    pixelGeo(m_nClientW, m_nClientH, &box[2], &box[3]);
    // The conditions are written as negated "in range" tests so that a NaN from the projection is
    // refused too: a comparison with NaN is false.
    for (int k = 0; k < 4; k += 2)
        if (!(box[k] >= -90 && box[k] <= 90) || !(box[k + 1] >= -180 && box[k + 1] <= 180))
            return;
    const int n = store->countBeaconsInBox(box);
    if (n <= 0)
        return;
    // The list is sized by the count, filled, and cut to the rows really read. With 12 counted and
    // 10 read it ends at 10; a negative result counts as 0.
    m_refBeacons.resize(static_cast<size_t>(n));
    m_refBeacons.resize(
        static_cast<size_t>(std::max(0, store->queryBeaconsInBox(box, m_refBeacons.data(), n))));
}

// Returns the text that identifies the beacon under the pointer: the position text of a reference
// beacon, or the gate's own line from the list. Empty means none. Reference beacons are tested
// first and win over a gate at the same place; m_nHoverRef is 0 unless one was hit.
CString CRacingTraceCore::hitTestBeacon(int x, int y)
{
    m_nHoverRef = 0;
    for (const RefBeaconEntry_S& e : m_refBeacons)
    {
        int px = 0, py = 0;
        m_proj.geoToPixel(e.beacon.lon, e.beacon.lat, &px, &py);
        if (std::abs(px - x) <= 7 && std::abs(py - y) <= 7)
        {
            m_nHoverRef = e.id;
            return traceRefBeaconText(e.beacon.lat, e.beacon.lon);
        }
    }
    if (!m_pBeaconLines)
        return CString();
    for (const TraceGate_S& g : m_screenGates)
    {
        double d = 0;
        // A gate is hit at less than 8 pixels. The index is checked because m_screenGates can be
        // older than the list, for example just after a gate was deleted.
        if (traceGateDistance(x, y, g.x1, g.y1, g.x2, g.y2, &d) && d < 8 &&
            g.line < static_cast<int>(m_pBeaconLines->size()))
            return (*m_pBeaconLines)[static_cast<size_t>(g.line)];
    }
    return CString();
}

// Rewrites one gate in the list, found by its exact text, and keeps its type. The text is handed
// back changed, so a caller that passes m_strSelected keeps the same gate selected under its new
// line.
void CRacingTraceCore::replaceBeaconLine(CString& text, double lat1, double lon1, double lat2, double lon2,
                                         double heading)
{
    if (text.IsEmpty() || !m_pBeaconLines)
        return;
    GateLine_S g;
    parseGateLine(text, &g);
    const CString line = formatGateLine(g.type, lat1, lon1, lat2, lon2, heading);
    auto it = std::find(m_pBeaconLines->begin(), m_pBeaconLines->end(), text);
    if (it != m_pBeaconLines->end())
        *it = line;
    text = line;
    m_bViewDirty = true;
}

// Moves the selected beacon by one step, in memory only; mouseUp stores the result when the drag
// ends.
void CRacingTraceCore::moveSelected(double dLat, double dLon)
{
    if (traceBeaconKind(m_strSelected) == 6)
    {
        for (RefBeaconEntry_S& e : m_refBeacons)
        {
            if (e.id != m_nSelectedRef)
                continue;
            e.beacon.lat += dLat;
            e.beacon.lon += dLon;
            // The text is made from the position and has to be rebuilt with each step. The entry
            // itself is found by its id, which does not change.
            m_strSelected = traceRefBeaconText(e.beacon.lat, e.beacon.lon);
            m_bRefMoved = true;
            m_bDataDirty = true;
        }
        return;
    }
    if (raceType() == 6)
        return;
    GateLine_S g;
    // Five fields are the type and the two end points. With fewer there is no gate to move.
    if (parseGateLine(m_strSelected, &g) < 5)
        return;
    // Both ends get the same step and the heading is kept, so the gate is shifted without being
    // turned.
    replaceBeaconLine(m_strSelected, g.lat1 + dLat, g.lon1 + dLon, g.lat2 + dLat, g.lon2 + dLon, g.heading);
    m_bDataDirty = true;
}

// Turns the two clicked pixels into positions, takes the heading with the help of slot 0's points,
// and appends the gate to the list before saving.
void CRacingTraceCore::addDrawnGate()
{
    if (!m_pBeaconLines)
        return;
    double lat1, lon1, lat2, lon2;
    pixelGeo(m_ptGateStart[0], m_ptGateStart[1], &lat1, &lon1);
    pixelGeo(m_ptGateEnd[0], m_ptGateEnd[1], &lat2, &lon2);
    const double heading = traceDrawnGateHeading(lat1, lon1, lat2, lon2, m_slot[0].points, m_slot[0].count);
    m_pBeaconLines->push_back(formatGateLine(m_nNewBeaconType, lat1, lon1, lat2, lon2, heading));
    m_bViewDirty = true;
    saveBeacons(1);
}

// Stores the edited gates of the current session. The flag is 1 after a drag or a newly drawn gate
// and 0 after a delete, width or heading change; it goes to the save callback as true or false.
void CRacingTraceCore::saveBeacons(int flag)
{
    SessList_S* cur = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (!cur)
        return;
    if (traceBeaconKind(m_strSelected) == 6)
    {
        loadRefBeaconsInView();
        return;
    }
    // The session has no track yet, so the user must name one before there is a place for the
    // gates. The session is written with that name first and the gates afterwards.
    if (cur->mapId == 0 && cur->sName.IsEmpty())
    {
        CString name;
        if (!m_nameUserTrack || !m_nameUserTrack(&name, m_strUserTrackFolder))
            return; // the edits stay in the list, unsaved
        cur->mapId = 0;
        cur->sName = name;
        if (!m_pSessListDb->updateSession(cur))
        {
            // No track is made that the session does not name; the edits stay in the list, unsaved.
            cur->sName.Empty();
            guiServices().messageBox(
                sessionListWriteFailureText(kTrackNotWrittenText, m_pSessListDb->lastWriteErrno()),
                kGuiMessageError);
            return;
        }
    }
    // Cleared so that a value found after a failed save comes from that save. If the save fails
    // without setting one, ENOENT is reported.
    errno = 0;
    if (m_pBeaconLines && m_saveTrackBeacons && !m_saveTrackBeacons(cur, flag == 1, m_pBeaconLines))
    {
        // The gate file kept its old gates: say so, and let the re-analysis of this session alone
        // bring the list back to what the file holds; the track's other sessions stay as they are.
        const int err = errno ? errno : ENOENT;
        CString text;
        loadLangString(2453, text);
        CString message;
        message.Format(plat::runtimeFormat(text), writeFailureReason(err).GetString());
        guiServices().messageBox(message, kGuiMessageError);
        m_bViewDirty = true;
        broadcastBeaconsStored(cur->id, 0);
        return;
    }
    m_bViewDirty = true;
    // The 1 makes the request a batch, in contrast to the 0 sent when the save failed.
    broadcastBeaconsStored(cur->id, 1);
}

// A click on a beacon selects it and opens its menu; a click on empty map starts a new gate.
void CRacingTraceCore::beaconClick(int x, int y)
{
    // An empty hover text is taken over as well, so a click beside the beacons drops the earlier
    // selection.
    m_strSelected = m_strHover;
    if (!m_strSelected.IsEmpty())
    {
        m_nSelectedRef = m_nHoverRef;
        showBeaconMenu(x, y);
        return;
    }
    // Type 7 stands for "no new gate". For other types both ends start at the click, and mode 3
    // lets the far end follow the mouse until the next click.
    if (m_nNewBeaconType != 7)
    {
        m_ptGateStart[0] = m_ptGateEnd[0] = x;
        m_ptGateStart[1] = m_ptGateEnd[1] = y;
        m_nMode = 3;
    }
}

void CRacingTraceCore::showBeaconMenu(int x, int y)
{
    if (!m_pHost)
        return;
    const bool ref = traceBeaconKind(m_strSelected) == 6;
    // Delete is off for race type 6, and width and heading are off for reference beacons.
    // applyBeaconMenu tests the same conditions again, so the two places must be changed together.
    std::vector<TraceMenuItem_S> items{{MENU_DELETE_BEACON, 805, CString(), raceType() != 6},
                                       {MENU_ADJUST_WIDTH, 951, CString(), !ref},
                                       {MENU_ADJUST_HEADING, 999, CString(), !ref}};
    m_nMenuX = x;
    m_nMenuY = y;
    applyBeaconMenu(m_pHost->chooseMenu(items, x, y));
}

// Carries out the chosen entry. Delete acts at once; width and heading only show their buttons,
// which then take over the mouse until a click beside them.
void CRacingTraceCore::applyBeaconMenu(int item)
{
    const int x = m_nMenuX, y = m_nMenuY;
    const bool ref = traceBeaconKind(m_strSelected) == 6;
    switch (item)
    {
    case MENU_DELETE_BEACON:
        if (raceType() == 6)
            return;
        if (ref)
        {
            auto it = std::find_if(m_refBeacons.begin(), m_refBeacons.end(),
                                   [this](const RefBeaconEntry_S& e) { return e.id == m_nSelectedRef; });
            if (it != m_refBeacons.end())
            {
                // The store is told before the erase, because the iterator that supplies the id is
                // invalid afterwards.
                if (CRefBeaconDb* store = CRefBeaconDb::getInstance())
                    store->deleteBeacon(it->id);
                m_refBeacons.erase(it);
            }
        }
        else if (m_pBeaconLines)
        {
            auto it = std::find(m_pBeaconLines->begin(), m_pBeaconLines->end(), m_strSelected);
            if (it != m_pBeaconLines->end())
            {
                m_pBeaconLines->erase(it);
                m_strSelected = L"";
                saveBeacons(0);
            }
        }
        m_strSelected = L"";
        m_nSelectedRef = 0;
        m_bDataDirty = true;
        m_bViewDirty = true;
        invalidate(false);
        break;
    case MENU_ADJUST_WIDTH:
        if (ref)
            return;
        for (int b : {BTN_WIDER, BTN_NARROWER})
        {
            // The buttons appear to the right of the click: for a menu opened at x = 200 the wider
            // button is at 210 and the narrower at 232. The visible flag of BTN_NARROWER is also
            // what mouseMove and mouseUp read to know that this mode is on.
            m_buttons[b].exists = true;
            m_buttons[b].visible = true;
            m_buttons[b].x = x + (b == BTN_WIDER ? 10 : 32);
            m_buttons[b].y = y;
        }
        if (m_pHost)
            m_pHost->buttonsChanged();
        break;
    case MENU_ADJUST_HEADING:
        if (ref)
            return;
        m_buttons[BTN_FLIP].exists = true;
        m_buttons[BTN_FLIP].visible = true;
        m_buttons[BTN_FLIP].x = x + 10;
        m_buttons[BTN_FLIP].y = y;
        if (m_pHost)
            m_pHost->buttonsChanged();
        break;
    default:
        break; // dismissed: the beacon stays selected
    }
}

// Takes the gate to the next wider or narrower step. The list changes at once, but the file is
// written only when handleWidthRelease ends the mode, so several clicks cost one save.
void CRacingTraceCore::stepWidth(bool wider)
{
    GateLine_S g;
    if (parseGateLine(m_strSelected, &g) < 5)
        return;
    const int w = traceGateWidthM(g.lat1, g.lon1, g.lat2, g.lon2);
    const int next = wider ? traceWiderWidth(w) : traceNarrowerWidth(w);
    // The same width means that there is no further step in this direction, so nothing is
    // rewritten or repainted.
    if (next == w)
        return;
    GateLine_S n;
    if (parseGateLine(traceResizeGateLine(m_strSelected, next), &n) < 5)
        return;
    replaceBeaconLine(m_strSelected, n.lat1, n.lon1, n.lat2, n.lon2, n.heading);
    m_bDataDirty = true;
    invalidate(false);
}

// Like stepWidth, this changes the list only; handleFlipRelease saves it.
void CRacingTraceCore::flipSelected()
{
    GateLine_S n;
    if (parseGateLine(traceFlipGateLine(m_strSelected), &n) < 5)
        return;
    replaceBeaconLine(m_strSelected, n.lat1, n.lon1, n.lat2, n.lon2, n.heading);
    m_bDataDirty = true;
    invalidate(false);
}

void CRacingTraceCore::handleWidthRelease(int x, int y)
{
    if (m_buttons[BTN_NARROWER].contains(x, y))
        stepWidth(false);
    else if (m_buttons[BTN_WIDER].contains(x, y))
        stepWidth(true);
    else
    {
        m_buttons[BTN_WIDER].visible = false;
        m_buttons[BTN_NARROWER].visible = false;
        if (m_pHost)
            m_pHost->buttonsChanged();
        // Saving comes before the selection is cleared, because saveBeacons reads it. It also runs
        // when no width step was made.
        saveBeacons(0);
        m_strHover = L"";
        m_strSelected = L"";
        invalidate(false);
    }
}

// A click on the button turns the gate and keeps the mode open, so a second click turns it again.
// A click elsewhere hides the button, saves and drops the selection.
void CRacingTraceCore::handleFlipRelease(int x, int y)
{
    if (m_buttons[BTN_FLIP].contains(x, y))
    {
        flipSelected();
        return;
    }
    m_buttons[BTN_FLIP].visible = false;
    if (m_pHost)
        m_pHost->buttonsChanged();
    saveBeacons(0);
    m_strHover = L"";
    m_strSelected = L"";
    invalidate(false);
}

// ---- point menu --------------------------------------------------------------------------

void CRacingTraceCore::showPointMenu(int x, int y)
{
    if (!m_pHovered || !m_pHovered->point || !m_pHost)
        return;
    // The flag picks one of two menus whose ids mean different things, and applyPointMenu reads
    // the answer by the same flag. Id 1 is the first colour for a point without a label, but
    // "remove" for a point with one.
    m_bHasPoi = findPoiColor(m_pHovered->sessId, m_pHovered->point->id, nullptr);
    const bool marks = raceType() != 5;
    std::vector<TraceMenuItem_S> items;
    if (!m_bHasPoi)
    {
        items = {{1, 807, CString(), true}, {2, 808, CString(), true}, {3, 809, CString(), true}};
        if (marks)
        {
            items.push_back({0, 0, CString(), true});
            items.push_back({5, 0, L"Mark 1", true});
            items.push_back({6, 0, L"Mark 2", true});
        }
        items.push_back({0, 0, CString(), true});
        // Id 7 matches no branch in applyPointMenu for a point without a label, so choosing it
        // changes nothing.
        items.push_back({7, 810, CString(), true});
    }
    else
    {
        items = {{1, 811, CString(), true},
                 {0, 0, CString(), true},
                 {3, 807, CString(), true},
                 {4, 808, CString(), true},
                 {5, 809, CString(), true}};
        if (marks)
        {
            items.push_back({0, 0, CString(), true});
            items.push_back({7, 0, L"Mark 1", true});
            items.push_back({8, 0, L"Mark 2", true});
        }
    }
    applyPointMenu(m_pHost->chooseMenu(items, x, y));
}

// Translates the menu id into a colour, a mark or a removal. Zero and negative ids, which include
// the separators' 0, end here.
void CRacingTraceCore::applyPointMenu(int item)
{
    if (!m_pHovered || !m_pHovered->point || item <= 0)
        return;
    const int wpId = m_pHovered->point->id;
    const int sessId = m_pHovered->sessId;
    int colour = -1; // 0 red, 1 green, 2 white
    int mark = -1;
    bool remove = false;
    if (!m_bHasPoi)
    {
        // Without a label, id 2 gives colour 1 (green) and id 6 gives mark 1.
        if (item >= 1 && item <= 3)
            colour = item - 1;
        else if (item == 5 || item == 6)
            mark = item - 5;
    }
    else
    {
        // With a label, the ids are shifted: 5 gives colour 2 (white) and 8 gives mark 1.
        if (item == 1)
            remove = true;
        else if (item >= 3 && item <= 5)
            colour = item - 3;
        else if (item == 7 || item == 8)
            mark = item - 7;
    }
    if (mark >= 0)
    {
        // Marks belong to the shared lap comparison and are not written to the session's store, so
        // the damage check below is not needed for them.
        getLapCompareData()->setMarker(mark, wpId);
        invalidate(false);
        return;
    }
    if (colour < 0 && !remove)
        return;
    // A label is never written into a point store that cannot be read: it is said instead.
    const CString damaged = damagedStoresText({sessId}, false);
    if (!damaged.IsEmpty())
    {
        guiServices().messageBox(damaged, kGuiMessageError);
        return;
    }
    static const wchar_t* const kNames[3] = {L"red", L"green", L"white"};
    CSessDb store(sessId);
    if (remove)
        store.deletePoi(wpId);
    else if (m_bHasPoi)
        store.updatePoiName(wpId, kNames[colour]);
    else
        store.insertPoi(wpId, kNames[colour]);
    reloadPoisAfterLabel();
    getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_CHART_POINT_PICKED, nullptr);
}

// Reads the labels again from where this view gets them: through the shared model for compared
// laps, otherwise from the session. The markers are rebuilt last, because they are made from those
// labels.
void CRacingTraceCore::reloadPoisAfterLabel()
{
    if (isComparedLaps())
    {
        getLapCompareData()->loadPois();
        takeModelPois();
    }
    else
    {
        loadSessionPois();
    }
    buildPoiMarkers();
    invalidate(false);
}
