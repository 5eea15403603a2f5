/*
 * Describes the tables of a project database as data and derives the SQL text and the record
 * transfer from it. Each kLayoutN array lists a layout's columns in file order, with the kind and
 * byte offset of the record field behind each, and kSchema pairs the tables with those layouts.
 * The per-layout statement builders, hxlBindRecord, hxlReadRecord and hxlClearRecord all look a
 * layout up through hxlLayoutColumns, so an array's order fixes the CREATE columns, the parameter
 * numbers and the column indices together. Every layout must begin with fID and fZero, because
 * loops here skip them by index.
 */
#include "hxlSchema.h"

#include "hxlControlPoint.h"
#include "hxlFile.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlSqlite.h"
#include "hxlStyle.h"
#include "hxlTag.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "zqStrPool.h"

#include "Platform/sqlite/SqliteStmt.h"

#include <cstring>
#include <iterator>

// The records derive from their header without virtual members, so GCC lays every field at
// a fixed offset; offsetof on them is exact even though the classes are not standard-layout.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// clang-format off
#define HXL_COL(cls, col, type, kind, member) {L##col, L##type, kind, offsetof(cls, member)}
// Both columns carry offset 0 because their kinds are served from named header members, not
// through the offset. The key type is INT rather than INTEGER, so SQLite does not make fID an
// alias of the rowid; it is an ordinary column with a unique index.
#define HXL_HEAD {L"fID", L"INT PRIMARY KEY", hxlColId, 0}, {L"fZero", L"INT", hxlColZero, 0}
// clang-format on

