#pragma once
// The replay read-outs of the compared laps as the map trace last drew them; the G-force plot
// shows their g values. One object owned by the chart panel and handed to both windows.

#include "TraceGeometry.h"

class CReplayLapInfo
{
public:
    static constexpr int kLaps = 3;

    void clear()
    {
        for (CursorSample_S& s : lap)
            s = CursorSample_S{};
    }

    CursorSample_S lap[kLaps];
};
