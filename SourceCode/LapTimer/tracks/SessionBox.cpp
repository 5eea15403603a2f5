#include "SessionBox.h"

#include "SessDb.h"

#include <algorithm>
#include <vector>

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
    const int count = db.countWayPoints();
    if (count <= 0)
        return box;
    std::vector<WayPoint_S> points(static_cast<size_t>(count));
    const int read = db.queryAllWayPoints(points.data(), count);
    if (read <= 0)
        return box;
    for (int i = 0; i < read; ++i)
    {
        box.maxLat = std::max(box.maxLat, points[i].lat);
        box.minLat = std::min(box.minLat, points[i].lat);
        box.maxLon = std::max(box.maxLon, points[i].lon);
        box.minLon = std::min(box.minLon, points[i].lon);
    }
    db.setBoundary(box.maxLat, box.minLat, box.maxLon, box.minLon);
    return box;
}
