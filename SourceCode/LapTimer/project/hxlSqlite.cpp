/*
 * Guards one SQLite connection with two small state machines, one for the connection and one for
 * its single statement. canBind and canRead hold the order: binding works only between prepare and
 * the first step, reading only after a step, so a statement has to be prepared again to run with
 * other values. A transaction lives in m_txn until transaction(false), rollback, close or the
 * destructor ends it.
 */
#include "hxlSqlite.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

hxlSqlite_C::~hxlSqlite_C()
{
    // The statement and the transaction end before their connection.
    m_stmt.finalize();
    m_txn.reset();
}

// An open connection is closed first, even when path is null. With a path, isNew is set before the
// open is tried, so it is also filled in when the open fails.
bool hxlSqlite_C::open(const wchar_t* path, bool* isNew)
{
    if (m_nState == stateOpen && !close())
        return false;
    if (!path)
        return false;
    m_strPath = path;
    std::error_code ec;
    // Asked before m_db.open, which creates a missing file and would make the path look like an
    // existing one.
    const bool exists = std::filesystem::exists(std::filesystem::path(plat::wideToUtf8(path)), ec);
    if (isNew)
        *isNew = !exists;
    if (!m_db.open(std::wstring_view(path), CSqliteDb::modeCreate, CSqliteDb::flagUtf16))
    {
        m_nState = stateFailed;
        return false;
    }
    m_nState = stateOpen;
    m_db.setSynchronous(false);
    return true;
}

bool hxlSqlite_C::close()
{
    if (m_nState != stateOpen)
    {
        m_nState = stateClosed;
        m_strPath.clear();
        return true;
    }
    finalize();
    m_txn.reset(); // an open transaction is rolled back, as closing the connection would
    // When this fails the state stays open, but the statement and the transaction are already
    // gone.
    if (!m_db.close())
        return false;
    m_nState = stateClosed;
    m_nStmtState = stmtNone;
    m_strPath.clear();
    return true;
}

bool hxlSqlite_C::prepare(const wchar_t* sql)
{
    if (m_nState != stateOpen || !sql)
        return false;
    // A statement that is prepared but not yet stepped has to be finalized by the caller; a
    // stepped one is released here.
    if (m_nStmtState == stmtPrepared)
        return false;
    if (m_nStmtState == stmtStepped)
        finalize();
    if (!m_stmt.prepare(m_db.get(), std::wstring_view(sql)))
    {
        m_nStmtState = stmtNone;
        return false;
    }
    m_nStmtState = stmtPrepared;
    return true;
}

// True covers both a row and the normal end, and hasRow tells them apart. A query with two rows
// answers true with a row twice, then true without one.
bool hxlSqlite_C::step(bool* hasRow)
{
    if (hasRow)
        *hasRow = false;
    if (m_nState != stateOpen || !m_stmt.isPrepared() ||
        (m_nStmtState != stmtPrepared && m_nStmtState != stmtStepped))
        return false;
    m_nStmtState = stmtStepped;
    const int rc = m_stmt.step();
    if (rc == SQLITE_ROW)
    {
        if (hasRow)
            *hasRow = true;
        return true;
    }
    if (rc == SQLITE_DONE)
        return true;
    // The failed statement is released here, so the next prepare is not refused.
    m_stmt.finalize();
    m_nStmtState = stmtNone;
    return false;
}

bool hxlSqlite_C::finalize()
{
    if (m_nState != stateOpen)
        return false;
    m_nStmtState = stmtFinalized;
    m_stmt.finalize();
    return true;
}

bool hxlSqlite_C::canBind(int index) const
{
    return m_nState == stateOpen && m_stmt.isPrepared() && m_nStmtState == stmtPrepared && index >= 1;
}

bool hxlSqlite_C::canRead(int index) const
{
    return m_nState == stateOpen && m_stmt.isPrepared() && m_nStmtState == stmtStepped && index >= 1;
}

bool hxlSqlite_C::bindInt(int index, int32_t value)
{
    return canBind(index) && m_stmt.bindInt(index, value).ok();
}

bool hxlSqlite_C::bindText(int index, const wchar_t* text)
{
    return canBind(index) && text && m_stmt.bindText(index, std::wstring_view(text)).ok();
}

bool hxlSqlite_C::bindDouble(int index, double value)
{
    return canBind(index) && m_stmt.bindDouble(index, value).ok();
}

bool hxlSqlite_C::bindBlob(int index, const void* data, int bytes)
{
    return canBind(index) && m_stmt.bindBlob(index, data, bytes).ok();
}

int32_t hxlSqlite_C::columnInt(int index)
{
    return canRead(index) ? m_stmt.columnInt(index - 1) : 0;
}

// NULL gives a null pointer, so it stays distinct from an empty text.
const wchar_t* hxlSqlite_C::columnText(int index)
{
    if (!canRead(index) || m_stmt.columnType(index - 1) == SQLITE_NULL)
        return nullptr;
    m_stmt.columnText(index - 1, m_strColumn);
    return m_strColumn.c_str();
}

double hxlSqlite_C::columnDouble(int index)
{
    return canRead(index) ? m_stmt.columnDouble(index - 1) : 0.0;
}

const void* hxlSqlite_C::columnBlob(int index, int* bytes)
{
    if (bytes)
        *bytes = 0;
    if (!canRead(index))
        return nullptr;
    return m_stmt.columnBlob(index - 1, bytes);
}

// Running this inside a row loop ends the loop's statement, because prepare releases a stepped
// one. A statement still waiting to be stepped makes it fail and is left as it was.
bool hxlSqlite_C::exec(const wchar_t* sql)
{
    if (!prepare(sql))
        return false;
    const bool ok = step(nullptr);
    finalize();
    return ok;
}

int hxlSqlite_C::changes() const
{
    return m_nState == stateOpen ? m_db.changes() : 0;
}

bool hxlSqlite_C::setSynchronous(bool full)
{
    return m_nState == stateOpen && m_db.setSynchronous(full);
}

bool hxlSqlite_C::transaction(bool begin)
{
    if (m_nState != stateOpen)
        return false;
    if (begin)
    {
        if (m_txn)
            return false; // one transaction at a time, as SQLite has it
        m_txn.emplace(m_db);
        if (!m_txn->isActive())
        {
            m_txn.reset();
            return false;
        }
        return true;
    }
    if (!m_txn)
        return false;
    // Whatever the result, m_txn is empty afterwards, so a following rollback returns false.
    const bool committed = m_txn->commit();
    m_txn.reset();
    return committed;
}

bool hxlSqlite_C::rollback()
{
    if (!m_txn)
        return false;
    m_txn->rollback();
    m_txn.reset();
    return true;
}
