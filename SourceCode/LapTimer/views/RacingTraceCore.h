#pragma once
// Everything the map trace window computes and paints, without a window: up to ten lap slots
// (a session's points, a lap's points, or views of the comparison model), the track's gates
// from the owner's beacon lines, reference beacons, lane lines and point labels; the three
// cached preparation stages (per-point records, projected pixels, screen points with the drag
// offset); the view (zoom, pan, fit, the visible area shared with other traces); hover, chart
// cursor and replay; the mouse rules of beacon editing; and the painting onto a TraceCanvas_V.
// The window (views/ui/RacingTraceWnd) forwards mouse events and sizes and mirrors the
// buttons; what needs the toolkit (repaint, menus, deferred calls, pictures) comes through
// traceHost_V and traceImageLoader_V.

#include "LapCompareData.h"
#include "MapViewProj.h"
#include "RefBeaconDb.h"
#include "ReplayLapInfo.h"
#include "SessList.h"
#include "TraceCanvas.h"
#include "TraceGeometry.h"
#include "TrackBoundaryDb.h"
#include "WayPoint.h"

#include <functional>
#include <memory>
#include <vector>

class CSessListDb;

struct TraceMenuItem_S
{
    int id;       // 0: separator
    int stringId; // string-table number; 0 when text is set
    CString text;
    bool enabled;
};

class traceHost_V
{
public:
    virtual ~traceHost_V() = default;
    virtual void invalidate(bool erase) = 0;
    // Pops up the items at the client position; the chosen id, 0 when dismissed.
    virtual int chooseMenu(const std::vector<TraceMenuItem_S>& items, int x, int y) = 0;
    // Runs fn after the current event handler has returned.
    virtual void defer(std::function<void()> fn) = 0;
    // The buttons' existence, places, visibility or states changed.
    virtual void buttonsChanged() = 0;
};

struct TracePixel_S
{
    int64_t x;
    int64_t y;
    double bearing;
    int index;
};

struct TraceGate_S
{
    int x1, y1, x2, y2;
    int type;
    double lat1, lon1, lat2, lon2;
    int line;   // index of its beacon line
    int fields; // values the line holds (6 with a heading)
};

struct PoiMarker_S
{
    int x;
    int y;
    int kind;
    COLORREF colour;
};

struct TraceButton_S
{
    bool exists = false;
    bool visible = false;
    bool enabled = true;
    int x = 0, y = 0, w = 20, h = 20;
    bool contains(int px, int py) const
    {
        return exists && visible && px > x && px < x + w && py > y && py < y + h;
    }
};

struct TraceSlot_S
{
    std::vector<WayPoint_S> ownPoints;
    const WayPoint_S* points = nullptr;
    int count = 0;
    int sessId = 0;
    LapRecord_S lap{};
    double offsetLat = 0;
    double offsetLon = 0;
    std::vector<ComparePoi_S> ownPois;
    const ComparePoi_S* pois = nullptr;
    int poiCount = 0;
    COLORREF colour = 0xffffff;
    int penWidth = 1;
    std::vector<ChannelPoint_S> ownRecords;
    const ChannelPoint_S* records = nullptr;
    int recordCount = 0;
    std::vector<double> bearings; // from the point before, raw positions; view-independent
    std::vector<TracePixel_S> pixels;
    std::vector<CanvasPoint_S> screen;
    const uint8_t* brake = nullptr;
    int replayIndex = 0;
    std::vector<PoiMarker_S> markers;
    std::vector<uint8_t> markKind;
    std::vector<COLORREF> poiColour;
    double alignTime = 0;
};

class CRacingTraceCore
{
public:
    static constexpr int kSlots = 10;
    enum Button_E
    {
        BTN_ZOOM_IN = 0,
        BTN_ZOOM_OUT,
        BTN_WIDER,
        BTN_NARROWER,
        BTN_FLIP,
        BTN_COUNT
    };
    static constexpr int kButtonIds[BTN_COUNT] = {8884, 8885, 8888, 8887, 8886};
    enum Toggle_E
    {
        TOGGLE_MAP = 0,
        TOGGLE_FIXED,
        TOGGLE_BRAKE,
        TOGGLE_GLINE
    };
    // Menu items.
    enum
    {
        MENU_DELETE_BEACON = 1,
        MENU_ADJUST_WIDTH = 2,
        MENU_ADJUST_HEADING = 3,
    };

