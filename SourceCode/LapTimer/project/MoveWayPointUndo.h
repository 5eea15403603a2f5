#pragma once
// The undo entry of a way-point move. The move also removes the way points hidden at the map's
// current zoom between the moved point and its visible neighbours; undo puts the point back and
// re-creates them in line order, redo moves it again and removes them again.

#include "UndoHost.h"
#include "UndoObj.h"
#include "WayPointUndoData.h"

#include <vector>

class hxlDoc_C;
class hxlWayPoint_C;
class zqGeoPoint_C;

class MoveWayPointUndo_C : public UndoObj_V
{
public:
    bool undo() override;
    bool redo() override;
    bool refersTo(const hxlDb_C* db) const override;

    WayPointUndoData_S m_moved;
    // The way point before the moved one visible at the zoom of the move; may be of no point.
    WayPointUndoData_S m_anchor;
    std::vector<WayPointUndoData_S> m_hiddenBefore;
    std::vector<WayPointUndoData_S> m_hiddenAfter;
};

// Moves the way point to the position and its map pixel to the position's pixel on the map the
// move is made on (none: noUndoHost()), removes the way points hidden at that map's zoom between
// it and its visible neighbours, records the undo entry (which asks that map again while it lives),
// carries the move to points of interest that via points tie to it, and has the line's
// statistics recomputed. False without a way point, its line or an open document.
bool moveWayPointWithUndo(hxlWayPoint_C* point, const zqGeoPoint_C& position, hxlDoc_C* doc,
                          const std::shared_ptr<UndoHost_V>& map = noUndoHost());
