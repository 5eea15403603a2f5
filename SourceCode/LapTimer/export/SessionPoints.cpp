#include "SessionPoints.h"

#include "SessDb.h"
#include "SessionFileDamage.h"

#include <algorithm>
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
    CSessDb db(sessionId);
    const int count = db.countWayPoints();
    if (count <= 0)
        return points;
    points.assign(static_cast<size_t>(count), WayPoint_S{});
    // The table may shrink between the count and the read: only what was read is kept.
    const int read = db.queryAllWayPoints(points.data(), count);
    points.resize(static_cast<size_t>(read > 0 ? read : 0));
    return points;
}

int forEachSessionPointBlock(int sessionId, const std::function<void(const WayPoint_S*, int)>& take)
{
    constexpr int kBlock = 4096;
    CSessDb db(sessionId);
    const int count = db.countWayPoints();
    WayPoint_S first{};
    WayPoint_S last{};
    if (count <= 0 || !db.queryFirstWayPoint(&first) || !db.queryLastWayPoint(&last))
        return 0;
    // Ids are the table's key, so id ranges come in store order. Ids spread far apart (the
    // program numbers a session's points 1..N) are read whole rather than by empty ranges.
    const int64_t span = static_cast<int64_t>(last.id) - first.id + 1;
    if (span > 2 * static_cast<int64_t>(count) + kBlock)
    {
        const std::vector<WayPoint_S> all = loadSessionPoints(sessionId);
        if (!all.empty())
            take(all.data(), static_cast<int>(all.size()));
        return static_cast<int>(all.size());
    }
    std::vector<WayPoint_S> block(kBlock);
    int total = 0;
    for (int64_t from = first.id; from <= last.id; from += kBlock)
    {
        const int to = static_cast<int>(std::min<int64_t>(from + kBlock - 1, last.id));
        const int n = db.queryWayPointsBetween(static_cast<int>(from), to, block.data());
        if (n > 0)
        {
            take(block.data(), n);
            total += n;
        }
    }
    return total;
}

bool exportRefusesDamaged(const std::vector<CString>& sessionIds, bool analysis, ExportResult_S* refused)
{
    std::vector<int> ids;
    for (const CString& text : sessionIds)
        ids.push_back(exportSessionIdOf(text));
    const CString said = damagedStoresText(ids, analysis);
    if (said.IsEmpty())
        return false;
    *refused = ExportResult_S::failed(said);
    return true;
}
