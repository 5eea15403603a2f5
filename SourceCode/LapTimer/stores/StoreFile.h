#pragma once
// The database file of a store whose operations each open a connection of their own: its path,
// which a re-root may change while other threads are opening it, and the table the file must
// hold, created whenever the path is set.

#include "Platform/mfc/CString.h"

#include <mutex>

#include "Platform/sqlite/SqliteDb.h"

class CStoreFile
{
public:
    explicit CStoreFile(const char* createSql) : m_pszCreateSql(createSql) {}

    // Takes the new path and creates the table there (an existing one is kept). An empty path
    // makes every later open fail.
    void setPath(const CString& path);
    CString path() const;
    // A new connection with the shared busy timeout; null on failure, with SQLite's text.
    CSqliteDb open(CString* error = nullptr) const;

private:
    const char* m_pszCreateSql;
    mutable std::mutex m_mutex;
    CString m_strPath;
};
