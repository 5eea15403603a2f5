/*
 * Reads a session's stored bounding box and, when all four values are 0, takes one from the
 * session's points and stores it.
 */
#include "SessionBox.h"

#include "SessDb.h"


void SessionBox_S::toQueryBox(double box[4]) const
{
    box[0] = minLat;
    box[1] = minLon;
    box[2] = maxLat;
    box[3] = maxLon;
}

SessionBox_S readSessionBoundary(CSessDb& db)
{
    SessionBox_S box;
    db.getBoundary(&box.maxLat, &box.minLat, &box.maxLon, &box.minLon);
    return box;
}

SessionBox_S ensureSessionBoundary(CSessDb& db)
{
    SessionBox_S box = readSessionBoundary(db);
    if (box.maxLat != 0 || box.minLat != 0 || box.maxLon != 0 || box.minLon != 0)
        return box;
    box = {-999, 999, -999, 999};
    if (db.queryPointExtremes(&box.maxLat, &box.minLat, &box.maxLon, &box.minLon) <= 0)
        return box;
    // Stored so that the next call returns at the test above without querying the points again.
    db.setBoundary(box.maxLat, box.minLat, box.maxLon, box.minLon);
    return box;
}
