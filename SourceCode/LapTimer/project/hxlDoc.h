#pragma once
// One open project: its database, the project's GLOBAL map and the bounds tree (a root whose
// children are the lines' nodes, whose children are their chunks). Creations and queries of the
// object model go through the document's database and answer null or 0 while it is not open.
// Used by one thread at a time.

#include <cstdint>
#include <memory>

class hxlBounds_C;
class hxlDb_C;
class hxlLine_C;
class hxlMap_C;
class zqFixedPool_C;
class utList_C;
class zqGeoBox_C;
class zqString_C;

class hxlDoc_C
{
public:
    enum State_E
    {
        stateNone = 0,
        stateOpen = 1,
        stateFailed = 2,
    };

    // log: the owner's message text; the document may append to it.
    explicit hxlDoc_C(zqString_C* log);
    ~hxlDoc_C();
    hxlDoc_C(const hxlDoc_C&) = delete;
    hxlDoc_C& operator=(const hxlDoc_C&) = delete;

    // Opens (or creates) the project database, finds or creates its GLOBAL map and builds the
    // bounds tree with every line's chunks and detail levels.
    bool openDb(const wchar_t* path);
    bool isOpen() const;
    bool checkRecord(int id) const;

    // Lines whose name holds the pattern (any name when null); only groups unless allLines.
    int listLines(utList_C& list, const wchar_t* pattern, bool allLines) const;
    // Points of interest of the map (all when null); with a valid box only those inside it or
    // on its border.
    int listPOIs(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box) const;
    // Every live style record in store order.
    int listStyles(utList_C& list) const;
    // kinds: one flag per table code (code c at index c - 1). Appends, in this order, the lines
    // of the map matching the name pattern (with a valid box those whose bounds meet it), its
    // points of interest and control points matching the pattern inside the box, and its way
    // points inside the box shown at the level (a level outside 0..17 keeps all). A null map
    // takes every map.
    int queryObjects(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box, const bool kinds[19],
                     const wchar_t* pattern, int level);

    // The project's bounds: calibrated maps, lines and points of interest off the zero lines.
    void computeBounds();
    // Recomputes when stale; false without a GLOBAL map or when the box has no area.
    bool getBounds(zqGeoBox_C& box);
    // A new object changed the project's extent.
    void markBoundsStale();

    // A node of the document's pool, constructed but not initialised; null only when memory runs
    // out. Nodes are not given back before the document closes.
    hxlBounds_C* allocBoundsNode();
    // A new line's node, appended under the root.
    bool addLineNode(hxlLine_C* line);
    hxlBounds_C* getRoot() const { return m_pRoot; }

    int getState() const { return m_nState; }
    hxlDb_C* getDb() const { return m_pDb.get(); }
    hxlMap_C* getGlobalMap() const { return m_pGlobalMap; }
    zqString_C* getLog() const { return m_pLog; }

private:
    void buildBoundsTree();

    zqString_C* m_pLog;
    int m_nState = stateNone;
    std::unique_ptr<hxlDb_C> m_pDb;
    hxlMap_C* m_pGlobalMap = nullptr;
    hxlBounds_C* m_pRoot = nullptr;
    std::unique_ptr<zqFixedPool_C> m_pNodePool;
};
