#pragma once
// Everything the curve chart computes, without a window: up to three laps as stacked rows of
// channels against one x axis (ms since the lap's first point, or metres), the row values and
// y scales, the mapping of points to plot pixels, the visible part after zoom and scroll, the
// marks (gate crossings and labelled points), the hover search and the painting onto a
// ChartCanvas_V. The window (views/ui/RacingChartWnd) feeds it mouse positions and sizes and
// shows what it paints.
//
// Recomputations run lazily in the chain data -> size -> view at the next prepare(), so a
// repaint without a change only draws.

#include "Beacon.h"
#include "ChartCanvas.h"
#include "ChartChannels.h"
#include "LapCompareData.h"

#include <cstdint>
#include <functional>
#include <vector>

class CLapCompareData;

// One compared lap as the chart reads it; the arrays belong to the caller (the comparison model).
struct ChartLap_S
{
    const ChannelPoint_S* points = nullptr;
    int count = 0;
    int sessId = 0;
    LapRecord_S lap{};
    const ComparePoi_S* pois = nullptr;
    int poiCount = 0;
    int markA = -1; // point indexes of Mark 1 and Mark 2; -1 unset
    int markB = -1;
};

// A point's gate crossing: its index in the lap and the gate's colour.
struct ChartCrossing_S
{
    int index;
    COLORREF colour;
};

struct ChartMark_S
{
    int x;
    int y;
    int kind; // 1 gate crossing, 2 labelled point, 3 both
    COLORREF poiColour;
    COLORREF gateColour;
};

struct ChartPixel_S
{
    int64_t x; // from the start of the axis
    int64_t y; // from the row's bottom
    int index;
};

struct ChartRect_S
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

class CRacingChartCore
{
public:
    static constexpr int kMaxRows = 4;
    static constexpr int kMaxLaps = 3;
    // Scroll codes of a horizontal scroll bar.
    enum Scroll_E
    {
        SCROLL_LINE_LEFT = 0,
        SCROLL_LINE_RIGHT = 1,
        SCROLL_PAGE_LEFT = 2,
        SCROLL_PAGE_RIGHT = 3,
        SCROLL_THUMB_POSITION = 4,
        SCROLL_THUMB_TRACK = 5,
        SCROLL_LEFT = 6,
        SCROLL_RIGHT = 7,
    };

    explicit CRacingChartCore(int64_t unit);

    // Laps and their crossings; resets the x axis and marks the data changed.
    void setLaps(const ChartLap_S* laps, int count, int refLap, bool drag);
    // Takes the laps of the comparison model (crossings from its sessions' analysis files).
    void loadFromModel(const CLapCompareData* model);
    // Labels and marks again from the model, after the labels changed.
    void reloadPois(const CLapCompareData* model);
    void setCrossings(int lap, std::vector<ChartCrossing_S> crossings);
    // Gates the panel placed for an analysis mode, with each lap's split records through them
    // (splitLists: one list per lap, kept by reference); they take the place of the session's
    // own gates in the marks. Anything missing or no gates clears them.
    void setAnalysisGates(const Beacon_S* gates, int count, const int* pointIdx,
                          const std::vector<SplitRecord_S>* splitLists);
    bool hasAnalysisGates() const { return m_bHasGates; }
    int analysisGateCount() const { return static_cast<int>(m_gates.size()); }
    // The distance a drag run ends at (" 1320 ft "), shown in the read-outs at a run's last
    // point; empty outside drag races.
    void setDragLabel(const CString& label) { m_dragLabel = label; }
    const CString& dragLabel() const { return m_dragLabel; }
    // Channel ids top row first; an empty list or one of only zeros gives one speed row.
    void setChannels(const std::vector<int>& ids);
    static std::vector<int> channelIds(const std::vector<CString>& texts);
    void setTimeBased(bool timeBased);
    void setUnit(int64_t unit);
    void setRefLines(bool on) { m_bRefLines = on; }
    void setRowCfg(int row, const ChartRowCfg_S& cfg);
    void clearRowCfg();
    void setLapColour(int lap, COLORREF colour);
    void setPenWidth(int lap, int width);
    // The window's client size; the plot follows.
    void setClientSize(int width, int height);
    void resetRange();
    // Runs the pending recomputations.
    void prepare();
    void paint(ChartCanvas_V& canvas);