    explicit CRacingTraceCore(int64_t unit);
    ~CRacingTraceCore();
    CRacingTraceCore(const CRacingTraceCore&) = delete;
    CRacingTraceCore& operator=(const CRacingTraceCore&) = delete;

    void setHost(traceHost_V* host) { m_pHost = host; }
    void setImageLoader(traceImageLoader_V* loader) { m_pImageLoader = loader; }
    void setReplayInfo(CReplayLapInfo* info) { m_pReplayInfo = info; }
    // The sender id of the core's own broadcasts: its owner's subscription, which hands the
    // core the notices (onAppNotify) on the GUI thread.
    int notifyId() const { return m_nNotifyId; }
    void setNotifyId(int id) { m_nNotifyId = id; }

    // Data.
    void setSessions(const SessList_S* rows, int n);
    void setPoints(const WayPoint_S* points, int n);
    // Several owned slots from points already in memory (copied), with their session ids.
    void setOwnSlots(const WayPoint_S* const* points, const int* counts, const int* sessIds, int n);
    // The data changed in place (an owner that writes the slots' sources): the next paint
    // prepares everything again.
    void markDataChanged() { m_bDataDirty = true; }
    void reloadSessionPoints();
    void loadCompareLaps(bool needFit);
    void setLapColor(int slot, COLORREF colour);
    void setBeaconArray(std::vector<CString>* lines);
    void loadTrackBoundary();
    void setGateLabels(const std::vector<CString>* labels, const std::vector<CString>* values);
    void setDisplayOptions(int options, short flags);
    void setTrackMapId(int mapId);
    void setCutRange(int first, int last);
    void loadSessionPois();
    bool findPoiColor(int sessId, int wpId, COLORREF* colour) const;

    // The client size (the window's size handling).
    void setClientSize(int width, int height);
    // Runs the pending preparation stages.
    void prepare();
    void paint(TraceCanvas_V& canvas);

    // View.
    void zoomIn();
    void zoomOut();
    void setCenter(double lat, double lon);
    void fitBounds(double lat0, double lon0, double lat1, double lon1);
    void updateVisibleArea();
    void resetView();
    void setReplayState(int mode, double time);
    void setSplitTimes(int gateIndex, const double* times, int n);

    // A notification of the registry; 321 carries its lap and point as two int32.
    void onAppNotify(unsigned code, void* data);

    // Mouse: each returns whether the hand cursor shows (move) or nothing.
    void mouseDown(int x, int y);
    bool mouseMove(int x, int y);
    void mouseUp(int x, int y);
    void doubleClick(int x, int y);
    // A zoom button control was clicked (the click reaches the control, not the window).
    void buttonClicked(int button);

    // Beacon editing.
    void loadRefBeaconsInView();
    CString hitTestBeacon(int x, int y);
    void replaceBeaconLine(CString& text, double lat1, double lon1, double lat2, double lon2, double heading);
    void addDrawnGate();
    void saveBeacons(int flag);
    bool hitTestPoint(int x, int y);

    // Read-outs.
    int slotCount() const { return m_nSlotCount; }
    const TraceSlot_S& slot(int i) const { return m_slot[i]; }
    const std::vector<TraceGate_S>& gates() const { return m_gates; }
    const std::vector<TraceGate_S>& screenGates() const { return m_screenGates; }
    const std::vector<RefBeaconEntry_S>& refBeacons() const { return m_refBeacons; }
    const std::vector<BoundaryPoint_S>& boundary(int line) const { return m_boundary[line]; }
    const TraceButton_S& button(int b) const { return m_buttons[b]; }
    const int* toggleRect(int t) const { return m_rcToggle[t]; }
    bool dataDirty() const { return m_bDataDirty; }
    bool viewDirty() const { return m_bViewDirty; }
    bool screenDirty() const { return m_bScreenDirty; }
    bool needFit() const { return m_bNeedFit; }
    int clientWidth() const { return m_nClientW; }
    int clientHeight() const { return m_nClientH; }
    const int* frameRect() const { return m_rcFrame; }
    const ChannelPoint_S* hovered() const { return m_pHovered; }

