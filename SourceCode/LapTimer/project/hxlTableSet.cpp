/*
 * Opens one project database, brings its tables into agreement with the schema, and writes rows
 * and counts back. open checks the schema, builds a descriptor and a store for each entry, then
 * either creates the tables or reads the summary, upgrades an older file and loads the rows.
 * m_descs and m_rowStmts share their indexes, and descriptor 0 stands for the version row.
 * Statements start the shared transaction on demand; close commits it and abandon rolls it back.
 * After a failed open the caller has to choose abandon, because the destructor goes through close
 * and would commit.
 */
#include "hxlTableSet.h"

#include "hxlObject.h"
#include "hxlRecordStore.h"
#include "hxlSchema.h"

#include "zqStrPool.h"

#include <cwchar>

hxlTableSet_C::hxlTableSet_C(hxlDb_C* owner) : m_pOwner(owner) {}

hxlTableSet_C::~hxlTableSet_C()
{
    close();
}

bool hxlTableSet_C::beginTransaction()
{
    if (m_bInTransaction)
        return true;
    const bool ok = m_sql.transaction(true);
    // Set even when the transaction could not start, so a broken connection is not asked again and again.
    m_bInTransaction = true;
    return ok;
}

bool hxlTableSet_C::commitTransaction()
{
    // No counts can be waiting here, since noteCounts starts a transaction before it marks a
    // descriptor.
    if (!m_bInTransaction)
        return true;
    // Written before the commit so that rows and their totals reach the file together. A failed
    // count does not hold back the commit; it only turns the result false.
    const bool counted = writePendingCounts();
    m_bInTransaction = false;
    return m_sql.transaction(false) && counted;
}

bool hxlTableSet_C::run(const std::wstring& sql, const std::function<bool(hxlSqlite_C&)>& bind)
{
    // Generated SQL is passed straight in, so an empty text counts as a failure.
    if (sql.empty())
        return false;
    beginTransaction();
    if (!m_sql.prepare(sql.c_str()))
        return false;
    if (bind && !bind(m_sql))
    {
        m_sql.finalize();
        return false;
    }
    const bool ok = m_sql.step(nullptr);
    m_sql.finalize();
    return ok;
}

// Leaves the descriptors alone, which lets upgradeTo12 zero the rows of tables it has just
// dropped.
bool hxlTableSet_C::writeCounts(uint8_t code, uint32_t objNo, uint32_t objFreeNo)
{
    return run(std::wstring(L"UPDATE ") + kHxlSummaryTable +
                   L" SET fObjNo=?, fObjFreeNo=? WHERE fUserType=? ;",
               [&](hxlSqlite_C& s) {
                   return s.bindInt(1, static_cast<int32_t>(objNo)) &&
                          s.bindInt(2, static_cast<int32_t>(objFreeNo)) && s.bindInt(3, code);
               });
}

// Only remembers the values: ten calls for one table in a transaction cost a single UPDATE at
// commit, carrying the tenth pair. The transaction is started here so that commitTransaction finds
// it open and writes them.
void hxlTableSet_C::noteCounts(uint8_t code, uint32_t objNo, uint32_t objFreeNo)
{
    hxlTableDesc_S* d = getDesc(code);
    if (!d)
        return;
    beginTransaction();
    d->countsPending = true;
    d->pendingObjNo = objNo;
    d->pendingFreeNo = objFreeNo;
}

bool hxlTableSet_C::writePendingCounts()
{
    bool ok = true;
    for (hxlTableDesc_S& d : m_descs)
    {
        if (!d.countsPending)
            continue;
        // Cleared before the write is tried, so a failed count is not repeated at the next commit
        // unless noteCounts marks it again.
        d.countsPending = false;
        if (!m_countsStmt.isPrepared())
            m_countsStmt.prepare(m_sql.connection().get(),
                                 std::wstring(L"UPDATE ") + kHxlSummaryTable +
                                     L" SET fObjNo=?, fObjFreeNo=? WHERE fUserType=? ;");
        m_countsStmt.bindInt(1, static_cast<int32_t>(d.pendingObjNo))
            .bindInt(2, static_cast<int32_t>(d.pendingFreeNo))
            .bindInt(3, d.code);
        const bool written = m_countsStmt.stepDone();
        m_countsStmt.reset();
        if (!written)
            m_countsStmt.clearBindings();
        // The loop goes on after a failure, so one table's error does not keep the other counts
        // from being written.
        ok = written && ok;
    }
    return ok;
}

bool hxlTableSet_C::insertRow(const hxlTableDesc_S& desc, const hxlObject_C* record)
{
    return writeRow(desc, record, false);
}