    // Channel values and searches.
    int channelValue(int index, int lap, int channel) const;
    double speedAt(bool timeBased, int lap, double x) const;
    double timeAtDistance(int lap, double d) const;
    void updateLabels();
    // Another lap's row value at an x position (stored units); 0 when not found.
    int64_t valueAt(int lap, int row, int64_t x) const;

    // Zoom and scroll; each returns whether the view changed.
    bool zoomIn();
    bool zoomOut();
    bool scrollBy(int code, int pos);
    // Scroll bar 0..999: page and position.
    int scrollPage() const;
    int scrollPosition() const;
    bool zoomInEnabled() const { return m_bZoomIn; }
    bool zoomOutEnabled() const { return m_bZoomOut; }

    // Replay: state (0 stopped, 1 playing, 2 paused, 3..6 moved) and seconds from each lap's gate.
    void setReplay(int state, double seconds);
    void setGateTimes(const double* times, int count);
    int replayState() const { return m_nReplayState; }
    double replayPos() const { return m_dReplayPos; }
    int replayIndex(int lap) const { return lap >= 0 && lap < kMaxLaps ? m_nReplayIndex[lap] : 0; }
    const ChartRect_S& replayBox() const { return m_rcReplayBox; }
    // Called with (seconds, 0) for each standing-start point the replay skips on a distance axis.
    std::function<void(double, int)> onReplaySkip;
    // Keeping the replay in view at paint (both run before the recomputations): followReplay
    // brings a replay that was drawn outside the plot back once it moves, autoScrollReplay keeps
    // a playing replay in the middle of a zoomed view. Each returns whether the view moved.
    bool followReplay();
    bool autoScrollReplay();
    bool followPending() const { return m_bFollowReplay; }
    // Dragging the replay read-out box along the axis.
    bool hitReplayBox(int x, int y) const;
    bool beginReplayDrag(int x, int y);
    // The mouse moved from prevX to x while dragging: the new replay position in seconds, when
    // it stays inside the view.
    bool dragReplay(int x, int prevX, double* seconds);
    void endReplayDrag() { m_bDraggingReplay = false; }
    bool draggingReplay() const { return m_bDraggingReplay; }

    // Hover: searches at a mouse position; returns whether the hover changed.
    bool findHover(int x, int y);
    // A cursor from another view; false when the point is out of range or outside the view.
    bool hoverFromOther(int lap, int point);
    void clearHover();
    int hoverLap() const { return m_nHoverLap; }
    int hoverPoint() const { return m_nHoverPoint; } // index among the lap's points

    // Read-outs for the window and tests.
    int rows() const { return m_nRows; }
    int channel(int row) const { return m_nChannel[row]; }
    const ChartRowCfg_S& rowCfg(int row) const { return m_rowCfg[row]; }
    const ChartScale_S& rowScale(int row) const { return m_scale[row]; }
    const std::vector<CString>& rowLabels(int row) const { return m_labels[row]; }
    int64_t rowMin(int row) const { return m_nRowMin[row]; }
    int64_t rowMax(int row) const { return m_nRowMax[row]; }
    int64_t rowValue(int row, int lap, int index) const;
    bool timeBased() const { return m_bTimeBased; }
    bool refLines() const { return m_bRefLines; }
    int64_t unit() const { return m_nUnit; }
    int64_t totalRange() const { return m_nTotalRange; }
    int64_t viewStart() const { return m_nViewStart; }
    int64_t viewLength() const { return m_nViewLength; }
    int64_t tickStep() const { return m_nTickStep; }
    void setView(int64_t start, int64_t length);
    const ChartRect_S& plot() const { return m_rcPlot; }
    int clientWidth() const { return m_nClientW; }
    int clientHeight() const { return m_nClientH; }
    int rowHeight() const;
    int rowBottom(int row) const;
    int lapCount() const { return m_nLaps; }
    int refLap() const { return m_nRefLap; }
    bool isDrag() const { return m_bDrag; }
    const ChartLap_S& lap(int i) const { return m_laps[i]; }
    COLORREF lapColour(int lap) const { return m_lapColour[lap]; }
    const std::vector<CanvasPoint_S>& screen(int row, int lap) const { return m_screen[row][lap]; }
    int firstVisible(int row, int lap) const { return m_nFirstVisible[row][lap]; }
    const std::vector<ChartMark_S>& marks(int row, int lap) const { return m_marks[row][lap]; }
    int startPixel() const;

private:
    int64_t positionOf(int lap, int index) const;
    // The search by sevenths over a lap's positions: index of the first point at or beyond x
    // and whether x lies exactly on it; -1 when there is none or x lies before the first point.
    int searchAt(int lap, bool byTime, double x, bool* exact) const;
    void computeValues();
    void computePixels();
    void computeVisible();
    void updateMarks();
    void drawValueBoxes(ChartCanvas_V& c, int row, int cursorX, int lapOfValue, int index,
                        const CString& dragLabel);
    void drawHoverCursor(ChartCanvas_V& c);
    void drawReplayCursor(ChartCanvas_V& c);
    int moveReplayIndex(int lap, int64_t timeMs) const;
    CString xReadout(int lap, int index) const;
    // The drag label at a lap's last point, empty elsewhere.
    CString dragLabelAt(int lap, int index) const;
    int longestLap() const;
    // Position along the axis for scrolling: time, or the distance rounded.
    int64_t replayPosOf(int lap, int index) const;
    void gateCrossings(int lap, std::vector<ChartCrossing_S>& out) const;

