#include "hxlSqlite.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

hxlSqlite_C::~hxlSqlite_C()
{
    if (m_pStmt)
        sqlite3_finalize(m_pStmt);
    if (m_pDb)
        sqlite3_close(m_pDb);
}

bool hxlSqlite_C::open(const wchar_t* path, bool* isNew)
{
    if (m_nState == stateOpen && !close())
        return false;
    if (!path)
        return false;
    m_strPath = path;
    std::error_code ec;
    const bool exists = std::filesystem::exists(std::filesystem::path(plat::wideToUtf8(path)), ec);
    if (isNew)
        *isNew = !exists;
    const std::u16string path16 = plat::wideToUtf16(path);
    if (sqlite3_open16(path16.c_str(), &m_pDb) != SQLITE_OK)
    {
        // The handle of a failed open is released at once; nothing can use it.
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
        m_nState = stateFailed;
        return false;
    }
    m_nState = stateOpen;
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    exec(L"PRAGMA synchronous = OFF;");
    exec(L"PRAGMA count_changes = 0;");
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
    if (sqlite3_close(m_pDb) == SQLITE_BUSY)
        return false;
    m_pDb = nullptr;
    m_nState = stateClosed;
    m_nStmtState = stmtNone;
    m_strPath.clear();
    return true;
}

bool hxlSqlite_C::prepare(const wchar_t* sql)
{
    if (m_nState != stateOpen || !sql)
        return false;
    if (m_nStmtState == stmtPrepared)
        return false;
    if (m_nStmtState == stmtStepped)
        finalize();
    const std::u16string sql16 = plat::wideToUtf16(sql);
    sqlite3_stmt* stmt = nullptr;
    const int bytes = static_cast<int>(sql16.size() * sizeof(char16_t));
    if (sqlite3_prepare16_v2(m_pDb, sql16.c_str(), bytes, &stmt, nullptr) != SQLITE_OK || !stmt)
    {
        if (stmt)
            sqlite3_finalize(stmt);
        m_nStmtState = stmtNone;
        return false;
    }
    m_pStmt = stmt;
    m_nStmtState = stmtPrepared;
    return true;
}

bool hxlSqlite_C::step(bool* hasRow)
{
    if (hasRow)
        *hasRow = false;
    if (m_nState != stateOpen || !m_pStmt || (m_nStmtState != stmtPrepared && m_nStmtState != stmtStepped))
        return false;
    m_nStmtState = stmtStepped;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW)
    {
        if (hasRow)
            *hasRow = true;
        return true;
    }
    if (rc == SQLITE_DONE)
        return true;
    // The failed statement is released here, so the next prepare is not refused.
    sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    m_nStmtState = stmtNone;
    return false;
}

bool hxlSqlite_C::finalize()
{
    if (m_nState != stateOpen)
        return false;
    m_nStmtState = stmtFinalized;
    if (m_pStmt)
        sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    return true;
}

bool hxlSqlite_C::canBind(int index) const
{
    return m_nState == stateOpen && m_pStmt && m_nStmtState == stmtPrepared && index >= 1;
}

bool hxlSqlite_C::canRead(int index) const
{
    return m_nState == stateOpen && m_pStmt && m_nStmtState == stmtStepped && index >= 1;
}

bool hxlSqlite_C::bindInt(int index, int32_t value)
{
    return canBind(index) && sqlite3_bind_int(m_pStmt, index, value) == SQLITE_OK;
}

bool hxlSqlite_C::bindText(int index, const wchar_t* text)
{
    if (!canBind(index) || !text)
        return false;
    // Wide text is converted here, so SQLite must keep its own copy of the UTF-16 form.
    const std::u16string text16 = plat::wideToUtf16(text);
    return sqlite3_bind_text16(m_pStmt, index, text16.c_str(), static_cast<int>(text16.size() * 2),
                               SQLITE_TRANSIENT) == SQLITE_OK;
}

bool hxlSqlite_C::bindDouble(int index, double value)
{
    return canBind(index) && sqlite3_bind_double(m_pStmt, index, value) == SQLITE_OK;
}

bool hxlSqlite_C::bindBlob(int index, const void* data, int bytes)
{
    return canBind(index) && sqlite3_bind_blob(m_pStmt, index, data, bytes, SQLITE_TRANSIENT) == SQLITE_OK;
}

int32_t hxlSqlite_C::columnInt(int index)
{
    return canRead(index) ? sqlite3_column_int(m_pStmt, index - 1) : 0;
}

const wchar_t* hxlSqlite_C::columnText(int index)
{
    if (!canRead(index))
        return nullptr;
    const void* text = sqlite3_column_text16(m_pStmt, index - 1);
    if (!text)
        return nullptr;
    const int bytes = sqlite3_column_bytes16(m_pStmt, index - 1);
    m_strColumn = plat::utf16ToWide(
        std::u16string_view(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2));
    return m_strColumn.c_str();
}

double hxlSqlite_C::columnDouble(int index)
{
    return canRead(index) ? sqlite3_column_double(m_pStmt, index - 1) : 0.0;
}

const void* hxlSqlite_C::columnBlob(int index, int* bytes)
{
    if (bytes)
        *bytes = 0;
    if (!canRead(index))
        return nullptr;
    const void* data = sqlite3_column_blob(m_pStmt, index - 1);
    if (bytes)
        *bytes = sqlite3_column_bytes(m_pStmt, index - 1);
    return data;
}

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
    return m_nState == stateOpen ? sqlite3_changes(m_pDb) : 0;
}

bool hxlSqlite_C::setSynchronous(bool full)
{
    return exec(full ? L"PRAGMA synchronous = FULL;" : L"PRAGMA synchronous = OFF;");
}

bool hxlSqlite_C::transaction(bool begin)
{
    return exec(begin ? L"BEGIN TRANSACTION;" : L"COMMIT TRANSACTION;");
}