bool hxlTableSet_C::updateRow(const hxlTableDesc_S& desc, const hxlObject_C* record)
{
    return writeRow(desc, record, true);
}

bool hxlTableSet_C::writeRow(const hxlTableDesc_S& desc, const hxlObject_C* record, bool update)
{
    // The position inside m_descs selects the statement pair, so desc must refer to an element of
    // that vector, not to a copy. After close m_rowStmts is empty and the call ends here with
    // false.
    const size_t index = static_cast<size_t>(&desc - m_descs.data());
    if (index >= m_rowStmts.size() || !m_sql.isOpen())
        return false;
    beginTransaction();
    CSqliteStmt& st = m_rowStmts[index][update ? 1 : 0];
    if (!st.isPrepared())
    {
        const std::wstring sql =
            update ? hxlUpdateSql(desc.layout, desc.name) : hxlInsertSql(desc.layout, desc.name);
        if (sql.empty() || !st.prepare(m_sql.connection().get(), sql))
            return false;
    }
    const bool ok = hxlBindRecord(st, desc.layout, record, update) && st.stepDone();
    // SQLite needs a stepped statement reset before it can be bound again, so this runs after
    // success and failure alike.
    st.reset();
    if (!ok)
        st.clearBindings(); // a failed bind would fail every later row
    return ok;
}

void hxlTableSet_C::dropRowStmts()
{
    m_rowStmts.clear();
    m_countsStmt.finalize();
}

hxlTableDesc_S* hxlTableSet_C::getDesc(int code)
{
    if (code < 0 || m_descs.empty())
        return nullptr;
    // With identity codes the code is the index: code 3 is m_descs[3]. The limit is inclusive
    // because the vector holds one element more than there are tables.
    if (m_bIdentity)
        return code <= m_nTableCount ? &m_descs[static_cast<size_t>(code)] : nullptr;
    for (hxlTableDesc_S& d : m_descs)
        if (d.code == code)
            return &d;
    return &m_descs[0];
}

// Walks to the entry with code 0 that ends the list. Codes 1, 2, 3 keep m_bIdentity set; codes 1,
// 2, 4 clear it at the third entry, where 4 meets a count of 3. An empty schema is refused. It
// must run before buildDescriptors, which sizes its vectors from m_nTableCount.
bool hxlTableSet_C::checkSchema(const hxlSchemaEntry_S* schema)
{
    m_nTableCount = 0;
    m_bIdentity = true;
    for (const hxlSchemaEntry_S* e = schema; e->code != 0; ++e)
    {
        ++m_nTableCount;
        if (e->code != m_nTableCount)
        {
            m_bIdentity = false;
            if (!hxlLayoutColumns(e->layout, nullptr) || !e->name)
                return false;
        }
    }
    return m_nTableCount > 0;
}

bool hxlTableSet_C::buildDescriptors(const hxlSchemaEntry_S* schema, uint8_t handle, zqStrPool_C& pool)
{
    // Value-initialised, so counts and pending flags start at zero and matchSummary fills in only
    // what the file has.
    m_descs.assign(static_cast<size_t>(m_nTableCount) + 1, hxlTableDesc_S{});
    dropRowStmts();
    // Kept as long as m_descs, since writeRow uses one index for both.
    m_rowStmts.resize(m_descs.size());
    m_descs[0].layout = kHxlDbVersion;
    m_stores.clear();
    for (int i = 0; i < m_nTableCount; ++i)
    {
        const hxlSchemaEntry_S& e = schema[i];
        if (!hxlLayoutColumns(e.layout, nullptr) || !e.name)
            return false;
        hxlTableDesc_S& d = m_descs[static_cast<size_t>(i) + 1];
        d.code = e.code;
        d.layout = e.layout;
        d.recordSize = e.recordSize;
        // Interned so that matchSummary can compare names as pointers.
        d.name = pool.intern(e.name);
        m_stores.push_back(std::make_unique<hxlRecordStore_C>(handle, e.code, e.recordSize));
        // The descriptor borrows the store; m_stores owns it, so the two have to be cleared
        // together.
        d.store = m_stores.back().get();
    }
    return true;
}

// Both counts start at 0. A null name leaves the fifth parameter unbound, which SQLite stores as
// NULL; the version row is written that way.
bool hxlTableSet_C::insertSummaryRow(int userType, int dbType, const wchar_t* name)
{
    return run(std::wstring(L"INSERT INTO ") + kHxlSummaryTable + L" VALUES(?, ?, ?, ?, ?);",
               [&](hxlSqlite_C& s) {
                   return s.bindInt(1, userType) && s.bindInt(2, dbType) && s.bindInt(3, 0) &&
                          s.bindInt(4, 0) && (!name || s.bindText(5, name));
               });
}

