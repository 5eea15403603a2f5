/*
 * Wraps the SQLite C API for stores that open a connection, do one piece of work and close it.
 * Writes run between begin and finish, and finish turns the success flag gathered so far into a
 * commit or a rollback. Stmt owns one prepared statement; a failed prepare leaves it null, which
 * surfaces as a failed step rather than at construction. Text crosses the boundary as UTF-8 and is
 * wide on the program's side.
 */
#include "EnvStoreSql.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

namespace envsql
{
sqlite3* open(const CString& path, CString* errText, bool readOnly)
{
    sqlite3* db = nullptr;
    if (path.IsEmpty())
    {
        // SQLite would open a private temporary database, and the write would be lost.
        if (errText)
            *errText = L"no database path";
        return nullptr;
    }
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(plat::wideToUtf8(path.str()).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        if (errText)
            *errText = CString(plat::utf8ToWide(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        // A failed open usually still hands back a handle that must be closed; its message is read
        // first because it belongs to that handle.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

bool close(sqlite3* db, CString* errText)
{
    if (!db)
        return true;
    if (sqlite3_close(db) == SQLITE_OK)
        return true;
    if (errText)
        *errText = CString(plat::utf8ToWide(sqlite3_errmsg(db)));
    // Statements are always finalised before closing, so this only frees what is left.
    sqlite3_close_v2(db);
    return false;
}

bool exec(sqlite3* db, const char* sql)
{
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool begin(sqlite3* db)
{
    return exec(db, "BEGIN IMMEDIATE;");
}

bool finish(sqlite3* db, bool ok)
{
    if (ok && exec(db, "COMMIT;"))
        return true;
    // Also reached when COMMIT itself fails, for instance on a busy file, which can leave the
    // transaction open.
    exec(db, "ROLLBACK;");
    return false;
}

bool createTable(sqlite3* db, const char* sql)
{
    if (!begin(db))
        return false;
    bool ok = exec(db, sql);
    if (!ok)
    {
        // Read before finish runs another statement, which would replace the connection's message.
        const char* msg = sqlite3_errmsg(db);
        ok = msg && std::string(msg).find("already exists") != std::string::npos;
    }
    return finish(db, ok);
}

Stmt::Stmt(sqlite3* db, const char* sql)
{
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

Stmt::~Stmt()
{
    sqlite3_finalize(m_pStmt);
}

Stmt& Stmt::bind(int index, int value)
{
    sqlite3_bind_int(m_pStmt, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_pStmt, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, double value)
{
    sqlite3_bind_double(m_pStmt, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, const CString& value)
{
    return bindUtf8(index, plat::wideToUtf8(value.str()));
}

Stmt& Stmt::bindUtf8(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as the string that bind passes for a CString
    // is gone before step runs.
    sqlite3_bind_text(m_pStmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

int Stmt::step()
{
    return m_pStmt ? sqlite3_step(m_pStmt) : SQLITE_MISUSE;
}

bool Stmt::run()
{
    const bool done = step() == SQLITE_DONE;
    // A reset keeps the old bindings, so a placeholder not bound again reuses its previous value.
    m_nNext = 1;
    if (m_pStmt)
        sqlite3_reset(m_pStmt);
    return done;
}

int Stmt::colInt(int column) const
{
    return sqlite3_column_int(m_pStmt, column);
}

double Stmt::colDouble(int column) const
{
    return sqlite3_column_double(m_pStmt, column);
}

CString Stmt::colText(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_pStmt, column);
    if (!text)
        return CString();
    return CString(plat::utf8ToWide(std::string_view(
        reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column)))));
}

// Not for use inside an open transaction: the nested BEGIN fails and the rollback in finish would
// undo the outer work.
bool writeOne(sqlite3* db, const char* sql, const std::function<void(Stmt&)>& bindValues)
{
    bool ok = begin(db);
    if (ok)
    {
        Stmt st(db, sql);
        bindValues(st);
        ok = st.run();
    }
    return finish(db, ok);
}

int countOf(Stmt& stmt)
{
    return stmt.next() ? stmt.colInt(0) : 0;
}

CString joinPath(const CString& folder, const wchar_t* name)
{
    CString path = folder;
    // "/a" and "/a/" both give "/a/name"; an empty folder gives the bare name, a relative path.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'/')
        path += L'/';
    return path + name;
}

CString localEnvDbPath()
{
    const std::string appData = plat::localAppDataFolder();
    plat::ensureFolder(appData);
    return localEnvDbPathIn(CString(plat::utf8ToWide(appData + "/Lapmira")));
}

CString localEnvDbPathIn(const CString& folder)
{
    plat::ensureFolder(plat::wideToUtf8(folder.str()));
    return joinPath(folder, L"local_env.db");
}
} // namespace envsql