const hxlColumn_S kLayout1[] = {
    HXL_HEAD,
    HXL_COL(hxlType_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlType_C, "fIcon", "VARCHAR(256)", hxlColText, m_pIcon),
    HXL_COL(hxlType_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlType_C, "fValID", "INT", hxlColI32, m_nValId),
    HXL_COL(hxlType_C, "fOrder", "INT", hxlColI32, m_nOrder),
    {L"fUserFlag", L"INT", hxlColHdrFlag, 0},
    HXL_COL(hxlType_C, "fVStyleID", "INT", hxlColI32, m_nVStyleId),
};
// The offsets come from hxlTag_C, but kSchema also gives this layout to FileD with hxlFile_C
// records. hxlFile_C therefore has to keep these four fields at the same offsets, or its rows are
// read into the wrong memory.
const hxlColumn_S kLayout2[] = {
    HXL_HEAD,
    HXL_COL(hxlTag_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlTag_C, "fObjType", "INT", hxlColU8, m_nObjType),
    HXL_COL(hxlTag_C, "fDescription", "VARCHAR(256)", hxlColText, m_pDescription),
    HXL_COL(hxlTag_C, "fUserText", "TEXT", hxlColText, m_pUserText),
};
const hxlColumn_S kLayout3[] = {
    HXL_HEAD,
    HXL_COL(hxlValueDef_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlValueDef_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlValueDef_C, "fObjType", "INT", hxlColU8, m_nObjType),
    HXL_COL(hxlValueDef_C, "fNextID", "INT", hxlColI32, m_nNextId),
    HXL_COL(hxlValueDef_C, "fPrevID", "INT", hxlColI32, m_nPrevId),
    {L"fUserFlag", L"INT", hxlColHdrFlag, 0},
};
// Shared by NTag, FTag and VSTag, so a column added here changes all three tables. A link names
// each end by table code and id; both are needed, since ids count separately in each table.
const hxlColumn_S kLayout4[] = {
    HXL_HEAD,
    HXL_COL(hxlLink_C, "fStartType", "INT", hxlColU8, m_nStartType),
    HXL_COL(hxlLink_C, "fStartID", "INT", hxlColI32, m_nStartId),
    HXL_COL(hxlLink_C, "fEndType", "INT", hxlColU8, m_nEndType),
    HXL_COL(hxlLink_C, "fEndID", "INT", hxlColI32, m_nEndId),
};
const hxlColumn_S kLayout5[] = {
    HXL_HEAD,
    HXL_COL(hxlValue_C, "fStartType", "INT", hxlColU8, m_nStartType),
    HXL_COL(hxlValue_C, "fStartID", "INT", hxlColI32, m_nStartId),
    HXL_COL(hxlValue_C, "fEndType", "INT", hxlColU8, m_nEndType),
    HXL_COL(hxlValue_C, "fEndID", "INT", hxlColI32, m_nEndId),
    HXL_COL(hxlValue_C, "fValue", "TEXT", hxlColText, m_pValue),
};
const hxlColumn_S kLayout6[] = {
    HXL_HEAD,
    HXL_COL(hxlControlPoint_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlControlPoint_C, "fPosX", "INT", hxlColI32, m_nPosX),
    HXL_COL(hxlControlPoint_C, "fPosY", "INT", hxlColI32, m_nPosY),
    HXL_COL(hxlControlPoint_C, "fLongitude", "DOUBLE", hxlColDouble, m_dLongitude),
    HXL_COL(hxlControlPoint_C, "fLatitude", "DOUBLE", hxlColDouble, m_dLatitude),
    HXL_COL(hxlControlPoint_C, "fName", "TEXT", hxlColText, m_pName),
};
// fLongitude and fLatitude hold the integer position m_nPosX and m_nPosY, written as doubles; the
// real coordinates are in fRealLong and fRealLati. Layouts 6 and 8 keep the real coordinates under
// the names fLongitude and fLatitude, so the columns cannot be treated alike across tables.
const hxlColumn_S kLayout7[] = {
    HXL_HEAD,
    HXL_COL(hxlPOI_C, "fName", "VARCHAR(128)", hxlColText, m_pName),
    HXL_COL(hxlPOI_C, "fTypeID", "INT", hxlColI32, m_nTypeId),
    HXL_COL(hxlPOI_C, "fMapID", "INT", hxlColI32, m_nMapId),
    HXL_COL(hxlPOI_C, "fLongitude", "DOUBLE", hxlColPixel, m_nPosX),
    HXL_COL(hxlPOI_C, "fLatitude", "DOUBLE", hxlColPixel, m_nPosY),
    HXL_COL(hxlPOI_C, "fRealLong", "DOUBLE", hxlColDouble, m_dLongitude),
    HXL_COL(hxlPOI_C, "fRealLati", "DOUBLE", hxlColDouble, m_dLatitude),
    HXL_COL(hxlPOI_C, "fAltitude", "DOUBLE", hxlColDouble, m_dAltitude),
};
const hxlColumn_S kLayout8[] = {
    HXL_HEAD,
    HXL_COL(hxlWayPoint_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlWayPoint_C, "fNextID", "INT", hxlColI32, m_nNextId),
    HXL_COL(hxlWayPoint_C, "fGPSLogID", "INT", hxlColI32, m_nGpsLogId),
    HXL_COL(hxlWayPoint_C, "fMapID", "INT", hxlColI32, m_nMapId),
    HXL_COL(hxlWayPoint_C, "fPosX", "INT", hxlColI32, m_nPosX),
    HXL_COL(hxlWayPoint_C, "fPosY", "INT", hxlColI32, m_nPosY),
    HXL_COL(hxlWayPoint_C, "fLongitude", "DOUBLE", hxlColDouble, m_dLongitude),
    HXL_COL(hxlWayPoint_C, "fLatitude", "DOUBLE", hxlColDouble, m_dLatitude),
    HXL_COL(hxlWayPoint_C, "fAltitude", "DOUBLE", hxlColDouble, m_dAltitude),
    HXL_COL(hxlWayPoint_C, "fOrder", "INT", hxlColI32, m_nOrder),
    HXL_COL(hxlWayPoint_C, "fTemperature", "DOUBLE", hxlColDouble, m_dTemperature),
    HXL_COL(hxlWayPoint_C, "fMBar", "DOUBLE", hxlColDouble, m_dMBar),
    HXL_COL(hxlWayPoint_C, "fBPM", "DOUBLE", hxlColDouble, m_dBPM),
    HXL_COL(hxlWayPoint_C, "fRPM", "DOUBLE", hxlColDouble, m_dRPM),
    HXL_COL(hxlWayPoint_C, "fMBarAlti", "DOUBLE", hxlColDouble, m_dMBarAlti),
    HXL_COL(hxlWayPoint_C, "fRPMSpeed", "DOUBLE", hxlColDouble, m_dRPMSpeed),
};
const hxlColumn_S kLayout9[] = {
    HXL_HEAD,
    HXL_COL(hxlLine_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlLine_C, "fTypeID", "INT", hxlColI32, m_nTypeId),
    HXL_COL(hxlLine_C, "fIsGroup", "INT", hxlColU8, m_nIsGroup),
    HXL_COL(hxlLine_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlLine_C, "fVPID", "INT", hxlColI32, m_nVPId),
    HXL_COL(hxlLine_C, "fStartID", "INT", hxlColI32, m_nStartId),
    HXL_COL(hxlLine_C, "fEndID", "INT", hxlColI32, m_nEndId),
    HXL_COL(hxlLine_C, "f1stWPID", "INT", hxlColI32, m_n1stWPId),
    HXL_COL(hxlLine_C, "fLstWPID", "INT", hxlColI32, m_nLstWPId),
    HXL_COL(hxlLine_C, "fMapID", "INT", hxlColI32, m_nMapId),
};
const hxlColumn_S kLayout16[] = {
    HXL_HEAD,
    HXL_COL(hxlMap_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlMap_C, "fFile", "VARCHAR(256)", hxlColText, m_pFile),
    HXL_COL(hxlMap_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlMap_C, "fBeCal", "INT", hxlColU8, m_nBeCal),
    HXL_COL(hxlMap_C, "fOrder", "INT", hxlColI32, m_nOrder),
    HXL_COL(hxlMap_C, "fMapLevel", "INT", hxlColU8, m_nMapLevel),
    HXL_COL(hxlMap_C, "fMapGSize", "INT", hxlColU16, m_nMapGSize),
    HXL_COL(hxlMap_C, "fMapWidth", "INT", hxlColI32, m_nMapWidth),
    HXL_COL(hxlMap_C, "fMapHeight", "INT", hxlColI32, m_nMapHeight),
    HXL_COL(hxlMap_C, "fMapGlobal", "INT", hxlColU8, m_nMapGlobal),
    HXL_COL(hxlMap_C, "fMapLBLong", "DOUBLE", hxlColDouble, m_dLBLong),
    HXL_COL(hxlMap_C, "fMapLBLati", "DOUBLE", hxlColDouble, m_dLBLati),
    HXL_COL(hxlMap_C, "fMapLULong", "DOUBLE", hxlColDouble, m_dLULong),
    HXL_COL(hxlMap_C, "fMapLULati", "DOUBLE", hxlColDouble, m_dLULati),
    HXL_COL(hxlMap_C, "fMapRULong", "DOUBLE", hxlColDouble, m_dRULong),
    HXL_COL(hxlMap_C, "fMapRULati", "DOUBLE", hxlColDouble, m_dRULati),
    HXL_COL(hxlMap_C, "fMapRBLong", "DOUBLE", hxlColDouble, m_dRBLong),
    HXL_COL(hxlMap_C, "fMapRBLati", "DOUBLE", hxlColDouble, m_dRBLati),
};
// Here fUserFlag is a 32-bit field of hxlProp_C, not the one-byte header flag that layouts 1 and 3
// store under the same name. The header flag of a property does not reach the file.
#define HXL_PROP_HEAD                                                                                        \
    HXL_HEAD, HXL_COL(hxlProp_C, "fName", "VARCHAR(256)", hxlColText, m_pName),                              \
        HXL_COL(hxlProp_C, "fObjType", "INT", hxlColU8, m_nObjType),                                         \
        HXL_COL(hxlProp_C, "fObjID", "INT", hxlColI32, m_nObjId),                                            \
        HXL_COL(hxlProp_C, "fUserFlag", "INT", hxlColI32, m_nPropFlag)
