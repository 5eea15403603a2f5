#include "SessionPoints.h"

#include "SessDb.h"

#include <cstdint>

int exportSessionIdOf(const CString& text)
{
    int64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            break;
        v = v * 10 + (c - L'0');
        if (v > 0x7fffffff)
            return 0;
    }
    return static_cast<int>(v);
}

std::vector<WayPoint_S> loadSessionPoints(int sessionId)
{
    std::vector<WayPoint_S> points;
    CSessDb db(sessionId, CString());
    const int count = db.countWayPoints();
    if (count <= 0)
        return points;
    points.assign(static_cast<size_t>(count), WayPoint_S{});
    // The table may shrink between the count and the read: only what was read is kept.
    const int read = db.queryAllWayPoints(points.data(), count);
    points.resize(static_cast<size_t>(read > 0 ? read : 0));
    return points;
}
