/*
 * Runs one project database: it opens the tables, creates, updates and deletes records, and
 * answers queries with lists of records. Each record lives in its table's store, while its row is
 * written through the shared table set; texts are interned in one pool that lasts until close. The
 * typed create methods check the table's layout and then let createRecord allocate, fill and write
 * the record or take it back. Queries select ids in SQL and look the records up in the store.
 * Nothing but open works on a closed database, and open closes whatever was open before.
 */
#include "hxlDb.h"

#include "hxlControlPoint.h"
#include "hxlDbRegistry.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlRecordStore.h"
#include "hxlSchema.h"
#include "hxlStyle.h"
#include "hxlTableSet.h"
#include "hxlTag.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqIntRect.h"
#include "zqStrPool.h"

#include <charconv>
#include <vector>

namespace
{
constexpr size_t kPoolFirstBlock = 1024 * 1024;

// The column of the queried table that holds the related record's id; null for pairs that
// are not related.
const wchar_t* relationColumn(int code, int relCode)
{
    // Each pair names the column of the queried table, so a line is found by type through fTypeID,
    // by parent line through fParentID and by via point through fVPID. For a null answer
    // queryRecords returns 0 instead of building a statement.
    switch (code)
    {
    case HXL_TYPED:
    case HXL_VALD:
        return relCode == HXL_TYPED ? L"fParentID" : nullptr;
    case HXL_CP:
        return relCode == HXL_MAP ? L"fParentID" : nullptr;
    case HXL_POI:
        return relCode == HXL_TYPED ? L"fTypeID" : relCode == HXL_MAP ? L"fMapID" : nullptr;
    case HXL_WP:
        return relCode == HXL_MAP ? L"fMapID" : nullptr;
    case HXL_LINE:
        return relCode == HXL_TYPED  ? L"fTypeID"
               : relCode == HXL_LINE ? L"fParentID"
               : relCode == HXL_VP   ? L"fVPID"
                                     : nullptr;
    case HXL_MAP:
        return relCode == HXL_MAP ? L"fParentID" : nullptr;
    case HXL_VP:
        return relCode == HXL_TYPED  ? L"fTypeID"
               : relCode == HXL_POI  ? L"fPOIID"
               : relCode == HXL_LINE ? L"fParentID"
                                     : nullptr;
    default:
        return nullptr;
    }
}

uint32_t idOf(const hxlObject_C* record)
{
    // Id 0 stands for no record: the record walks below start at id 1, and Filter_S::id treats 0
    // as no condition.
    return record ? record->m_nId : 0;
}
} // namespace

hxlDb_C::hxlDb_C() = default;

hxlDb_C::~hxlDb_C()
{
    close();
}

bool hxlDb_C::open(const hxlSchemaEntry_S* schema, const wchar_t* path, hxlDoc_C* owner)
{
    close();
    hxlDbRegistry_C& registry = hxlGetDbRegistry();
    m_pOwner = owner;
    // The pool comes first, because the path is interned in it and the tables receive it when they
    // open.
    m_pPool = std::make_unique<zqStrPool_C>(kPoolFirstBlock);
    m_pPath = path ? m_pPool->intern(path) : nullptr;
    m_pTables = std::make_unique<hxlTableSet_C>(this);
    // A full registry leaves handle 0: the database opens, but its records cannot save.
    m_nHandle = registry.registerDb(this);
    // A null path is tested only here, when the table set already exists, so the failure branch
    // can call abandon on it.
    if (!path || !m_pTables->open(schema, path, m_nHandle, *m_pPool))
    {
        // A half-applied upgrade must not reach the file: it would drop tables of a file
        // that then no longer opens.
        m_pTables->abandon();
        close();
        // Set after close, which would otherwise overwrite it with the closed state.
        m_nState = stateFailed;
        return false;
    }
    m_nState = stateOpen;
    return true;
}

void hxlDb_C::close()
{
    // Handle 0 means there is no registration to give back. It is reset to 0 below, so closing a
    // second time does not unregister again.
    if (m_nHandle != 0 && hxlHasDbRegistry())
        hxlGetDbRegistry().unregister(m_nHandle);
    m_nHandle = 0;
    // State 0 first: records the close releases must not try to write.
    m_nState = stateClosed;
    if (m_pTables)
        m_pTables->close();
    m_pTables.reset();
    m_pPath = nullptr;
    // The pool goes last: the path and the texts of the records are pointers into it.
    m_pPool.reset();
}