// Layouts 17, 18 and 19 differ only in fValue, which picks one of three value members of
// hxlProp_C. The layout passed along with a record must match its table, or another member is
// used.
const hxlColumn_S kLayout17[] = {
    HXL_PROP_HEAD,
    HXL_COL(hxlProp_C, "fValue", "INT", hxlColI32, m_nIntValue),
};
const hxlColumn_S kLayout18[] = {
    HXL_PROP_HEAD,
    HXL_COL(hxlProp_C, "fValue", "DOUBLE", hxlColDouble, m_dDoubleValue),
};
const hxlColumn_S kLayout19[] = {
    HXL_PROP_HEAD,
    HXL_COL(hxlProp_C, "fValue", "TEXT", hxlColText, m_pTextValue),
};
const hxlColumn_S kLayout20[] = {
    HXL_HEAD,
    HXL_COL(hxlViaPoint_C, "fName", "VARCHAR(128)", hxlColText, m_pName),
    HXL_COL(hxlViaPoint_C, "fTypeID", "INT", hxlColI32, m_nTypeId),
    HXL_COL(hxlViaPoint_C, "fParentID", "INT", hxlColI32, m_nParentId),
    HXL_COL(hxlViaPoint_C, "fPOIID", "INT", hxlColI32, m_nPOIId),
    HXL_COL(hxlViaPoint_C, "fWPID", "INT", hxlColI32, m_nWPId),
    HXL_COL(hxlViaPoint_C, "fVPID", "INT", hxlColI32, m_nNextId),
    HXL_COL(hxlViaPoint_C, "fOrder", "INT", hxlColI32, m_nOrder),
};
const hxlColumn_S kLayout21[] = {
    HXL_HEAD,
    HXL_COL(hxlGpsLog_C, "fGPSTime1", "INT", hxlColI32, m_nGPSTime1),
    HXL_COL(hxlGpsLog_C, "fGPSTime2", "INT", hxlColI32, m_nGPSTime2),
    HXL_COL(hxlGpsLog_C, "fGPSSpeed", "DOUBLE", hxlColDouble, m_dSpeed),
    HXL_COL(hxlGpsLog_C, "fGSensorX", "DOUBLE", hxlColDouble, m_dGSensorX),
    HXL_COL(hxlGpsLog_C, "fGSensorY", "DOUBLE", hxlColDouble, m_dGSensorY),
    HXL_COL(hxlGpsLog_C, "fGSensorZ", "DOUBLE", hxlColDouble, m_dGSensorZ),
};
// The fill and border colours are packed 32-bit values that pass through a signed column, so one
// whose top byte is 128 or more appears negative in the file: 0xFF0000FF is stored as -16776961.
const hxlColumn_S kLayout22[] = {
    HXL_HEAD,
    HXL_COL(hxlStyle_C, "fName", "VARCHAR(256)", hxlColText, m_pName),
    HXL_COL(hxlStyle_C, "fVSDefineType", "INT", hxlColU8, m_nDefineType),
    HXL_COL(hxlStyle_C, "fVSStyleType", "INT", hxlColU16, m_nStyleType),
    HXL_COL(hxlStyle_C, "fVSPattern", "INT", hxlColI32, m_nPattern),
    HXL_COL(hxlStyle_C, "fVSWidth", "INT", hxlColI32, m_nWidth),
    HXL_COL(hxlStyle_C, "fVSHeight", "INT", hxlColI32, m_nHeight),
    HXL_COL(hxlStyle_C, "fVSFColor", "INT", hxlColI32, m_nFColor),
    HXL_COL(hxlStyle_C, "fVSBColor", "INT", hxlColI32, m_nBColor),
    HXL_COL(hxlStyle_C, "fVSOColor", "INT", hxlColI32, m_nOColor),
    HXL_COL(hxlStyle_C, "fVSFontSize", "INT", hxlColI32, m_nFontSize),
    HXL_COL(hxlStyle_C, "fVSFontName", "VARCHAR(128)", hxlColText, m_pFontName),
    HXL_COL(hxlStyle_C, "fVSPatternName", "VARCHAR(128)", hxlColText, m_pPatternName),
    HXL_COL(hxlStyle_C, "fVSIconName", "VARCHAR(128)", hxlColText, m_pIconName),
};

