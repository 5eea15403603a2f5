#pragma once
// One open project database: every record of every table held in memory, each change
// written through at once inside one long transaction, every text interned in the
// database's pool so texts compare by pointer. Used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class hxlControlPoint_C;
class hxlDoc_C;
class hxlGpsLog_C;
class hxlLine_C;
class hxlMap_C;
class hxlObject_C;
class hxlPOI_C;
class hxlProp_C;
class hxlStyle_C;
class hxlTableSet_C;
class hxlTag_C;
class hxlType_C;
class hxlValue_C;
class hxlValueDef_C;
class hxlViaPoint_C;
class hxlWayPoint_C;
class utList_C;
class zqGeoBox_C;
class zqGeoPoint_C;
class zqIntPoint_C;
class zqIntRect_C;
class zqStrPool_C;
struct hxlSchemaEntry_S;

class hxlDb_C
{
public:
    enum State_E : uint8_t
    {
        stateClosed = 0,
        stateOpen = 1,
        stateFailed = 2,
    };

    hxlDb_C();
    ~hxlDb_C();
    hxlDb_C(const hxlDb_C&) = delete;
    hxlDb_C& operator=(const hxlDb_C&) = delete;

    // Creates the file with the schema when it is missing; an older file is upgraded.
    bool open(const hxlSchemaEntry_S* schema, const wchar_t* path, hxlDoc_C* owner);
    void close();
    // Commits and writes every table's counts durably.
    bool flush();

    bool isOpen() const { return m_nState == stateOpen; }
    uint8_t getState() const { return m_nState; }
    uint8_t getHandle() const { return m_nHandle; }
    const wchar_t* getPath() const { return m_pPath; }
    hxlDoc_C* getOwner() const { return m_pOwner; }
    hxlTableSet_C* getTableSet() const { return m_pTables.get(); }

    // Kept for callers of the record check; the store holds no state it could check.
    bool checkRecord(int) const { return false; }

    const wchar_t* internString(const wchar_t* text);
    const wchar_t* getTableName(int code);

    hxlType_C* createType(int code, const wchar_t* name, const wchar_t* icon, hxlType_C* parent,
                          uint8_t userFlag);
    hxlTag_C* createTagOrFile(int code, const wchar_t* name, const wchar_t* description, uint8_t kind,
                              const wchar_t* userText);
    hxlValueDef_C* createValueDef(int code, const wchar_t* name, hxlType_C* type, uint8_t kind,
                                  hxlValueDef_C* prev, uint8_t userFlag);
    hxlObject_C* createLink(int code, hxlObject_C* start, hxlObject_C* end);
    hxlValue_C* createValue(int code, hxlObject_C* start, hxlObject_C* end, const wchar_t* text);
    hxlControlPoint_C* createControlPoint(int code, const wchar_t* name, hxlMap_C* map,
                                          const zqIntPoint_C& pixel, const zqGeoPoint_C& position);
    hxlPOI_C* createPOI(int code, const wchar_t* name, const zqIntPoint_C& pixel,
                        const zqGeoPoint_C& position, hxlType_C* type, hxlMap_C* map, uint8_t userFlag);
    hxlWayPoint_C* createWayPoint(int code, hxlLine_C* line, const zqIntPoint_C& pixel,
                                  const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* next,
                                  hxlGpsLog_C* gpsLog, int32_t order, double temperature, double mbar,
                                  double bpm, double rpm, double mbarAlti, double rpmSpeed);
    hxlLine_C* createLine(int code, const wchar_t* name, hxlType_C* type, hxlLine_C* parent,
                          hxlViaPoint_C* viaPoint, hxlMap_C* map, uint8_t isGroup);
    hxlViaPoint_C* createViaPoint(int code, const wchar_t* name, hxlType_C* type, hxlLine_C* line,
                                  hxlPOI_C* poi, hxlWayPoint_C* wayPoint, hxlViaPoint_C* next, int32_t order);
    hxlStyle_C* createStyle(int code, const wchar_t* name, uint8_t defineType, uint16_t styleType,
                            int32_t pattern, int32_t width, int32_t height, uint32_t fillColor,
                            uint32_t borderColor, uint32_t outlineColor, int32_t fontSize,
                            const wchar_t* fontName, const wchar_t* patternName, const wchar_t* iconName);
    hxlMap_C* createMap(int code, const wchar_t* name, const wchar_t* file, hxlMap_C* parent, uint8_t global);
    hxlProp_C* createPropInt(int code, hxlObject_C* owner, const wchar_t* name, int32_t value,
                             int32_t userFlag);
    hxlProp_C* createPropDouble(int code, hxlObject_C* owner, const wchar_t* name, double value,
                                int32_t userFlag);
    hxlProp_C* createPropText(int code, hxlObject_C* owner, const wchar_t* name, const wchar_t* value,
                              int32_t userFlag);
    hxlGpsLog_C* createGpsLog(int code, uint32_t time1, uint32_t time2, double speed, double gx, double gy,
                              double gz);