bool hxlDb_C::flush()
{
    if (!isOpen())
        return false;
    hxlTableSet_C& tables = *m_pTables;
    // The pending changes are committed first; if that fails, the loop below does not run and the
    // summary rows stay as they are.
    bool ok = tables.commitTransaction();
    hxlSqlite_C& sql = tables.getSql();
    sql.setSynchronous(true);
    // Codes run from 0 to the table count inclusive. Row 0 and tables without a store get zeros; a
    // store that reports a count of 120 and 5 free gets fObjNo=120 and fObjFreeNo=5. The first
    // failing statement ends the loop.
    for (int code = 0; code <= tables.getTableCount() && ok; ++code)
    {
        hxlTableDesc_S* d = tables.getDesc(code);
        const uint32_t objNo = code == 0 || !d->store ? 0 : d->store->count(false);
        const uint32_t freeNo = code == 0 || !d->store ? 0 : d->store->freeCount();
        // Outside the long transaction, so each count is on disk when its statement ends.
        ok = sql.prepare(L"UPDATE OB_HXLLib SET fObjNo=?, fObjFreeNo=? WHERE fUserType=? ;") &&
             sql.bindInt(1, static_cast<int32_t>(objNo)) && sql.bindInt(2, static_cast<int32_t>(freeNo)) &&
             sql.bindInt(3, code) && sql.step(nullptr);
        // Runs after a failed step as well, so the statement is released before the next prepare.
        sql.finalize();
    }
    // Switched back on failure too, since the loop ends without returning.
    sql.setSynchronous(false);
    return ok;
}

// Equal texts yield the same pointer, which findPropertyByScan uses to compare names. Null text,
// or a database without a pool, gives null.
const wchar_t* hxlDb_C::internString(const wchar_t* text)
{
    return text && m_pPool ? m_pPool->intern(text) : nullptr;
}

const wchar_t* hxlDb_C::getTableName(int code)
{
    if (!isOpen())
        return nullptr;
    hxlTableDesc_S* d = m_pTables->getDesc(code);
    return d ? d->name : nullptr;
}

// The gate shared by the record and query methods. It answers 0 for a closed database, a code of 0
// or below, an unknown table or one without a store. After any other answer the caller may use the
// table's descriptor and store without testing them again.
int hxlDb_C::layoutOf(int code)
{
    if (!isOpen() || code <= 0)
        return 0;
    hxlTableDesc_S* d = m_pTables->getDesc(code);
    return d && d->store ? d->layout : 0;
}

// Does not test whether the database is open; the callers have already passed layoutOf.
bool hxlDb_C::writeTableCounts(int code)
{
    hxlTableDesc_S* d = m_pTables->getDesc(code);
    if (!d || !d->store)
        return false;
    // Every change runs in the one long transaction, so the counts only need to be right when it
    // commits: one UPDATE of the summary row per table and commit, not one per record.
    m_pTables->noteCounts(d->code, d->store->count(false), d->store->freeCount());
    return true;
}

hxlObject_C* hxlDb_C::allocRecord(int code, bool* reused)
{
    // Set before anything can fail, so the caller reads a defined value even when null is
    // returned.
    if (reused)
        *reused = false;
    if (!layoutOf(code))
        return nullptr;
    // The store hands out either a new id or one freed earlier. No row is written yet; that is
    // left to createRecord once the fields are filled.
    hxlObject_C* record = m_pTables->getDesc(code)->store->allocRecord(reused);
    if (record)
        writeTableCounts(code);
    return record;
}

bool hxlDb_C::insertRecord(hxlObject_C* record)
{
    if (!record)
        return false;
    const int layout = layoutOf(record->m_nTable);
    if (!layout)
        return false;
    // With an objNo of 40, id 40 is refused and id 41 may be inserted.
    hxlTableDesc_S* d = m_pTables->getDesc(record->m_nTable);
    // An id the file already had rows for must be rewritten, never appended twice.
    if (record->m_nId <= d->objNo)
        return false;
    return m_pTables->insertRow(*d, record);
}

// True means that the statement ran, not that a row changed: an UPDATE of an id without a row
// succeeds too. createRecord therefore also looks at the number of changes.
bool hxlDb_C::updateRecord(hxlObject_C* record)
{
    if (!record)
        return false;
    const int layout = layoutOf(record->m_nTable);
    if (!layout)
        return false;
    return m_pTables->updateRow(*m_pTables->getDesc(record->m_nTable), record);
}

// Empties the record, marks its row deleted and gives the id back to the store for reuse.
// reuseFailed is for createRecord taking back a reused id it could not write: the record is then
// only cleared and freed, with no deletion mark set here, no row update and no new counts.
void hxlDb_C::deleteRecord(hxlObject_C* record, bool reuseFailed)
{
    if (!record || record->m_nDeleted)
        return;
    const int layout = layoutOf(record->m_nTable);
    if (!layout)
        return;
    // Cleared before the update, so the row is written with the emptied fields. The table code
    // must survive the clearing, as the steps below still read it.
    hxlClearRecord(layout, record);
    if (!reuseFailed)
    {
        // Marked before the update, so that the mark is written with the row.
        record->m_nDeleted = 1;
        updateRecord(record);
    }
    m_pTables->getDesc(record->m_nTable)->store->freeRecord(record);
    // Written after the free so the row carries the new free count.
    if (!reuseFailed)
        writeTableCounts(record->m_nTable);
}