// recordSize has to be the size of a class that fits the layout's offsets, because field() reaches
// into the record by offset alone.
const hxlSchemaEntry_S kSchema[] = {
    {HXL_TYPED, 1, sizeof(hxlType_C), L"TypeD"},
    {HXL_TAGD, 2, sizeof(hxlTag_C), L"TagD"},
    {HXL_FILED, 2, sizeof(hxlFile_C), L"FileD"},
    {HXL_VALD, 3, sizeof(hxlValueDef_C), L"ValD"},
    {HXL_NTAG, 4, sizeof(hxlLink_C), L"NTag"},
    {HXL_FTAG, 4, sizeof(hxlLink_C), L"FTag"},
    {HXL_VAL, 5, sizeof(hxlValue_C), L"Val"},
    {HXL_CP, 6, sizeof(hxlControlPoint_C), L"CP"},
    {HXL_POI, 7, sizeof(hxlPOI_C), L"POI"},
    {HXL_WP, 8, sizeof(hxlWayPoint_C), L"WP"},
    {HXL_LINE, 9, sizeof(hxlLine_C), L"Line"},
    {HXL_MAP, 16, sizeof(hxlMap_C), L"Map"},
    {HXL_PROPINT, 17, sizeof(hxlProp_C), L"PropInt"},
    {HXL_PROPDOUBLE, 18, sizeof(hxlProp_C), L"PropDouble"},
    {HXL_PROPTEXT, 19, sizeof(hxlProp_C), L"PropText"},
    {HXL_VP, 20, sizeof(hxlViaPoint_C), L"VP"},
    {HXL_GPSLOG, 21, sizeof(hxlGpsLog_C), L"GPSLog"},
    {HXL_VSTYLE, 22, sizeof(hxlStyle_C), L"VStyle"},
    {HXL_VSTAG, 4, sizeof(hxlLink_C), L"VSTag"},
    {0, 0, 0, nullptr},
};

