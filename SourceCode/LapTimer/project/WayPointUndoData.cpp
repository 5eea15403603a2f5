/*
 * Lets an undo entry reach a way point again after its record was deleted and made anew. take
 * copies the point's values and registers its id, find resolves the saved id to the live record,
 * and recreate inserts a new record and points the saved id at it. The snapshots share two static
 * maps, one for each direction, which must change together.
 */
#include "WayPointUndoData.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlWayPoint.h"

#include "zqIntPoint.h"

#include <map>
#include <utility>

namespace
{
using Key_T = std::pair<const hxlDb_C*, uint32_t>;

// Saved id -> id of the record that carries the point now, and back.
struct IdMaps_S
{
    std::map<Key_T, uint32_t> current;
    std::multimap<Key_T, uint32_t> saved;

    // The old reverse pair goes first, or forgetting the old record later would also drop the new
    // target. If saved id 7 moves from record 7 to record 12, current holds 7 -> 12 and saved
    // holds 12 -> 7.
    void set(const hxlDb_C* db, uint32_t savedId, uint32_t currentId)
    {
        auto it = current.find({db, savedId});
        if (it != current.end())
            eraseBack(db, it->second, savedId);
        current[{db, savedId}] = currentId;
        saved.emplace(Key_T{db, currentId}, savedId);
    }
    // Several saved ids can lead to one record: a point saved as 7, recreated as 12 and then taken
    // again is known by both 7 and 12. So only the matching pair is erased.
    void eraseBack(const hxlDb_C* db, uint32_t currentId, uint32_t savedId)
    {
        auto range = saved.equal_range({db, currentId});
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == savedId)
            {
                saved.erase(it);
                return;
            }
    }
};

IdMaps_S& idMaps()
{
    static IdMaps_S s_maps;
    return s_maps;
}
} // namespace

void hxlForgetUndoWayPoint(const hxlDb_C* db, uint32_t id)
{
    IdMaps_S& maps = idMaps();
    auto range = maps.saved.equal_range({db, id});
    for (auto it = range.first; it != range.second; ++it)
        maps.current.erase({db, it->second});
    maps.saved.erase(range.first, range.second);
}

void hxlClearUndoIds(const hxlDb_C* db)
{
    IdMaps_S& maps = idMaps();
    if (!db)
    {
        maps.current.clear();
        maps.saved.clear();
        return;
    }
    std::erase_if(maps.current, [db](const auto& e) { return e.first.first == db; });
    std::erase_if(maps.saved, [db](const auto& e) { return e.first.first == db; });
}

hxlDb_C* WayPointUndoData_S::getDb() const
{
    return doc && doc->isOpen() ? doc->getDb() : nullptr;
}

void WayPointUndoData_S::take(hxlWayPoint_C* point, hxlDoc_C* document)
{
    doc = document;
    if (!point || point->isDeleted())
    {
        wayPointId = -1;
        return;
    }
    before = point->getPosition();
    level = point->getLevel();
    hasGps = point->getGpsLog(&timeHigh, &timeLow, &speed);
    wayPointId = point->getId();
    lineId = point->m_nParentId;
    // The id first stands for itself; recreate redirects it later.
    if (hxlDb_C* db = getDb())
        idMaps().set(db, point->getId(), point->getId());
}

hxlWayPoint_C* WayPointUndoData_S::find() const
{
    hxlDb_C* db = getDb();
    if (!db || wayPointId < 0)
        return nullptr;
    auto it = idMaps().current.find({db, static_cast<uint32_t>(wayPointId)});
    if (it == idMaps().current.end())
        return nullptr;
    // The lookup is repeated on each call, and the parent check rejects a record whose id now
    // belongs to a point of another line.
    auto* point = static_cast<hxlWayPoint_C*>(db->getRecord(HXL_WP, it->second));
    if (!point || point->isDeleted() || point->m_nParentId != lineId)
        return nullptr;
    return point;
}

hxlWayPoint_C* WayPointUndoData_S::recreate(hxlWayPoint_C* afterPoint) const
{
    hxlDb_C* db = getDb();
    auto* line = db && wayPointId >= 0 ? static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, lineId)) : nullptr;
    if (!line || line->isDeleted())
        return nullptr;
    const zqIntPoint_C noPixel(-1, -1);
    const hxlWayPointValues_S values;
    hxlWayPoint_C* point = nullptr;
    if (hasGps)
        point = hxlInsertWayPointWithGps(doc, line, noPixel, before, nullptr, afterPoint, !afterPoint, 0, 0,
                                         values, timeHigh, timeLow, speed, 0, 0, 0);
    else if (afterPoint)
        point = hxlInsertWayPoint(doc, line, noPixel, before, nullptr, afterPoint, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        point = hxlPrependWayPoint(doc, line, noPixel, before, nullptr, 0, 0, values);
    if (!point)
        return nullptr;
    point->setLevel(level);
    // From here on, find in any snapshot with this saved id reaches the new record.
    idMaps().set(db, static_cast<uint32_t>(wayPointId), point->getId());
    return point;
}