// The common path of the create methods: allocate, fill, write, and take the record back if the
// write fails. fill runs before the write, so the fields it sets reach the file in the same
// statement. The caller gets a record that has been written, or null.
hxlObject_C* hxlDb_C::createRecord(int code, const std::function<void(hxlObject_C*)>& fill)
{
    bool reused = false;
    hxlObject_C* record = allocRecord(code, &reused);
    if (!record)
        return nullptr;
    fill(record);
    // A reused id normally still has its row and is updated; a new id has none and is inserted. If
    // reused id 12 has no row, the UPDATE succeeds with 0 changes and the INSERT below adds it.
    bool written = reused ? updateRecord(record) : insertRecord(record);
    // A reused id whose earlier INSERT failed has no row to update; without this the record
    // would be reported created and never reach the file.
    if (written && reused && m_pTables->getSql().changes() == 0)
        written = insertRecord(record);
    if (!written)
    {
        // The reused flag decides how the record is taken back: a new id goes through the full
        // deletion, a reused one is just cleared and freed.
        deleteRecord(record, reused);
        return nullptr;
    }
    return record;
}

hxlType_C* hxlDb_C::createType(int code, const wchar_t* name, const wchar_t* icon, hxlType_C* parent,
                               uint8_t userFlag)
{
    // The layout tells which record type the table holds, so this test is what makes the cast
    // below valid. The other create methods test their own layout for the same reason.
    if (layoutOf(code) != 1)
        return nullptr;
    return static_cast<hxlType_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* t = static_cast<hxlType_C*>(r);
        t->m_pName = internString(name);
        t->m_pIcon = internString(icon);
        t->m_nParentId = idOf(parent);
        t->m_nUserFlag = userFlag;
    }));
}

// Serves whichever table of layout 2 the code names; the kind is stored in the record as its
// object type.
hxlTag_C* hxlDb_C::createTagOrFile(int code, const wchar_t* name, const wchar_t* description, uint8_t kind,
                                   const wchar_t* userText)
{
    if (layoutOf(code) != 2)
        return nullptr;
    return static_cast<hxlTag_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* t = static_cast<hxlTag_C*>(r);
        t->m_pName = internString(name);
        t->m_pDescription = internString(description);
        t->m_nObjType = kind;
        t->m_pUserText = internString(userText);
    }));
}

hxlValueDef_C* hxlDb_C::createValueDef(int code, const wchar_t* name, hxlType_C* type, uint8_t kind,
                                       hxlValueDef_C* prev, uint8_t userFlag)
{
    if (layoutOf(code) != 3)
        return nullptr;
    auto* def = static_cast<hxlValueDef_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* d = static_cast<hxlValueDef_C*>(r);
        d->m_pName = internString(name);
        d->m_nParentId = idOf(type);
        d->m_nObjType = kind;
        d->m_nUserFlag = userFlag;
        // The new definition takes over prev's next id before prev is changed. If prev is 3 with
        // next id 5 and the new one gets id 9, then 9 stores previous 3 and next 5, and 3 gets
        // next 9 further down.
        if (prev)
        {
            d->m_nPrevId = prev->m_nId;
            d->m_nNextId = prev->m_nNextId;
        }
    }));
    if (!def)
        return nullptr;
    // Neighbours are changed only once the new record is written and its id is known, so a failed
    // create leaves prev and the type as they were.
    if (prev)
    {
        prev->m_nNextId = def->m_nId;
        prev->save();
    }
    else if (type)
    {
        // Without prev the type itself points to the new definition, replacing the id it held.
        type->m_nValId = def->m_nId;
        type->save();
    }
    return def;
}

hxlObject_C* hxlDb_C::createLink(int code, hxlObject_C* start, hxlObject_C* end)
{
    if (layoutOf(code) != 4)
        return nullptr;
    return createRecord(code, [&](hxlObject_C* r) {
        auto* l = static_cast<hxlLink_C*>(r);
        // An id is unique only within its table, so each end is stored as table code and id. A
        // missing end becomes 0 and 0.
        l->m_nStartType = start ? start->m_nTable : 0;
        l->m_nStartId = idOf(start);
        l->m_nEndType = end ? end->m_nTable : 0;
        l->m_nEndId = idOf(end);
    });
}

// A value is a link that also carries text: the two ends are stored as in createLink, and
// listLinks can list both kinds.
hxlValue_C* hxlDb_C::createValue(int code, hxlObject_C* start, hxlObject_C* end, const wchar_t* text)
{
    if (layoutOf(code) != 5)
        return nullptr;
    return static_cast<hxlValue_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* v = static_cast<hxlValue_C*>(r);
        v->m_nStartType = start ? start->m_nTable : 0;
        v->m_nStartId = idOf(start);
        v->m_nEndType = end ? end->m_nTable : 0;
        v->m_nEndId = idOf(end);
        v->m_pValue = internString(text);
    }));
}