    bool updateRecord(hxlObject_C* record);
    void deleteRecord(hxlObject_C* record, bool reuseFailed);
    hxlObject_C* allocRecord(int code, bool* reused);
    bool insertRecord(hxlObject_C* record);

    hxlObject_C* getRecord(int code, uint32_t id);
    hxlObject_C* firstRecord(int code);
    hxlObject_C* nextRecord(hxlObject_C* record);
    int listRecords(int code, utList_C& list);
    int queryRecords(utList_C& list, int code, int relCode, uint32_t id, int relCode2 = 0, uint32_t id2 = 0);
    // Link records (layouts 4 and 5) from the start object and, when endCode is not 0, to the end.
    int listLinks(utList_C& list, int linkCode, int startCode, uint32_t startId, int endCode, uint32_t endId);
    hxlProp_C* findPropertyByScan(int propCode, const hxlObject_C* owner, const wchar_t* name);

    // Table queries: an id filter applies when the id is not 0, the name (a substring, LIKE)
    // when given, the pixel rectangle and the box when valid, the order range when from is
    // not 0 and to is not negative.
    // globalFilter, calFilter: 1 the flag is 0, 2 the flag is 1, other values no filter.
    int queryMaps(utList_C& list, int code, int globalFilter, int calFilter, uint32_t parentId,
                  const wchar_t* name);
    int queryPOIs(utList_C& list, int code, uint32_t mapId, const wchar_t* name, const zqIntRect_C& pixels,
                  const zqGeoBox_C& box);
    int queryControlPoints(utList_C& list, int code, uint32_t mapId, const wchar_t* name,
                           const zqIntRect_C& pixels, const zqGeoBox_C& box);
    int queryWayPoints(utList_C& list, int code, uint32_t lineId, uint32_t mapId, const zqIntRect_C& pixels,
                       const zqGeoBox_C& box, int32_t orderFrom, int32_t orderTo);
    int queryLines(utList_C& list, int code, uint32_t parentId, uint32_t viaPointId, uint32_t mapId,
                   bool groupsOnly, const wchar_t* name);
    int queryViaPoints(utList_C& list, int code, uint32_t lineId, uint32_t poiId, uint32_t wayPointId,
                       const wchar_t* name);

private:
    // allocRecord, fill (without saving), then INSERT or UPDATE; undone when the write fails.
    hxlObject_C* createRecord(int code, const std::function<void(hxlObject_C*)>& fill);
    int collectIds(const std::wstring& sql, int code, utList_C& list,
                   const std::function<bool(class hxlSqlite_C&)>& bind);
    bool writeTableCounts(int code);
    struct Filter_S;
    int runQuery(utList_C& list, int code, const Filter_S& filter, const wchar_t* orderBy);
    int layoutOf(int code);

    uint8_t m_nState = stateClosed;
    uint8_t m_nHandle = 0;
    const wchar_t* m_pPath = nullptr;
    hxlDoc_C* m_pOwner = nullptr;
    std::unique_ptr<hxlTableSet_C> m_pTables;
    std::unique_ptr<zqStrPool_C> m_pPool;
};