// Reaches a record's field by its byte offset. T must be exactly as wide as the member behind the
// column, and the hxlObject_C part has to sit at the start of the derived record, since the
// offsets are counted from there.
template <class T> T& field(hxlObject_C* record, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(record) + offset);
}

template <class T> T field(const hxlObject_C* record, size_t offset)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(record) + offset);
}

// Binds one column's value to a parameter, counted from 1. This switch is the counterpart of those
// in hxlReadRecord and hxlClearRecord, so a new kind has to be added to all three. A kind not
// listed ends in false, which stops hxlBindRecord.
bool bindColumn(CSqliteStmt& st, int index, const hxlColumn_S& col, const hxlObject_C* record)
{
    switch (col.kind)
    {
    case hxlColId:
        return st.bindInt(index, static_cast<int32_t>(record->m_nId)).ok();
    case hxlColZero:
        return st.bindInt(index, record->m_nDeleted).ok();
    case hxlColHdrFlag:
        return st.bindInt(index, record->m_nUserFlag).ok();
    case hxlColU8:
        return st.bindInt(index, field<uint8_t>(record, col.offset)).ok();
    case hxlColU16:
        return st.bindInt(index, field<uint16_t>(record, col.offset)).ok();
    case hxlColI32:
        return st.bindInt(index, field<int32_t>(record, col.offset)).ok();
    case hxlColDouble:
        return st.bindDouble(index, field<double>(record, col.offset)).ok();
    case hxlColPixel:
        return st.bindDouble(index, static_cast<double>(field<int32_t>(record, col.offset))).ok();
    case hxlColText: {
        // An absent text is NULL in the column.
        const wchar_t* text = field<const wchar_t*>(record, col.offset);
        return (text ? st.bindText(index, std::wstring_view(text)) : st.bindNull(index)).ok();
    }
    }
    return false;
}