hxlControlPoint_C* hxlDb_C::createControlPoint(int code, const wchar_t* name, hxlMap_C* map,
                                               const zqIntPoint_C& pixel, const zqGeoPoint_C& position)
{
    if (layoutOf(code) != 6)
        return nullptr;
    return static_cast<hxlControlPoint_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* c = static_cast<hxlControlPoint_C*>(r);
        c->m_pName = internString(name);
        c->m_nParentId = idOf(map);
        c->m_nPosX = pixel.x;
        c->m_nPosY = pixel.y;
        // The altitude of the position is not stored for a calibration point.
        c->m_dLongitude = position.lon;
        c->m_dLatitude = position.lat;
    }));
}

hxlPOI_C* hxlDb_C::createPOI(int code, const wchar_t* name, const zqIntPoint_C& pixel,
                             const zqGeoPoint_C& position, hxlType_C* type, hxlMap_C* map, uint8_t userFlag)
{
    if (layoutOf(code) != 7)
        return nullptr;
    return static_cast<hxlPOI_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* p = static_cast<hxlPOI_C*>(r);
        p->m_pName = internString(name);
        p->m_nPosX = pixel.x;
        p->m_nPosY = pixel.y;
        p->m_dLongitude = position.lon;
        p->m_dLatitude = position.lat;
        p->m_dAltitude = position.alt;
        p->m_nTypeId = idOf(type);
        // Without a map the id is 0. queryPOIs cannot ask for such points alone, because a map id
        // of 0 there means any map.
        p->m_nMapId = idOf(map);
        p->m_nUserFlag = userFlag;
    }));
}

// Writes just this one record. The next id and the order are stored as given, and neither the line
// nor a neighbouring point is changed, so linking the point into its line is left to the caller.
hxlWayPoint_C* hxlDb_C::createWayPoint(int code, hxlLine_C* line, const zqIntPoint_C& pixel,
                                       const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* next,
                                       hxlGpsLog_C* gpsLog, int32_t order, double temperature, double mbar,
                                       double bpm, double rpm, double mbarAlti, double rpmSpeed)
{
    if (layoutOf(code) != 8)
        return nullptr;
    return static_cast<hxlWayPoint_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* w = static_cast<hxlWayPoint_C*>(r);
        w->m_nParentId = idOf(line);
        w->m_nPosX = pixel.x;
        w->m_nPosY = pixel.y;
        w->m_dLongitude = position.lon;
        w->m_dLatitude = position.lat;
        w->m_dAltitude = position.alt;
        w->m_nMapId = idOf(map);
        w->m_nNextId = idOf(next);
        w->m_nGpsLogId = idOf(gpsLog);
        w->m_nOrder = order;
        w->m_dTemperature = temperature;
        w->m_dMBar = mbar;
        w->m_dBPM = bpm;
        w->m_dRPM = rpm;
        w->m_dMBarAlti = mbarAlti;
        w->m_dRPMSpeed = rpmSpeed;
    }));
}

hxlLine_C* hxlDb_C::createLine(int code, const wchar_t* name, hxlType_C* type, hxlLine_C* parent,
                               hxlViaPoint_C* viaPoint, hxlMap_C* map, uint8_t isGroup)
{
    if (layoutOf(code) != 9)
        return nullptr;
    return static_cast<hxlLine_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* l = static_cast<hxlLine_C*>(r);
        l->m_pName = internString(name);
        l->m_nTypeId = idOf(type);
        l->m_nParentId = idOf(parent);
        // Null parent, type, via point or map become id 0, so a line may stand without any of
        // them.
        l->m_nVPId = idOf(viaPoint);
        l->m_nMapId = idOf(map);
        l->m_nIsGroup = isGroup;
    }));
}

// As with way points, next and order are stored as passed and no other via point is touched.
hxlViaPoint_C* hxlDb_C::createViaPoint(int code, const wchar_t* name, hxlType_C* type, hxlLine_C* line,
                                       hxlPOI_C* poi, hxlWayPoint_C* wayPoint, hxlViaPoint_C* next,
                                       int32_t order)
{
    if (layoutOf(code) != 20)
        return nullptr;
    return static_cast<hxlViaPoint_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* v = static_cast<hxlViaPoint_C*>(r);
        v->m_pName = internString(name);
        v->m_nTypeId = idOf(type);
        v->m_nParentId = idOf(line);
        v->m_nPOIId = idOf(poi);
        v->m_nWPId = idOf(wayPoint);
        v->m_nNextId = idOf(next);
        v->m_nOrder = order;
    }));
}