    int64_t m_nUnit;
    int m_nRows = 1;
    int m_nChannel[kMaxRows] = {CHANNEL_SPEED, 0, 0, 0};
    ChartRowCfg_S m_rowCfg[kMaxRows];
    ChartScale_S m_scale[kMaxRows];
    std::vector<CString> m_labels[kMaxRows];
    int64_t m_nRowMin[kMaxRows] = {};
    int64_t m_nRowMax[kMaxRows] = {};
    ChartLap_S m_laps[kMaxLaps];
    std::vector<ChartCrossing_S> m_crossings[kMaxLaps];
    int m_nLaps = 0;
    int m_nRefLap = 0;
    bool m_bDrag = false;
    COLORREF m_lapColour[kMaxLaps];
    int m_nPenWidth[kMaxLaps] = {1, 1, 1};
    bool m_bTimeBased = true;
    bool m_bRefLines = true;
    int64_t m_nTotalRange = 0;
    int64_t m_nViewStart = 0;
    int64_t m_nViewLength = 1;
    int64_t m_nTickStep = 0;
    bool m_bDataChanged = false;
    bool m_bSizeChanged = false;
    bool m_bViewChanged = false;
    bool m_bZoomIn = true;
    bool m_bZoomOut = false;
    int m_nScrollPos = 0;
    int m_nClientW = 0;
    int m_nClientH = 0;
    ChartRect_S m_rcPlot;
    const CLapCompareData* m_pModel = nullptr;
    int m_nReplayState = 0;
    double m_dReplayPos = 0;
    double m_dGateTime[kMaxLaps] = {};
    int m_nReplayIndex[kMaxLaps] = {};
    ChartRect_S m_rcReplayBox;
    bool m_bDraggingReplay = false;
    bool m_bFollowReplay = false;
    CString m_dragLabel;
    bool m_bHasGates = false;
    std::vector<Beacon_S> m_gates;
    std::vector<int> m_gatePointIdx;
    const std::vector<SplitRecord_S>* m_pGateSplits = nullptr;
    int m_nHoverLap = -1;
    int m_nHoverPoint = -1;
    std::vector<int64_t> m_rowValue[kMaxRows][kMaxLaps];
    std::vector<ChartPixel_S> m_pixels[kMaxRows][kMaxLaps];
    std::vector<CanvasPoint_S> m_screen[kMaxRows][kMaxLaps];
    int m_nFirstVisible[kMaxRows][kMaxLaps] = {};
    std::vector<uint8_t> m_markKind[kMaxLaps];
    std::vector<COLORREF> m_poiColour[kMaxLaps];
    std::vector<COLORREF> m_gateColour[kMaxLaps];
    std::vector<ChartMark_S> m_marks[kMaxRows][kMaxLaps];
};

// Colours of the gate types 0 start/finish, 1 start, 2 finish, 3 split.
extern const COLORREF g_beaconTypeColors[4];