    // Fields the owners set directly.
    CMapViewProj m_proj;
    double m_dRotationDeg = 0;
    int64_t m_nUnit;
    bool m_bDistanceBased = false;
    bool m_bStartFinishLegend = false;
    bool m_bShowHz = false;
    bool m_bShowHint = false;
    bool m_bFollowChartCursor = false;
    bool m_bFrameMode = false;
    CString m_strTitle;
    CString m_strHint;
    CString m_strOffsetNote;
    CString m_strStartLabel = L"= Session Start";
    CString m_strFinishLabel = L"= Session Finish";
    int m_nFontSize = 100;
    bool m_bEditBeacons = false;
    int m_nNewBeaconType = 3;
    bool m_bOffsetDrag = false;
    int m_nMode = 0;
    int m_nCurrentLap = 0;
    bool m_bImagePlaced = false;
    bool m_bImageLoaded = false;
    bool m_bShowTrackMap = true;
    bool m_bShowBrakeLine = false;
    bool m_bShowGLine = false;
    bool m_bMovingMap = false;
    bool m_bShowRefBeacons = false;
    bool m_bZoomButtons = false;
    int m_nOptions = 0;
    // Saves the owner's beacon lines into the track's gate file (reorder: driving order first,
    // written back into the lines); false, with errno set when a write failed, when the file
    // was not replaced. The default writes through the track gate files of the data folder;
    // owners that keep the lines elsewhere replace it.
    std::function<bool(const SessList_S* session, bool reorder, std::vector<CString>* lines)>
        m_saveTrackBeacons;
    // Names a new user track (and creates it with its empty gate file) when gates are saved on a
    // session without one; handed by whoever shows the trace. False when the user cancels; empty
    // counts as a cancel. `dataFolder` holds the track stores the name goes to; empty: the
    // program's data folder.
    std::function<bool(CString* name, const CString& dataFolder)> m_nameUserTrack;
    // The data folder of the frame that shows this trace, whose track stores a new user track is
    // named in; empty: the program's.
    CString m_strUserTrackFolder;
    // The data folder the track pictures are read from; empty: the program's.
    CString m_strDataFolder;