hxlStyle_C* hxlDb_C::createStyle(int code, const wchar_t* name, uint8_t defineType, uint16_t styleType,
                                 int32_t pattern, int32_t width, int32_t height, uint32_t fillColor,
                                 uint32_t borderColor, uint32_t outlineColor, int32_t fontSize,
                                 const wchar_t* fontName, const wchar_t* patternName, const wchar_t* iconName)
{
    if (layoutOf(code) != 22)
        return nullptr;
    return static_cast<hxlStyle_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* st = static_cast<hxlStyle_C*>(r);
        st->m_pName = internString(name);
        st->m_nDefineType = defineType;
        st->m_nStyleType = styleType;
        st->m_nPattern = pattern;
        st->m_nWidth = width;
        st->m_nHeight = height;
        st->m_nFColor = fillColor;
        st->m_nBColor = borderColor;
        st->m_nOColor = outlineColor;
        st->m_nFontSize = fontSize;
        // The three names are interned, so the caller's buffers may go once the style is created.
        st->m_pFontName = internString(fontName);
        st->m_pPatternName = internString(patternName);
        st->m_pIconName = internString(iconName);
    }));
}

hxlMap_C* hxlDb_C::createMap(int code, const wchar_t* name, const wchar_t* file, hxlMap_C* parent,
                             uint8_t global)
{
    if (layoutOf(code) != 16)
        return nullptr;
    return static_cast<hxlMap_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* m = static_cast<hxlMap_C*>(r);
        m->m_pName = internString(name);
        m->m_pFile = internString(file);
        m->m_nParentId = idOf(parent);
        m->m_nMapGlobal = global;
    }));
}

namespace
{
// The owner is known by table code and id together, the same pair findPropertyByScan compares. It
// is read without a test here, so the createProp methods reject a null owner first.
void fillProp(hxlDb_C& db, hxlProp_C* p, hxlObject_C* owner, const wchar_t* name, int32_t userFlag)
{
    p->m_pName = db.internString(name);
    p->m_nObjType = owner->m_nTable;
    p->m_nObjId = owner->m_nId;
    p->m_nPropFlag = userFlag;
}
} // namespace

hxlProp_C* hxlDb_C::createPropInt(int code, hxlObject_C* owner, const wchar_t* name, int32_t value,
                                  int32_t userFlag)
{
    // Each kind of property has a layout of its own: 17 for integers, 18 for doubles and 19 for
    // text.
    if (!owner || layoutOf(code) != 17)
        return nullptr;
    return static_cast<hxlProp_C*>(createRecord(code, [&](hxlObject_C* r) {
        fillProp(*this, static_cast<hxlProp_C*>(r), owner, name, userFlag);
        static_cast<hxlProp_C*>(r)->m_nIntValue = value;
    }));
}

hxlProp_C* hxlDb_C::createPropDouble(int code, hxlObject_C* owner, const wchar_t* name, double value,
                                     int32_t userFlag)
{
    if (!owner || layoutOf(code) != 18)
        return nullptr;
    return static_cast<hxlProp_C*>(createRecord(code, [&](hxlObject_C* r) {
        fillProp(*this, static_cast<hxlProp_C*>(r), owner, name, userFlag);
        static_cast<hxlProp_C*>(r)->m_dDoubleValue = value;
    }));
}

hxlProp_C* hxlDb_C::createPropText(int code, hxlObject_C* owner, const wchar_t* name, const wchar_t* value,
                                   int32_t userFlag)
{
    if (!owner || layoutOf(code) != 19)
        return nullptr;
    return static_cast<hxlProp_C*>(createRecord(code, [&](hxlObject_C* r) {
        fillProp(*this, static_cast<hxlProp_C*>(r), owner, name, userFlag);
        static_cast<hxlProp_C*>(r)->m_pTextValue = internString(value);
    }));
}

hxlGpsLog_C* hxlDb_C::createGpsLog(int code, uint32_t time1, uint32_t time2, double speed, double gx,
                                   double gy, double gz)
{
    if (layoutOf(code) != 21)
        return nullptr;
    return static_cast<hxlGpsLog_C*>(createRecord(code, [&](hxlObject_C* r) {
        auto* g = static_cast<hxlGpsLog_C*>(r);
        g->m_nGPSTime1 = time1;
        g->m_nGPSTime2 = time2;
        g->m_dSpeed = speed;
        g->m_dGSensorX = gx;
        g->m_dGSensorY = gy;
        g->m_dGSensorZ = gz;
    }));
}

// May return a deleted record, because the store still finds those; callers that need a live one
// have to test for it.
hxlObject_C* hxlDb_C::getRecord(int code, uint32_t id)
{
    if (!layoutOf(code))
        return nullptr;
    return m_pTables->getDesc(code)->store->find(id);
}

