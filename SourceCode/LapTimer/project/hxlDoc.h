#pragma once
// One open project: its database and the project's GLOBAL map. Creations and queries of the
// object model go through the document's database and answer null or 0 while it is not open.

#include <cstdint>
#include <memory>

class hxlDb_C;
class hxlMap_C;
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

    // Opens (or creates) the project database and finds or creates its GLOBAL map.
    bool openDb(const wchar_t* path);
    bool isOpen() const;
    bool checkRecord(int id) const;

    // Lines whose name holds the pattern (any name when null); only groups unless allLines.
    int listLines(utList_C& list, const wchar_t* pattern, bool allLines) const;
    // Points of interest of the map (all when null); with a valid box only those inside it or
    // on its border.
    int listPOIs(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box) const;

    int getState() const { return m_nState; }
    hxlDb_C* getDb() const { return m_pDb.get(); }
    hxlMap_C* getGlobalMap() const { return m_pGlobalMap; }
    zqString_C* getLog() const { return m_pLog; }

private:
    zqString_C* m_pLog;
    int m_nState = stateNone;
    std::unique_ptr<hxlDb_C> m_pDb;
    hxlMap_C* m_pGlobalMap = nullptr;
};
