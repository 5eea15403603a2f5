/*
 * Guards a path with a mutex and opens each connection on a copy of it.
 */
#include "StoreFile.h"

#include "StoreStmt.h"

void CStoreFile::setPath(const CString& path)
{
    {
        // Released before open(), which locks this non-recursive mutex again through path().
        std::lock_guard lock(m_mutex);
        m_strPath = path;
    }
    if (path.IsEmpty())
        return;
    if (CSqliteDb db = open())
        CStoreStmt::createTable(db.get(), m_pszCreateSql);
}

CString CStoreFile::path() const
{
    std::lock_guard lock(m_mutex);
    return m_strPath;
}

CSqliteDb CStoreFile::open(CString* error) const
{
    return CStoreStmt::open(path(), error);
}
