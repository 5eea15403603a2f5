#pragma once
// The snapshot of one way point that an undo entry restores. A way point that undo re-creates
// gets a new record, often under a new id; the program-wide id map sends the id a snapshot kept
// to the record that carries the point now. A line is found by its own id: removing a line
// forgets its way points here, so an entry of a removed line finds no point and is dropped before
// a later line under the same id could be touched.

#include "zqGeoPoint.h"

#include <cstdint>

class hxlDb_C;
class hxlDoc_C;
class hxlWayPoint_C;

struct WayPointUndoData_S
{
    hxlDoc_C* doc = nullptr;
    zqGeoPoint_C before;
    zqGeoPoint_C after;
    int level = 0;
    bool hasGps = false;
    uint32_t timeHigh = 0;
    uint32_t timeLow = 0;
    double speed = 0;
    // -1: the snapshot of no way point.
    int64_t wayPointId = -1;
    uint32_t lineId = 0;

    // The point's position (as before), level, GPS values, id and line id; the point is
    // registered under its id. A null point leaves the id -1.
    void take(hxlWayPoint_C* point, hxlDoc_C* document);
    // The live way point of the snapshot's line that now carries the saved id; null when gone.
    hxlWayPoint_C* find() const;
    // A new way point of the line behind `afterPoint` (at the line's head when null) at the
    // position before, with the saved level and GPS values, registered under the saved id.
    hxlWayPoint_C* recreate(hxlWayPoint_C* afterPoint) const;
    hxlDb_C* getDb() const;
};

// A removed way point no longer stands for any saved id.
void hxlForgetUndoWayPoint(const hxlDb_C* db, uint32_t id);
// Every id of the database, or of every database for null.
void hxlClearUndoIds(const hxlDb_C* db);
