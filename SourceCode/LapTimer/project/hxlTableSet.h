#pragma once
// The tables of one project database on its SQLite connection: the schema check, the summary
// table with its counts, creating a new file, upgrading and loading an existing one, and the
// one long transaction every statement runs in. The rows of each table are written by an INSERT
// and an UPDATE prepared once for the open connection; the summary counts are written once,
// just before the transaction commits.

#include "hxlSqlite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class hxlDb_C;
class hxlObject_C;
class hxlRecordStore_C;
struct hxlSchemaEntry_S;
class zqStrPool_C;

struct hxlTableDesc_S
{
    uint8_t code;
    uint8_t layout;
    size_t recordSize;
    // As read from the summary table at open; 0 for a new file.
    uint32_t objNo;
    uint32_t objFreeNo;
    const wchar_t* name;
    hxlRecordStore_C* store;
    // Counts to write to the summary row before the transaction commits.
    bool countsPending;
    uint32_t pendingObjNo;
    uint32_t pendingFreeNo;
};

class hxlTableSet_C
{
public:
    explicit hxlTableSet_C(hxlDb_C* owner);
    ~hxlTableSet_C();
    hxlTableSet_C(const hxlTableSet_C&) = delete;
    hxlTableSet_C& operator=(const hxlTableSet_C&) = delete;

    bool open(const hxlSchemaEntry_S* schema, const wchar_t* path, uint8_t handle, zqStrPool_C& pool);
    // Commits, closes the connection and frees the stores.
    void close();
    // Rolls back instead of committing, for an open that failed half-way.
    void abandon();

    bool beginTransaction();
    bool commitTransaction();
    // prepare (inside the transaction), bind, step once, finalize.
    bool run(const std::wstring& sql, const std::function<bool(hxlSqlite_C&)>& bind = {});
    // The summary row of a table: its allocated and free counts, written at once.
    bool writeCounts(uint8_t code, uint32_t objNo, uint32_t objFreeNo);
    // The same, written with the transaction's commit (the last counts noted for a table win).
    void noteCounts(uint8_t code, uint32_t objNo, uint32_t objFreeNo);
    // A record's row by the table's kept INSERT (a new id) or UPDATE (by id), inside the
    // transaction. False when the statement does not compile, a value cannot bind, or it fails.
    bool insertRow(const hxlTableDesc_S& desc, const hxlObject_C* record);
    bool updateRow(const hxlTableDesc_S& desc, const hxlObject_C* record);

    // Null for a code that is not in the schema (descriptor 0 is the version row).
    hxlTableDesc_S* getDesc(int code);
    int getTableCount() const { return m_nTableCount; }
    bool isIdentity() const { return m_bIdentity; }
    bool inTransaction() const { return m_bInTransaction; }
    hxlSqlite_C& getSql() { return m_sql; }

    bool upgradeSchema(int version);
    bool upgradeTo10();
    bool upgradeTo11();
    bool upgradeTo12();
    bool upgradeTo13();
    bool upgradeTo14();
    bool upgradeTo15();
    bool upgradeTo16();

private:
    bool checkSchema(const hxlSchemaEntry_S* schema);
    bool buildDescriptors(const hxlSchemaEntry_S* schema, uint8_t handle, zqStrPool_C& pool);
    bool createTables();
    bool readSummary(zqStrPool_C& pool);
    bool matchSummary(zqStrPool_C& pool, int* version);
    bool loadTables(zqStrPool_C& pool);
    bool loadTable(hxlTableDesc_S& desc, zqStrPool_C& pool);
    bool insertSummaryRow(int userType, int dbType, const wchar_t* name);
    bool setVersion(int version);
    bool alterAdd(const wchar_t* table, const wchar_t* column, const wchar_t* typeAndDefault);
    bool writePendingCounts();
    bool writeRow(const hxlTableDesc_S& desc, const hxlObject_C* record, bool update);
    // Finalised before the connection closes, which they would otherwise keep open.
    void dropRowStmts();

    hxlDb_C* m_pOwner;
    bool m_bIdentity = true;
    bool m_bInTransaction = false;
    int m_nTableCount = 0;
    std::vector<hxlTableDesc_S> m_descs;
    std::vector<std::unique_ptr<hxlRecordStore_C>> m_stores;
    // Per descriptor: [0] INSERT, [1] UPDATE; prepared when first used.
    std::vector<std::array<CSqliteStmt, 2>> m_rowStmts;
    CSqliteStmt m_countsStmt;
    hxlSqlite_C m_sql;
};