hxlObject_C* hxlDb_C::firstRecord(int code)
{
    if (!layoutOf(code))
        return nullptr;
    hxlRecordStore_C* store = m_pTables->getDesc(code)->store;
    // Ids are tried upward from 1. Deleted records are stepped over, and the first id the store
    // does not find ends the walk with null: with 1 deleted and 2 live the answer is 2.
    for (uint32_t id = 1;; ++id)
    {
        hxlObject_C* r = store->find(id);
        if (!r || !r->m_nDeleted)
            return r;
    }
}

hxlObject_C* hxlDb_C::nextRecord(hxlObject_C* record)
{
    // A deleted record has no successor here, so a loop that deletes as it goes must fetch the
    // next record before deleting the current one.
    if (!record || record->m_nDeleted || !layoutOf(record->m_nTable))
        return nullptr;
    hxlRecordStore_C* store = m_pTables->getDesc(record->m_nTable)->store;
    for (uint32_t id = record->m_nId + 1;; ++id)
    {
        hxlObject_C* r = store->find(id);
        if (!r || !r->m_nDeleted)
            return r;
    }
}

// Runs a SELECT for ids and appends the matching records to the list, which is not cleared first.
// The code must have passed layoutOf, as the store is used untested. The list receives the store's
// own records, not copies. The return value counts only what this call added.
int hxlDb_C::collectIds(const std::wstring& sql, int code, utList_C& list,
                        const std::function<bool(hxlSqlite_C&)>& bind)
{
    hxlRecordStore_C* store = m_pTables->getDesc(code)->store;
    hxlSqlite_C& s = m_pTables->getSql();
    m_pTables->beginTransaction();
    if (!s.prepare(sql.c_str()))
        return 0;
    if (bind && !bind(s))
    {
        // The prepared statement is released on this early way out too.
        s.finalize();
        return 0;
    }
    int n = 0;
    bool hasRow = false;
    // A failing step ends the loop like the last row does, and the records found so far are kept.
    while (s.step(&hasRow) && hasRow)
    {
        // Columns are counted from 1 here, and fID is the only one selected. An id without a
        // record in the store is skipped and not counted.
        hxlObject_C* r = store->find(static_cast<uint32_t>(s.columnInt(1)));
        if (r)
        {
            list.pushBack(r);
            ++n;
        }
    }
    s.finalize();
    return n;
}

int hxlDb_C::listRecords(int code, utList_C& list)
{
    const int layout = layoutOf(code);
    if (!layout)
        return 0;
    // Only layouts 1 and 16 are sorted by fOrder here; for the others the statement asks for no
    // order, so callers must not rely on one.
    const std::wstring order = layout == 1 || layout == 16 ? L"ORDER BY fOrder" : L" ";
    return collectIds(std::wstring(L"SELECT fID FROM ") + getTableName(code) + L" WHERE fZero=0 " + order +
                          L";",
                      code, list, {});
}

int hxlDb_C::queryRecords(utList_C& list, int code, int relCode, uint32_t id, int relCode2, uint32_t id2)
{
    const int layout = layoutOf(code);
    const wchar_t* col = relationColumn(code, relCode);
    if (!layout || !col)
        return 0;
    // A second code of 0 means no second condition. A code that is given but not related ends the
    // query with 0, since dropping the condition would return too many records.
    const wchar_t* col2 = relCode2 ? relationColumn(code, relCode2) : nullptr;
    if (relCode2 && !col2)
        return 0;
    std::wstring sql =
        std::wstring(L"SELECT fID FROM ") + getTableName(code) + L" WHERE fZero=0 AND " + col + L"=? ";
    if (col2)
        sql += std::wstring(L"AND ") + col2 + L"=? ";
    sql += layout == 1 || layout == 16 ? L"ORDER BY fOrder" : L" ";
    sql += L";";
    return collectIds(sql, code, list, [&](hxlSqlite_C& s) {
        return s.bindInt(1, static_cast<int32_t>(id)) && (!col2 || s.bindInt(2, static_cast<int32_t>(id2)));
    });
}

// Walks the records in memory rather than asking SQL. The start must match in both table code and
// id; an end code of 0 accepts any end, and endId is then ignored.
int hxlDb_C::listLinks(utList_C& list, int linkCode, int startCode, uint32_t startId, int endCode,
                       uint32_t endId)
{
    const int layout = layoutOf(linkCode);
    if (layout != 4 && layout != 5)
        return 0;
    int n = 0;
    for (hxlObject_C* r = firstRecord(linkCode); r; r = nextRecord(r))
    {
        // Values of layout 5 are read through the link type as well, so their end fields must lie
        // where a link has them.
        const auto* l = static_cast<const hxlLink_C*>(r);
        if (l->m_nStartType != startCode || l->m_nStartId != startId)
            continue;
        if (endCode != 0 && (l->m_nEndType != endCode || l->m_nEndId != endId))
            continue;
        list.pushBack(r);
        ++n;
    }
    return n;
}

