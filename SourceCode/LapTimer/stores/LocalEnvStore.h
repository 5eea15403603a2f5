#pragma once
// A store with one table in local_env.db of the application-data folder: every operation opens
// its own connection, so the threads sharing the store never share one.

#include "StoreFile.h"

#include "Platform/mfc/CString.h"
#include "Platform/sqlite/SqliteDb.h"

#include <functional>

class CStoreStmt;

class CLocalEnvStore
{
public:
    // Points the store at local_env.db in another folder and creates the table there.
    void reRoot(const CString& folder);

protected:
    // The table is created in the file of the application-data folder at once.
    explicit CLocalEnvStore(const char* createSql);
    CSqliteDb openDb() const { return m_file.open(); }
    // The first column of the first row of a counting SELECT; 0 when the file cannot be opened.
    int countRows(const char* sql, const std::function<void(CStoreStmt&)>& bindValues) const;

private:
    CStoreFile m_file;
};