    // Mouse and editing state (read by tests).
    CString m_strHover;
    CString m_strSelected;
    int m_nCursorLap = -1;
    int m_nCursorPoint = -1;
    int m_nReplayMode = 0;
    double m_dReplayTime = 0;
    double m_gate[4] = {};
    int m_ptDrag[2] = {};
    int m_ptGateStart[2] = {};
    int m_ptGateEnd[2] = {};
    bool m_bPressed = false;
    bool m_bMoved = false;

private:
    void invalidate(bool erase);
    void freeLapPoints();
    void prepareLapPoints();
    void projectLapPoints();
    void offsetLapPoints();
    void buildPoiMarkers();
    void placeZoomButtons();
    void updateZoomButtonStates(bool fromZoomIn);
    bool sessionTrack(struct LocalTrack_S* track) const;
    bool isComparedLaps() const { return !m_bOwnPoints && m_nSlotCount > 0; }
    int raceType() const;
    void takeModelPois();
    void reloadPoisAfterLabel();
    void toggle(int t);
    int hitToggle(int x, int y) const;
    bool hitAnyZoomButton(int x, int y, int* which) const;
    void readDistanceBased();
    void pixelGeo(int x, int y, double* lat, double* lon) const;
    void showBeaconMenu(int x, int y);
    void showPointMenu(int x, int y);
    void handleWidthRelease(int x, int y);
    void handleFlipRelease(int x, int y);
    void stepWidth(bool wider);
    void flipSelected();
    void endOffsetDrag(int x, int y);
    void beaconClick(int x, int y);
    void applyBeaconMenu(int item);
    void applyPointMenu(int item);
    void moveSelected(double dLat, double dLon);
    int findRefBeacon(const CString& text) const;
    void broadcastCursor();
    void broadcastBeaconsStored(int sessId, uint8_t beacons);
    void drawBackground(TraceCanvas_V& c);
    void drawTrackImage(TraceCanvas_V& c, int mapId);
    void drawToggles(TraceCanvas_V& c);
    int drawToggle(TraceCanvas_V& c, int t, int left, int top, const CString& text);
    void drawHintAndOffset(TraceCanvas_V& c);
    void drawLaps(TraceCanvas_V& c);
    void drawBeacons(TraceCanvas_V& c);
    void drawNewGate(TraceCanvas_V& c);
    void drawHighlightedGate(TraceCanvas_V& c);
    void drawReplay(TraceCanvas_V& c);
    void drawChartCursor(TraceCanvas_V& c);
    void drawHoverInfo(TraceCanvas_V& c);
    void drawFrame(TraceCanvas_V& c);
    void drawArrow(TraceCanvas_V& c, double lat1, double lon1, double lat2, double lon2, int x1, int y1,
                   int x2, int y2, double angle, bool useAngle, int size, const CanvasPen_S& pen,
                   bool filled);
    std::vector<TraceLapView_S> lapViews() const;
    void sampleSlot(CursorSample_S& out, int slot, int fromSlot, int fromPoint) const;
    void drawSampleTexts(TraceCanvas_V& c, const CursorSample_S* samples, const bool* have, int n);

    traceHost_V* m_pHost = nullptr;
    traceImageLoader_V* m_pImageLoader = nullptr;
    CReplayLapInfo* m_pReplayInfo = nullptr;
    CSessListDb* m_pSessListDb;
    const SessList_S* m_pSession = nullptr;
    int m_nNotifyId = 0;

    TraceSlot_S m_slot[kSlots];
    int m_nSlotCount = 0;
    bool m_bOwnPoints = false;

    std::vector<CString>* m_pBeaconLines = nullptr;
    std::vector<TraceGate_S> m_gates;
    std::vector<TraceGate_S> m_screenGates;
    std::vector<RefBeaconEntry_S> m_refBeacons;
    std::vector<BoundaryPoint_S> m_boundary[2];
    std::vector<CString> m_labels;
    std::vector<CString> m_values;

    int m_nClientW = 0;
    int m_nClientH = 0;
    bool m_bDataDirty = false;
    bool m_bViewDirty = false;
    bool m_bScreenDirty = false;
    bool m_bNeedFit = false;
    int m_rcImage[4] = {};
    std::shared_ptr<TraceImage_V> m_image;
    int m_nTrackMapId = 0;
    int m_rcToggle[4][4] = {};
    TraceButton_S m_buttons[BTN_COUNT];
    int m_nCutFirst = 0;
    int m_nCutLast = 0;

    const ChannelPoint_S* m_pHovered = nullptr;
    int m_ptPress[2] = {};
    int m_ptLast[2] = {};
    int m_rcFrame[4] = {};
    int m_rcFrameStart[4] = {};
    bool m_bFrameDrag = false;
    double m_geoPress[2] = {};
    bool m_bHasPoi = false;
    int m_nHoverRef = 0;    // store id of the reference beacon under the pointer
    int m_nSelectedRef = 0; // store id of the selected reference beacon
    bool m_bRefMoved = false;
    int m_nMenuX = 0;
    int m_nMenuY = 0;
    // The session's local track, looked up once per session, track name and re-analysis
    // rather than twice at every paint.
    struct TrackLookup_S
    {
        bool valid = false;
        int sessId = 0;
        int mapId = 0;
        CString sName;
        bool found = false;
        std::shared_ptr<struct LocalTrack_S> track;
    };
    mutable TrackLookup_S m_trackLookup;
};