// The version row goes in first and the tables follow in schema order, because matchSummary reads
// the rows back by position.
bool hxlTableSet_C::createTables()
{
    if (!run(hxlSummaryCreateSql()) || !insertSummaryRow(0, kHxlDbVersion, nullptr))
        return false;
    for (int i = 1; i <= m_nTableCount; ++i)
        if (!insertSummaryRow(m_descs[i].code, m_descs[i].layout, m_descs[i].name))
            return false;
    for (int i = 1; i <= m_nTableCount; ++i)
        if (!run(hxlCreateTableSql(m_descs[i].layout, m_descs[i].name)))
            return false;
    return true;
}

bool hxlTableSet_C::matchSummary(zqStrPool_C& pool, int* version)
{
    beginTransaction();
    if (!m_sql.prepare((std::wstring(L"SELECT * FROM ") + kHxlSummaryTable).c_str()))
        return false;
    bool hasRow = false;
    if (!m_sql.step(&hasRow) || !hasRow)
    {
        m_sql.finalize();
        return false;
    }
    *version = m_sql.columnInt(2);
    // A stored 0 is treated as version 9, the oldest that upgradeSchema accepts.
    if (*version == 0)
        *version = 9;
    // For another version only the number is reported and the descriptors stay untouched;
    // readSummary decides whether to upgrade and match again.
    if (*version != kHxlDbVersion)
    {
        m_sql.finalize();
        return true;
    }
    for (int i = 1; i <= m_nTableCount; ++i)
    {
        if (!m_sql.step(&hasRow))
            return false;
        // Fewer rows than schema entries are accepted. The remaining descriptors keep their zero
        // counts, so loadTable does not query those tables.
        if (!hasRow)
            break;
        hxlTableDesc_S& d = m_descs[static_cast<size_t>(i)];
        const wchar_t* name = m_sql.columnText(5);
        // Code, layout and name must agree row by row, so the same tables in a different order are
        // refused.
        if (m_sql.columnInt(1) != d.code || m_sql.columnInt(2) != d.layout || !name ||
            pool.intern(name) != d.name)
        {
            m_sql.finalize();
            return false;
        }
        d.objNo = static_cast<uint32_t>(m_sql.columnInt(3));
        d.objFreeNo = static_cast<uint32_t>(m_sql.columnInt(4));
    }
    m_sql.finalize();
    return true;
}

// A file newer than kHxlDbVersion is refused. After an upgrade the summary is matched a second
// time, because the first pass stopped at the version and took no counts.
bool hxlTableSet_C::readSummary(zqStrPool_C& pool)
{
    int version = 0;
    if (!matchSummary(pool, &version))
        return false;
    if (version == kHxlDbVersion)
        return true;
    if (version > kHxlDbVersion || !upgradeSchema(version))
        return false;
    return matchSummary(pool, &version) && version == kHxlDbVersion;
}

// Row ids must run from 1 without a gap: ids 1, 2, 4 fail at k = 3. The query has no ORDER BY, so
// this depends on rows coming back in id order. Running out of rows before objNo ends the load
// without an error.
bool hxlTableSet_C::loadTable(hxlTableDesc_S& d, zqStrPool_C& pool)
{
    d.store->init(d.objNo);
    if (d.objNo == 0)
        return true;
    beginTransaction();
    if (!m_sql.prepare((std::wstring(L"SELECT * FROM ") + d.name + L" ;").c_str()))
        return false;
    bool ok = true;
    for (uint32_t k = 1; k <= d.objNo; ++k)
    {
        bool hasRow = false;
        if (!m_sql.step(&hasRow))
            return false;
        if (!hasRow)
            break;
        if (static_cast<uint32_t>(m_sql.columnInt(1)) != k)
        {
            ok = false;
            break;
        }
        hxlObject_C* record = d.store->addLoadedRecord(k, m_sql.columnInt(2) != 0);
        if (!record)
        {
            ok = false;
            break;
        }
        hxlReadRecord(m_sql, d.layout, record, pool);
    }
    m_sql.finalize();
    return ok;
}

bool hxlTableSet_C::loadTables(zqStrPool_C& pool)
{
    for (int i = 1; i <= m_nTableCount; ++i)
        if (!loadTable(m_descs[static_cast<size_t>(i)], pool))
            return false;
    return true;
}

