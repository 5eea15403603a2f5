#pragma once
// The way-point edits' map while a trace window shows a project line: the trace's own projection
// gives a moved point its pixel, and the trace's zoom decides which way points count as visible,
// so a point lands where it was dropped on the trace and the points hidden there go with the move.
// The window makes one when a line shows and lets it go with the line, so an edit made on the
// trace asks it only while the line shows.

#include "MapViewProj.h"
#include "UndoHost.h"

#include <functional>

class CTraceUndoHost : public UndoHost_V
{
public:
    explicit CTraceUndoHost(const CMapViewProj& proj) : m_proj(proj) {}
    CTraceUndoHost(const CTraceUndoHost&) = delete;
    CTraceUndoHost& operator=(const CTraceUndoHost&) = delete;

    // The web-map zoom (0..20) whose pixel covers the ground of the trace's: the trace's steps
    // shrink by the square root of two, the map's by two.
    int getMapZoom() override;
    zqIntPoint_C geoToPixel(double lon, double lat) override;
    void beginWait() override;
    void endWait() override;
    void lineChanged(hxlLine_C*) override {}

    // The wait cursor on (true) and off; the window sets it.
    std::function<void(bool busy)> m_wait;

private:
    const CMapViewProj& m_proj;
};