// Lists the names from index from up to but not including to, each followed by the text in each.
// For layout 4, the range 1 to 3 with "=?" and ", " gives "fZero=?, fStartType=?". An empty range
// gives an empty text.
std::wstring joined(const hxlColumn_S* cols, int from, int to, const wchar_t* each, const wchar_t* separator)
{
    std::wstring out;
    for (int i = from; i < to; ++i)
    {
        if (i > from)
            out += separator;
        out += cols[i].name;
        out += each;
    }
    return out;
}
} // namespace

const hxlSchemaEntry_S* hxlGetSchema()
{
    return kSchema;
}

const hxlColumn_S* hxlLayoutColumns(int layout, int* count)
{
    const hxlColumn_S* cols = nullptr;
    int n = 0;
// The count is taken from the array itself, so a column added to a layout needs no change here; a
// new layout needs its own line below.
#define HXL_CASE(k)                                                                                          \
    case k:                                                                                                  \
        cols = kLayout##k;                                                                                   \
        n = static_cast<int>(std::size(kLayout##k));                                                         \
        break;
    switch (layout)
    {
        HXL_CASE(1)
        HXL_CASE(2)
        HXL_CASE(3)
        HXL_CASE(4)
        HXL_CASE(5)
        HXL_CASE(6)
        HXL_CASE(7)
        HXL_CASE(8)
        HXL_CASE(9)
        HXL_CASE(16)
        HXL_CASE(17)
        HXL_CASE(18)
        HXL_CASE(19)
        HXL_CASE(20)
        HXL_CASE(21)
        HXL_CASE(22)
    default:
        break;
    }
#undef HXL_CASE
    if (count)
        *count = n;
    return cols;
}

// For layout 4 and table NTag the text is "CREATE TABLE NTag (fID INT PRIMARY KEY, fZero INT,
// fStartType INT, fStartID INT, fEndType INT, fEndID INT);". The table name goes in without
// quotes, so it has to be a plain identifier.
std::wstring hxlCreateTableSql(int layout, const wchar_t* table)
{
    int n = 0;
    const hxlColumn_S* cols = hxlLayoutColumns(layout, &n);
    if (!cols || !table)
        return {};
    std::wstring sql = L"CREATE TABLE ";
    sql += table;
    sql += L" (";
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            sql += L", ";
        sql += cols[i].name;
        sql += L' ';
        sql += cols[i].sqlType;
    }
    sql += L");";
    return sql;
}

// The statement names no columns, so SQLite matches values to columns by position, and a table
// with another number of columns makes the prepare fail. Layout 4 gives six question marks: four
// columns of its own plus fID and fZero.
std::wstring hxlInsertSql(int layout, const wchar_t* table)
{
    int n = 0;
    if (!hxlLayoutColumns(layout, &n) || !table)
        return {};
    std::wstring sql = L"INSERT INTO ";
    sql += table;
    sql += L" VALUES (";
    for (int i = 0; i < n; ++i)
        sql += i > 0 ? L", ?" : L"?";
    sql += L");";
    return sql;
}

// fID is cols[0], so it is left out of the SET list and becomes the last parameter. hxlBindRecord
// relies on this numbering when forUpdate is true.
std::wstring hxlUpdateSql(int layout, const wchar_t* table)
{
    int n = 0;
    const hxlColumn_S* cols = hxlLayoutColumns(layout, &n);
    if (!cols || !table)
        return {};
    std::wstring sql = L"UPDATE ";
    sql += table;
    sql += L" SET ";
    sql += joined(cols, 1, n, L"=?", L", ");
    sql += L" WHERE ";
    sql += cols[0].name;
    sql += L"=? ;";
    return sql;
}

std::wstring hxlSummaryCreateSql()
{
    return std::wstring(L"CREATE TABLE ") + kHxlSummaryTable +
           L" (fUserType INT, fDBType INT, fObjNo INT, fObjFreeNo INT, fTypeName VARCHAR(128));";
}

// The layout must be the one the statement was built from. The first column that fails ends the
// work with false while earlier parameters stay bound, so the caller must not step the statement
// then.
bool hxlBindRecord(CSqliteStmt& stmt, int layout, const hxlObject_C* record, bool forUpdate)
{
    int n = 0;
    const hxlColumn_S* cols = hxlLayoutColumns(layout, &n);
    if (!cols || !record)
        return false;
    if (!forUpdate)
    {
        for (int i = 0; i < n; ++i)
            if (!bindColumn(stmt, i + 1, cols[i], record))
                return false;
        return true;
    }
    // Skipping fID makes column i parameter i, and the id takes parameter n. With the six columns
    // of layout 4, fZero is 1, fEndID is 5 and fID is 6.
    for (int i = 1; i < n; ++i)
        if (!bindColumn(stmt, i, cols[i], record))
            return false;
    return bindColumn(stmt, n, cols[0], record);
}

// Fills the record from the row on which sql stands. The query must return the layout's columns in
// file order, fID first, since only positions are used. Every field behind a later column is
// overwritten, so no value from an earlier use of the record survives there; the id and the
// deleted flag are not touched.
void hxlReadRecord(hxlSqlite_C& sql, int layout, hxlObject_C* record, zqStrPool_C& pool)
{
    int n = 0;
    const hxlColumn_S* cols = hxlLayoutColumns(layout, &n);
    if (!cols || !record)
        return;
    // Starting at 2 passes over fID and fZero. hxlSqlite_C counts columns from 1, so the first one
    // read is number 3.
    for (int i = 2; i < n; ++i)
    {
        const hxlColumn_S& col = cols[i];
        const int index = i + 1;
        switch (col.kind)
        {
        case hxlColHdrFlag:
            record->m_nUserFlag = static_cast<uint8_t>(sql.columnInt(index));
            break;
        // Only the low byte is kept: a stored 300 would come back as 44.
        case hxlColU8:
            field<uint8_t>(record, col.offset) = static_cast<uint8_t>(sql.columnInt(index));
            break;
        case hxlColU16:
            field<uint16_t>(record, col.offset) = static_cast<uint16_t>(sql.columnInt(index));
            break;
        case hxlColI32:
            field<int32_t>(record, col.offset) = sql.columnInt(index);
            break;
        case hxlColDouble:
            field<double>(record, col.offset) = sql.columnDouble(index);
            break;
        // The cast cuts toward zero: 12.7 becomes 12 and -12.7 becomes -12. Values written by
        // bindColumn are whole and come back unchanged.
        case hxlColPixel:
            field<int32_t>(record, col.offset) = static_cast<int32_t>(sql.columnDouble(index));
            break;
        case hxlColText: {
            // The next columnText call overwrites this buffer, so the text has to be interned
            // before another text column is read. The record holds only the pool's pointer, so the
            // pool must outlive it. A NULL column gives a null pointer, matching what bindColumn
            // writes for one.
            const wchar_t* text = sql.columnText(index);
            field<const wchar_t*>(record, col.offset) = text ? pool.intern(text) : nullptr;
            break;
        }
        default:
            break;
        }
    }
}

// Sets the fields that hxlReadRecord fills to zero or null, going by the layout's columns; a
// member without a column keeps its value, apart from the header's user flag. Texts are dropped as
// pointers and not freed here. An unknown layout changes nothing.
void hxlClearRecord(int layout, hxlObject_C* record)
{
    int n = 0;
    const hxlColumn_S* cols = hxlLayoutColumns(layout, &n);
    if (!cols || !record)
        return;
    // Cleared for every layout, also for those without a hxlColHdrFlag column, so the loop can
    // leave that kind to its default case.
    record->m_nUserFlag = 0;
    for (int i = 2; i < n; ++i)
    {
        const hxlColumn_S& col = cols[i];
        switch (col.kind)
        {
        case hxlColU8:
            field<uint8_t>(record, col.offset) = 0;
            break;
        case hxlColU16:
            field<uint16_t>(record, col.offset) = 0;
            break;
        case hxlColI32:
        case hxlColPixel:
            field<int32_t>(record, col.offset) = 0;
            break;
        case hxlColDouble:
            field<double>(record, col.offset) = 0.0;
            break;
        case hxlColText:
            field<const wchar_t*>(record, col.offset) = nullptr;
            break;
        default:
            break;
        }
    }
}