hxlProp_C* hxlDb_C::findPropertyByScan(int propCode, const hxlObject_C* owner, const wchar_t* name)
{
    const int layout = layoutOf(propCode);
    if (!owner || !name || layout < 17 || layout > 19)
        return nullptr;
    // Interned once, so each record needs just a pointer comparison. This works because fillProp
    // takes the stored names from the same pool.
    const wchar_t* pooled = internString(name);
    for (hxlObject_C* r = firstRecord(propCode); r; r = nextRecord(r))
    {
        auto* p = static_cast<hxlProp_C*>(r);
        if (p->m_nObjId == owner->m_nId && p->m_nObjType == owner->m_nTable && p->m_pName == pooled)
            return p;
    }
    return nullptr;
}

// A table query's condition with its values, every value bound rather than written into the
// statement.
struct hxlDb_C::Filter_S
{
    // Starts with a condition that is present in each query, so the helpers can simply append
    // theirs with a leading AND.
    std::wstring cond = L"fZero=0 ";
    // One entry for each question mark in cond, in the same order. A helper that appends a mark
    // must push its bind as well, or the later values move to the wrong parameter.
    std::vector<std::function<bool(hxlSqlite_C&, int)>> binds;

    // An id of 0 adds no condition, so the query then covers records with any value in that
    // column.
    void id(const wchar_t* col, uint32_t value)
    {
        if (value == 0)
            return;
        cond += std::wstring(L"AND ") + col + L" = ? ";
        binds.push_back([value](hxlSqlite_C& s, int i) { return s.bindInt(i, static_cast<int32_t>(value)); });
    }
    // Adds its condition for 0 as well, so the caller decides beforehand whether to filter at all.
    void flag(const wchar_t* col, int value)
    {
        cond += std::wstring(L"AND ") + col + L" = ? ";
        binds.push_back([value](hxlSqlite_C& s, int i) { return s.bindInt(i, value); });
    }
    void name(const wchar_t* col, const wchar_t* text)
    {
        if (!text)
            return;
        // A % or _ the user typed is a plain character of the name, not a wildcard.
        cond += std::wstring(L"AND ") + col + L" LIKE ? ESCAPE '\\' ";
        // Matches the text anywhere in the name. The input 50%_a becomes %50\%\_a%, which finds
        // names containing exactly those characters, apart from the case rules of LIKE.
        std::wstring pattern = L"%";
        for (const wchar_t* c = text; *c; ++c)
        {
            if (*c == L'%' || *c == L'_' || *c == L'\\')
                pattern += L'\\';
            pattern += *c;
        }
        pattern += L'%';
        binds.push_back([pattern](hxlSqlite_C& s, int i) { return s.bindText(i, pattern.c_str()); });
    }
    // Both ends belong to the range, and it takes two parameters, pushed in the order of the
    // marks. If from is greater than to, nothing matches.
    void intRange(const wchar_t* col, int32_t from, int32_t to)
    {
        cond += std::wstring(L"AND ( ") + col + L" BETWEEN ? AND ? ) ";
        binds.push_back([from](hxlSqlite_C& s, int i) { return s.bindInt(i, from); });
        binds.push_back([to](hxlSqlite_C& s, int i) { return s.bindInt(i, to); });
    }
    void rect(const wchar_t* colX, const wchar_t* colY, const zqIntRect_C& r)
    {
        // An invalid rectangle means no restriction, not an empty result; box treats an invalid
        // box the same way.
        if (!r.isValid())
            return;
        intRange(colX, r.minX(), r.maxX());
        intRange(colY, r.minY(), r.maxY());
    }
    // Degrees are compared as six decimals, the precision the box was always matched with.
    static double sixDecimals(double v)
    {
        // Writes the number with six decimals and reads it back: 8.12345678 becomes 8.123457.
        // These conversions ignore the locale, so a decimal comma cannot get in.
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6).ptr;
        double out = v;
        std::from_chars(buf, end, out);
        return out;
    }
    void doubleRange(const wchar_t* col, double from, double to)
    {
        cond += std::wstring(L"AND ( ") + col + L" BETWEEN ? AND ? ) ";
        // Rounded before the lambdas copy them, so the rounded limits are what gets bound.
        from = sixDecimals(from);
        to = sixDecimals(to);
        binds.push_back([from](hxlSqlite_C& s, int i) { return s.bindDouble(i, from); });
        binds.push_back([to](hxlSqlite_C& s, int i) { return s.bindDouble(i, to); });
    }
    void box(const wchar_t* colLon, const wchar_t* colLat, const zqGeoBox_C& b)
    {
        if (!b.isValid())
            return;
        doubleRange(colLon, b.min.lon, b.max.lon);
        doubleRange(colLat, b.min.lat, b.max.lat);
    }
};

