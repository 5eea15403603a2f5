#pragma once
// The inner and outer lane lines of user tracks, in table TrackBoundary of local_env.db: one row
// per point, lines 1 and 2 per track name, points in the order they were inserted. Every
// operation opens its own connection, so the threads sharing the store never share one.

#include "LapRecords.h"
#include "Platform/mfc/CString.h"
#include "LocalEnvStore.h"

#include <mutex>
#include <vector>

struct BoundaryPoint_S
{
    double lat = 0;
    double lon = 0;
};

class CTrackBoundaryDb : public CLocalEnvStore
{
public:
    static CTrackBoundaryDb* getInstance();

    // All points of the line in one transaction: either all are stored or none.
    bool insertBoundaryPoints(const CString& trackName, int lapId, const BoundaryPoint_S* points, int count);
    // The same from stored way points (any record with lat and lon).
    template <class WayPoint>
    bool insertBoundaryWayPoints(const CString& trackName, int lapId, const WayPoint* points, int count)
    {
        if (!points || count < 1)
            return false;
        std::vector<BoundaryPoint_S> line(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            line[static_cast<size_t>(i)] = {points[i].lat, points[i].lon};
        return insertBoundaryPoints(trackName, lapId, line.data(), count);
    }
    // Lines 1 and 2 from the way points of two laps of a session (ids start_wp to finish_wp);
    // ids without a point are skipped.
    bool setLanesFromLaps(int sessionId, const CString& trackName, const LapRecord_S* lap1,
                          const LapRecord_S* lap2);
    bool deleteBoundaryOfTrack(const CString& trackName);

    int countLanePoints(const CString& trackName, int lapId);
    int countLane1Points(const CString& trackName) { return countLanePoints(trackName, 1); }
    int countLane2Points(const CString& trackName) { return countLanePoints(trackName, 2); }
    // Writes at most count points and returns how many.
    int queryLanePoints(const CString& trackName, int lapId, BoundaryPoint_S* out, int count);
    int queryLane1Points(const CString& trackName, BoundaryPoint_S* out, int count)
    {
        return queryLanePoints(trackName, 1, out, count);
    }
    int queryLane2Points(const CString& trackName, BoundaryPoint_S* out, int count)
    {
        return queryLanePoints(trackName, 2, out, count);
    }

private:
    CTrackBoundaryDb();
};
