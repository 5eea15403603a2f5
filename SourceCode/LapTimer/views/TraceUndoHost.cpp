/*
 * Serves way-point edits from the trace's projection and hands wait signals to the window's
 * callback, if set.
 */
#include "TraceUndoHost.h"

#include "zqIntPoint.h"

int CTraceUndoHost::getMapZoom()
{
    // Two trace steps make one map step: 31 gives 15.
    const int zoom = m_proj.m_nZoom / 2;
    return zoom < 0 ? 0 : (zoom > 20 ? 20 : zoom);
}

zqIntPoint_C CTraceUndoHost::geoToPixel(double lon, double lat)
{
    int x = 0;
    int y = 0;
    m_proj.geoToPixel(lon, lat, &x, &y);
    return zqIntPoint_C(x, y);
}

void CTraceUndoHost::beginWait()
{
    if (m_wait)
        m_wait(true);
}

void CTraceUndoHost::endWait()
{
    if (m_wait)
        m_wait(false);
}