int hxlDb_C::runQuery(utList_C& list, int code, const Filter_S& filter, const wchar_t* orderBy)
{
    // The table name and columns are put into the statement as text, while the values follow as
    // parameters. For a map id and a name the condition reads fZero=0 AND fMapID = ? AND fName
    // LIKE ?, plus the escape clause, with the id as parameter 1 and the pattern as parameter 2.
    std::wstring sql = std::wstring(L"SELECT fID FROM ") + getTableName(code) + L" WHERE " + filter.cond;
    if (orderBy)
        sql += std::wstring(L"ORDER BY ") + orderBy + L" ";
    sql += L";";
    return collectIds(sql, code, list, [&](hxlSqlite_C& s) {
        for (size_t i = 0; i < filter.binds.size(); ++i)
            if (!filter.binds[i](s, static_cast<int>(i) + 1))
                return false;
        return true;
    });
}

int hxlDb_C::queryMaps(utList_C& list, int code, int globalFilter, int calFilter, uint32_t parentId,
                       const wchar_t* name)
{
    if (layoutOf(code) != 16)
        return 0;
    Filter_S f;
    // The filters are shifted by one: 1 asks for flag 0, 2 asks for flag 1, and any other number
    // leaves the flag open. calFilter works alike.
    if (globalFilter == 1 || globalFilter == 2)
        f.flag(L"fMapGlobal", globalFilter - 1);
    if (calFilter == 1 || calFilter == 2)
        f.flag(L"fBeCal", calFilter - 1);
    // A parent id of 0 means maps under any parent, not just those without one.
    f.id(L"fParentID", parentId);
    f.name(L"fName", name);
    return runQuery(list, code, f, L"fOrder");
}

int hxlDb_C::queryPOIs(utList_C& list, int code, uint32_t mapId, const wchar_t* name,
                       const zqIntRect_C& pixels, const zqGeoBox_C& box)
{
    if (layoutOf(code) != 7)
        return 0;
    Filter_S f;
    f.id(L"fMapID", mapId);
    f.name(L"fName", name);
    // In this table the pixel range is tested on fLongitude and fLatitude and the degrees on
    // fRealLong and fRealLati. Control points and way points keep pixels in fPosX and fPosY
    // instead, so these column names must not be carried over between the queries.
    f.rect(L"fLongitude", L"fLatitude", pixels);
    f.box(L"fRealLong", L"fRealLati", box);
    return runQuery(list, code, f, nullptr);
}

int hxlDb_C::queryControlPoints(utList_C& list, int code, uint32_t mapId, const wchar_t* name,
                                const zqIntRect_C& pixels, const zqGeoBox_C& box)
{
    if (layoutOf(code) != 6)
        return 0;
    Filter_S f;
    // For a calibration point the parent is its map, so the map id is matched against fParentID.
    f.id(L"fParentID", mapId);
    f.name(L"fName", name);
    f.rect(L"fPosX", L"fPosY", pixels);
    f.box(L"fLongitude", L"fLatitude", box);
    return runQuery(list, code, f, nullptr);
}

int hxlDb_C::queryWayPoints(utList_C& list, int code, uint32_t lineId, uint32_t mapId,
                            const zqIntRect_C& pixels, const zqGeoBox_C& box, int32_t orderFrom,
                            int32_t orderTo)
{
    if (layoutOf(code) != 8)
        return 0;
    Filter_S f;
    f.id(L"fParentID", lineId);
    f.id(L"fMapID", mapId);
    f.rect(L"fPosX", L"fPosY", pixels);
    f.box(L"fLongitude", L"fLatitude", box);
    // The range 5 to 20 returns orders 5 through 20. A start of 0 or a negative end adds no
    // condition, so 0 to 20 returns points of any order.
    if (orderFrom != 0 && orderTo >= 0)
        f.intRange(L"fOrder", orderFrom, orderTo);
    return runQuery(list, code, f, L"fOrder");
}

int hxlDb_C::queryLines(utList_C& list, int code, uint32_t parentId, uint32_t viaPointId, uint32_t mapId,
                        bool groupsOnly, const wchar_t* name)
{
    if (layoutOf(code) != 9)
        return 0;
    Filter_S f;
    f.id(L"fParentID", parentId);
    f.id(L"fVPID", viaPointId);
    f.id(L"fMapID", mapId);
    // When not set, groups and ordinary lines are returned together.
    if (groupsOnly)
        f.flag(L"fIsGroup", 1);
    f.name(L"fName", name);
    return runQuery(list, code, f, nullptr);
}

int hxlDb_C::queryViaPoints(utList_C& list, int code, uint32_t lineId, uint32_t poiId, uint32_t wayPointId,
                            const wchar_t* name)
{
    if (layoutOf(code) != 20)
        return 0;
    Filter_S f;
    f.id(L"fParentID", lineId);
    f.id(L"fPOIID", poiId);
    f.id(L"fWPID", wayPointId);
    f.name(L"fName", name);
    // Via points come back in their stored order, whereas queryLines asks for none.
    return runQuery(list, code, f, L"fOrder");
}
