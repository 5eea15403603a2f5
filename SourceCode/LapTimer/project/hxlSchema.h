#pragma once
// The file format of a project database: the table list, each layout's columns in file order
// and the statements built from them. Every column maps onto one field of the record.

#include <cstddef>
#include <cstdint>
#include <string>

class CSqliteStmt;
class hxlObject_C;
class hxlSqlite_C;
class zqStrPool_C;

// One table of the schema; a list ends with an entry whose code is 0.
struct hxlSchemaEntry_S
{
    uint8_t code;
    uint8_t layout;
    size_t recordSize;
    const wchar_t* name;
};

enum hxlColumnKind_E : uint8_t
{
    hxlColId,      // fID: the header's id
    hxlColZero,    // fZero: the header's deleted flag
    hxlColHdrFlag, // the header's one-byte user flag
    hxlColU8,
    hxlColU16,
    hxlColI32,
    hxlColDouble,
    hxlColText,
    hxlColPixel, // an int32 field stored as a double, read back truncated
};

struct hxlColumn_S
{
    const wchar_t* name;
    const wchar_t* sqlType;
    uint8_t kind;
    size_t offset;
};

constexpr int kHxlDbVersion = 16;
constexpr const wchar_t* kHxlSummaryTable = L"OB_HXLLib";

// The nineteen tables, code = position, ended by a zero entry.
const hxlSchemaEntry_S* hxlGetSchema();
// Null for a layout that does not exist (10 to 15 and beyond 22).
const hxlColumn_S* hxlLayoutColumns(int layout, int* count);

// Empty text for a layout that does not exist.
std::wstring hxlCreateTableSql(int layout, const wchar_t* table);
std::wstring hxlInsertSql(int layout, const wchar_t* table);
std::wstring hxlUpdateSql(int layout, const wchar_t* table);
std::wstring hxlSummaryCreateSql();

// Binds every parameter of a prepared INSERT (forUpdate false: fID first) or UPDATE (fID last) of
// the layout. An absent text binds NULL, so a statement kept from row to row carries nothing over.
bool hxlBindRecord(CSqliteStmt& stmt, int layout, const hxlObject_C* record, bool forUpdate);
// Copies the columns of the current row after fID and fZero into the record; texts interned.
void hxlReadRecord(hxlSqlite_C& sql, int layout, hxlObject_C* record, zqStrPool_C& pool);
// Clears every stored field but the id; the header stays.
void hxlClearRecord(int layout, hxlObject_C* record);
