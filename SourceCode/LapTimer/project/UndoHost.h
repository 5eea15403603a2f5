#pragma once
// What an undoable edit needs from outside the object model: the web map's projection (its
// current zoom is the detail level that decides which way points are visible), the wait cursor
// and the sport layer's statistics of the track a line holds. The program installs its own at
// start-up; tests install a scripted one. Without one the zoom shows every point, pixel
// positions are unset and nothing else happens.

#include "zqIntPoint.h"

class hxlLine_C;

class UndoHost_V
{
public:
    virtual ~UndoHost_V() = default;
    // 0..20; above 17 every way point is visible.
    virtual int getMapZoom() = 0;
    virtual zqIntPoint_C geoToPixel(double lon, double lat) = 0;
    virtual void beginWait() = 0;
    virtual void endWait() = 0;
    // The line's points changed: the statistics of its track are due again.
    virtual void lineChanged(hxlLine_C* line) = 0;
};

// Null puts the default back. The host is not owned.
void setUndoHost(UndoHost_V* host);
UndoHost_V& getUndoHost();
