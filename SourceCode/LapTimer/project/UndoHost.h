#pragma once
// What an undoable edit needs from outside the object model: the web map's projection (its
// current zoom is the detail level that decides which way points are visible), the wait cursor
// and the sport layer's statistics of the track a line holds. Whoever makes an edit hands the
// host of the map it was made on; the edit's undo entry keeps it while the host lives. Without
// one (noUndoHost) the zoom shows every point, pixel positions are unset and nothing else happens.

#include "zqIntPoint.h"

#include <memory>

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

// The host of an edit made on no map: it keeps no state, so one serves every caller.
const std::shared_ptr<UndoHost_V>& noUndoHost();
