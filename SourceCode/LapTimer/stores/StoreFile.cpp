#include "StoreFile.h"

#include "StoreStmt.h"

void CStoreFile::setPath(const CString& path)
{
    {
        std::lock_guard lock(m_mutex);
        m_strPath = path;
    }
    if (path.IsEmpty())
        return;
    if (sqlite3* db = open())
    {
        CStoreStmt::createTable(db, m_pszCreateSql);
        CStoreStmt::closeFile(db);
    }
}

CString CStoreFile::path() const
{
    std::lock_guard lock(m_mutex);
    return m_strPath;
}

sqlite3* CStoreFile::open(CString* error) const
{
    return CStoreStmt::openFile(path(), error);
}
