#include "StoreStmt.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

sqlite3* CStoreStmt::openFile(const CString& path, CString* error)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
}

sqlite3* CStoreStmt::openFileReadOnly(const CString& path, CString* error)
{
    return openWith(path, SQLITE_OPEN_READONLY, error);
}

sqlite3* CStoreStmt::openWith(const CString& path, int flags, CString* error)
{
    if (path.IsEmpty())
    {
        // SQLite would open a private temporary database, and the write would be lost.
        if (error)
            *error = L"no database path";
        return nullptr;
    }
    sqlite3* db = nullptr;
    // A connection lives inside one operation on one thread, so SQLite's own per-call locking
    // of the connection is not needed.
    if (sqlite3_open_v2(plat::wideToUtf8(path.str()).c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
    {
        if (error)
            *error = db ? errorText(db) : CString(L"out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

bool CStoreStmt::closeFile(sqlite3* db, CString* error)
{
    if (!db)
        return true;
    if (sqlite3_close(db) == SQLITE_OK)
        return true;
    if (error)
        *error = errorText(db);
    // A statement left open keeps the handle alive; let SQLite free it once that ends.
    sqlite3_close_v2(db);
    return false;
}

bool CStoreStmt::exec(sqlite3* db, const char* sql)
{
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

CString CStoreStmt::errorText(sqlite3* db)
{
    const void* text = sqlite3_errmsg16(db);
    if (!text)
        return CString();
    return CString(plat::utf16ToWide(static_cast<const char16_t*>(text)));
}

bool CStoreStmt::beginWrite(sqlite3* db)
{
    return exec(db, "BEGIN IMMEDIATE;");
}

bool CStoreStmt::finishWrite(sqlite3* db, bool ok)
{
    if (ok && exec(db, "COMMIT;"))
        return true;
    exec(db, "ROLLBACK;");
    return false;
}

bool CStoreStmt::createTable(sqlite3* db, const char* sql)
{
    if (!beginWrite(db))
        return false;
    bool ok = exec(db, sql);
    if (!ok)
    {
        const char* message = sqlite3_errmsg(db);
        ok = message && std::string_view(message).find("already exists") != std::string_view::npos;
    }
    return finishWrite(db, ok);
}

bool CStoreStmt::writeOne(sqlite3* db, const char* sql, const std::function<void(CStoreStmt&)>& bindValues)
{
    bool ok = beginWrite(db);
    if (ok)
    {
        CStoreStmt stmt(db, sql);
        bindValues(stmt);
        ok = stmt.stepDone();
    }
    return finishWrite(db, ok);
}

CStoreStmt::CStoreStmt(sqlite3* db, const char* sql)
{
    if (!db || sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

CStoreStmt::~CStoreStmt()
{
    sqlite3_finalize(m_pStmt);
}

CStoreStmt& CStoreStmt::bindInt(int index, int32_t value)
{
    if (m_pStmt)
        sqlite3_bind_int(m_pStmt, index, value);
    return *this;
}

CStoreStmt& CStoreStmt::bindInt64(int index, int64_t value)
{
    if (m_pStmt)
        sqlite3_bind_int64(m_pStmt, index, value);
    return *this;
}

CStoreStmt& CStoreStmt::bindDouble(int index, double value)
{
    if (m_pStmt)
        sqlite3_bind_double(m_pStmt, index, value);
    return *this;
}

CStoreStmt& CStoreStmt::bindText(int index, const CString& text)
{
    if (m_pStmt)
    {
        const std::u16string units = plat::wideToUtf16(text.str());
        sqlite3_bind_text16(m_pStmt, index, units.c_str(), static_cast<int>(units.size() * 2),
                            SQLITE_TRANSIENT);
    }
    return *this;
}

CStoreStmt& CStoreStmt::bindTextA(int index, const char* text, int length)
{
    if (m_pStmt)
        sqlite3_bind_text(m_pStmt, index, text ? text : "", text ? length : 0, SQLITE_TRANSIENT);
    return *this;
}

CStoreStmt& CStoreStmt::bindTextStaticA(int index, const char* text, int length)
{
    if (m_pStmt)
        sqlite3_bind_text(m_pStmt, index, text ? text : "", text ? length : 0, SQLITE_STATIC);
    return *this;
}

int CStoreStmt::step()
{
    return m_pStmt ? sqlite3_step(m_pStmt) : SQLITE_MISUSE;
}

bool CStoreStmt::stepRow()
{
    return step() == SQLITE_ROW;
}

bool CStoreStmt::stepDone()
{
    return step() == SQLITE_DONE;
}

int32_t CStoreStmt::stepCount()
{
    return stepRow() ? columnInt(0) : 0;
}

void CStoreStmt::reset()
{
    if (m_pStmt)
    {
        sqlite3_reset(m_pStmt);
    }
}

int32_t CStoreStmt::columnInt(int index) const
{
    return m_pStmt ? sqlite3_column_int(m_pStmt, index) : 0;
}

double CStoreStmt::columnDouble(int index) const
{
    return m_pStmt ? sqlite3_column_double(m_pStmt, index) : 0.0;
}

CString CStoreStmt::columnText(int index) const
{
    if (!m_pStmt)
        return CString();
    return CString(plat::utf16ToWide(columnUnits(index)));
}

std::string_view CStoreStmt::columnTextA(int index) const
{
    const auto* text = m_pStmt ? reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, index)) : nullptr;
    if (!text)
        return {};
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_pStmt, index)));
}

std::u16string_view CStoreStmt::columnUnits(int index) const
{
    const auto* units =
        m_pStmt ? static_cast<const char16_t*>(sqlite3_column_text16(m_pStmt, index)) : nullptr;
    if (!units)
        return {};
    return std::u16string_view(units, static_cast<size_t>(sqlite3_column_bytes16(m_pStmt, index) / 2));
}