bool hxlTableSet_C::open(const hxlSchemaEntry_S* schema, const wchar_t* path, uint8_t handle,
                         zqStrPool_C& pool)
{
    if (!path || !schema)
        return false;
    bool isNew = false;
    if (!m_sql.open(path, &isNew))
        return false;
    // Started before any table is made or altered. SQLite can undo CREATE and ALTER as well, so
    // abandon takes back a half-made or half-upgraded file.
    beginTransaction();
    if (!checkSchema(schema) || !buildDescriptors(schema, handle, pool))
        return false;
    if (isNew)
    {
        if (!createTables())
            return false;
        // loadTable does this for an existing file; a new one has no rows to load, but its stores
        // still need their init.
        for (int i = 1; i <= m_nTableCount; ++i)
            m_descs[static_cast<size_t>(i)].store->init(0);
        return true;
    }
    return readSummary(pool) && loadTables(pool);
}

void hxlTableSet_C::close()
{
    if (m_sql.isOpen())
    {
        commitTransaction();
        dropRowStmts();
        m_sql.close();
    }
    // Also reached when no connection is open, which lets the destructor call close again after an
    // explicit one.
    dropRowStmts();
    m_bInTransaction = false;
    m_descs.clear();
    m_stores.clear();
}

void hxlTableSet_C::abandon()
{
    if (m_sql.isOpen() && m_bInTransaction)
    {
        m_sql.rollback();
        // Were the flag left set, close would enter commitTransaction and write pending counts
        // that belong to the rows just rolled back.
        m_bInTransaction = false;
    }
    close();
}

// Upgrades of files written by earlier versions. Columns added by ALTER go to the end of
// their table, which is how an upgraded file ends with the column order of a new one.

bool hxlTableSet_C::setVersion(int version)
{
    return run(std::wstring(L"UPDATE ") + kHxlSummaryTable + L" SET fDBType=" + std::to_wstring(version) +
               L" WHERE fUserType=0");
}

// The type text is pasted in as given. Its DEFAULT is what existing rows read in the new column;
// without one, as for CP's fName, they read NULL.
bool hxlTableSet_C::alterAdd(const wchar_t* table, const wchar_t* column, const wchar_t* typeAndDefault)
{
    return run(std::wstring(L"ALTER TABLE ") + table + L" ADD " + column + L" " + typeAndDefault);
}

