/*
 * Starts and ends write transactions with BEGIN IMMEDIATE, COMMIT and ROLLBACK. An object is
 * active from a successful begin() until commit() or rollback(); its destructor calls rollback(),
 * which does nothing once m_bActive is false. Failed commits and rollbacks go through end(), which
 * callers without a scoped object use directly.
 */
#include "Platform/sqlite/SqliteWriteTxn.h"

#include "Platform/sqlite/SqliteDb.h"

#include <sqlite3.h>

bool CSqliteWriteTxn::begin(sqlite3* db)
{
    return db && sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CSqliteWriteTxn::end(sqlite3* db, bool commit)
{
    if (!db)
        return false;
    if (commit && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // SQLite may have rolled back already (a full disk, an interrupted statement).
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
}

CSqliteWriteTxn::CSqliteWriteTxn(sqlite3* db) : m_pDb(db), m_bActive(begin(db)) {}

CSqliteWriteTxn::CSqliteWriteTxn(const CSqliteDb& db) : CSqliteWriteTxn(db.get()) {}

CSqliteWriteTxn::~CSqliteWriteTxn()
{
    rollback();
}

sqlite3* CSqliteWriteTxn::dbOf(const CSqliteDb& db)
{
    return db.get();
}

bool CSqliteWriteTxn::commit()
{
    if (!m_bActive)
        return false;
    // Cleared before the COMMIT, so that the destructor does not roll back a second time.
    m_bActive = false;
    m_strCommitError.clear();
    m_nCommitError = 0;
    if (sqlite3_exec(m_pDb, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // Code and text are read before end(), whose ROLLBACK replaces them on the connection.
    m_nCommitError = sqlite3_errcode(m_pDb) & 0xff;
    const char* message = sqlite3_errmsg(m_pDb);
    m_strCommitError = message ? message : "";
    end(m_pDb, false);
    return false;
}

bool CSqliteWriteTxn::finish(bool ok)
{
    if (ok)
        return commit();
    rollback();
    return false;
}

void CSqliteWriteTxn::rollback()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    end(m_pDb, false);
}
