#pragma once
// The box a session's tracks are looked for in: the boundary kept in the session's point store
// (sess_<id>.db), all four values 0 when none is kept.

class CSessDb;

struct SessionBox_S
{
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;

    // The order the near-box queries take: minimum latitude, minimum longitude, maximum
    // latitude, maximum longitude.
    void toQueryBox(double box[4]) const;
};

// The stored boundary as it is.
SessionBox_S readSessionBoundary(CSessDb& db);
// The stored boundary; when there is none (all four 0), the box of the session's points, which
// is then stored. A session without points gets the empty box (maxima -999, minima 999), which
// no track overlaps and which is not stored.
SessionBox_S ensureSessionBoundary(CSessDb& db);