bool hxlTableSet_C::upgradeSchema(int version)
{
    if (version < 9 || version > 15)
        return false;
    // Each step raises the file by one version: a file at 13 goes through upgradeTo14, then
    // upgradeTo15, and so on until kHxlDbVersion. The first failing step ends the upgrade.
    for (int v = version; v < kHxlDbVersion; ++v)
    {
        bool ok = false;
        switch (v)
        {
        case 9:
            ok = upgradeTo10();
            break;
        case 10:
            ok = upgradeTo11();
            break;
        case 11:
            ok = upgradeTo12();
            break;
        case 12:
            ok = upgradeTo13();
            break;
        case 13:
            ok = upgradeTo14();
            break;
        case 14:
            ok = upgradeTo15();
            break;
        case 15:
            ok = upgradeTo16();
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool hxlTableSet_C::upgradeTo10()
{
    if (!setVersion(10))
        return false;
    beginTransaction();
    if (!m_sql.prepare((std::wstring(L"SELECT COUNT(*) FROM ") + kHxlSummaryTable + L";").c_str()))
        return false;
    bool hasRow = false;
    const bool stepped = m_sql.step(&hasRow);
    const int n = m_sql.columnInt(1);
    m_sql.finalize();
    if (!stepped || !hasRow)
        return false;
    // n includes the version row, which makes it the next free code: with 13 rows, codes 0 to 12
    // are taken and the new tables get 13, 14 and 15. upgradeTo12 continues with a fixed 16, so it
    // counts on that numbering.
    return insertSummaryRow(n, 17, L"PropInt") && insertSummaryRow(n + 1, 18, L"PropDouble") &&
           insertSummaryRow(n + 2, 19, L"PropText") && run(hxlCreateTableSql(17, L"PropInt")) &&
           run(hxlCreateTableSql(18, L"PropDouble")) && run(hxlCreateTableSql(19, L"PropText")) &&
           alterAdd(L"TypeD", L"fOrder", L"INT DEFAULT 0 ;") &&
           alterAdd(L"Map", L"fOrder", L"INT DEFAULT 0 ;") &&
           alterAdd(L"Map", L"fMapLevel", L"INT DEFAULT 0;") &&
           alterAdd(L"Map", L"fMapGSize", L"INT DEFAULT 0;") &&
           alterAdd(L"Map", L"fMapWidth", L"INT DEFAULT 0;") &&
           alterAdd(L"Map", L"fMapHeight", L"INT DEFAULT 0;");
}

bool hxlTableSet_C::upgradeTo11()
{
    if (!setVersion(11) || !alterAdd(L"CP", L"fName", L"TEXT;") ||
        !alterAdd(L"POI", L"fRealLong", L"DOUBLE DEFAULT 0 ;") ||
        !alterAdd(L"POI", L"fRealLati", L"DOUBLE DEFAULT 0 ;") ||
        !alterAdd(L"WP", L"fPosX", L"INT DEFAULT 0 ;") || !alterAdd(L"WP", L"fPosY", L"INT DEFAULT 0 ;") ||
        !alterAdd(L"Map", L"fMapGlobal", L"INT DEFAULT 0 ;"))
        return false;
    // The order of this list becomes the column order in the file, so it must not be rearranged.
    for (const wchar_t* corner : {L"fMapLBLong", L"fMapLBLati", L"fMapLULong", L"fMapLULati", L"fMapRULong",
                                  L"fMapRULati", L"fMapRBLong", L"fMapRBLati"})
        if (!alterAdd(L"Map", corner, L"DOUBLE DEFAULT 0 ;"))
            return false;
    return true;
}

// WP and Line come back empty, so their counts are zeroed too; otherwise loadTable would set up
// stores for rows that are gone.
bool hxlTableSet_C::upgradeTo12()
{
    // The way points and lines of these older files are given up, as their layout changed.
    if (!run(L"DROP TABLE WP ;") || !run(L"DROP TABLE Line ;") || !insertSummaryRow(16, 20, L"VP") ||
        !insertSummaryRow(17, 21, L"GPSLog") || !insertSummaryRow(18, 22, L"VStyle") ||
        !insertSummaryRow(19, 4, L"VSTag") || !writeCounts(HXL_WP, 0, 0) || !writeCounts(HXL_LINE, 0, 0))
        return false;
    // WP and GPSLog are spelled out in their version 12 shape, because upgradeTo13 and later steps
    // add the remaining columns. A table that already had them would make those ALTER statements
    // fail on a duplicate column.
    if (!run(L"CREATE TABLE WP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fNextID INT, fGPSLogID INT, "
             L"fMapID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, fLatitude DOUBLE, fAltitude DOUBLE, "
             L"fOrder INT);") ||
        !run(hxlCreateTableSql(9, L"Line")) || !run(hxlCreateTableSql(20, L"VP")) ||
        !run(L"CREATE TABLE GPSLog (fID INT PRIMARY KEY, fZero INT, fGPSTime1 INT, fGPSTime2 INT, "
             L"fGPSSpeed DOUBLE);") ||
        !run(hxlCreateTableSql(22, L"VStyle")) || !run(hxlCreateTableSql(4, L"VSTag")))
        return false;
    // setVersion ends the chain, so the number changes only once the other statements have
    // succeeded.
    return alterAdd(L"POI", L"fAltitude", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"TypeD", L"fUserFlag", L"INT DEFAULT 9 ;") &&
           alterAdd(L"TypeD", L"fVStyleID", L"INT DEFAULT 0 ;") &&
           alterAdd(L"ValD", L"fUserFlag", L"INT DEFAULT 0 ;") &&
           alterAdd(L"TagD", L"fDescription", L"VARCHAR(256) ;") &&
           alterAdd(L"TagD", L"fUserText", L"TEXT ;") &&
           alterAdd(L"FileD", L"fDescription", L"VARCHAR(256) ;") &&
           alterAdd(L"FileD", L"fUserText", L"TEXT ;") && setVersion(12);
}

bool hxlTableSet_C::upgradeTo13()
{
    return alterAdd(L"WP", L"fTemperature", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"WP", L"fMBar", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"WP", L"fBPM", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"WP", L"fRPM", L"DOUBLE DEFAULT 0 ;") && setVersion(13);
}

bool hxlTableSet_C::upgradeTo14()
{
    return alterAdd(L"GPSLog", L"fGSensorX", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"GPSLog", L"fGSensorY", L"DOUBLE DEFAULT 0 ;") &&
           alterAdd(L"GPSLog", L"fGSensorZ", L"DOUBLE DEFAULT 0 ;") && setVersion(14);
}

bool hxlTableSet_C::upgradeTo15()
{
    return alterAdd(L"WP", L"fMBarAlti", L"DOUBLE DEFAULT 0 ;") && setVersion(15);
}

// Has to follow upgradeTo15, so that fRPMSpeed lands behind fMBarAlti in WP.
bool hxlTableSet_C::upgradeTo16()
{
    return alterAdd(L"WP", L"fRPMSpeed", L"DOUBLE DEFAULT 0 ;") && setVersion(16);
}
