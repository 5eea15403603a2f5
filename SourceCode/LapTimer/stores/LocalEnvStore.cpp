/*
 * Points a store at its database file in the application-data folder or another one, and counts
 * rows over a connection opened for that call.
 */
#include "LocalEnvStore.h"

#include "StorePath.h"
#include "StoreStmt.h"

CLocalEnvStore::CLocalEnvStore(const char* createSql) : m_file(createSql)
{
    m_file.setPath(localEnvDbPath());
}

void CLocalEnvStore::reRoot(const CString& folder)
{
    m_file.setPath(localEnvDbPathIn(folder));
}

int CLocalEnvStore::countRows(const char* sql, const std::function<void(CStoreStmt&)>& bindValues) const
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    CStoreStmt st(db, sql);
    bindValues(st);
    return st.stepCount();
}
