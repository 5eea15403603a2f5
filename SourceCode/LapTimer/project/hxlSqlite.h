#pragma once
// One SQLite connection of a project database with at most one statement at a time, over the
// program's SQLite layer (Platform/sqlite: the connection's lock wait and settings, checked
// binds, the write transaction). The statement moves prepare -> bind -> step -> read columns ->
// finalize; anything out of that order fails without touching the statement.

#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <cstdint>
#include <optional>
#include <string>

class hxlSqlite_C
{
public:
    enum State_E : uint8_t
    {
        stateClosed = 0,
        stateOpen = 1,
        stateFailed = 2,
    };
    enum StmtState_E : uint8_t
    {
        stmtNone = 0,
        stmtPrepared = 1,
        stmtStepped = 2,
        stmtFinalized = 3,
    };

    hxlSqlite_C() = default;
    ~hxlSqlite_C();
    hxlSqlite_C(const hxlSqlite_C&) = delete;
    hxlSqlite_C& operator=(const hxlSqlite_C&) = delete;

    // isNew: the path named no existing file before SQLite created it. A new file keeps its
    // texts as UTF-16, as project files always have.
    bool open(const wchar_t* path, bool* isNew);
    bool close();
    bool prepare(const wchar_t* sql);
    bool step(bool* hasRow);
    bool finalize();

    // Indices count from 1. A null text is left unbound (NULL) and reported as false.
    bool bindInt(int index, int32_t value);
    bool bindText(int index, const wchar_t* text);
    bool bindDouble(int index, double value);
    bool bindBlob(int index, const void* data, int bytes);

    // Column 1 is the first column of the row. Only after a step; otherwise 0 or null.
    int32_t columnInt(int index);
    // Valid until the next columnText call.
    const wchar_t* columnText(int index);
    double columnDouble(int index);
    // Valid until the statement moves on.
    const void* columnBlob(int index, int* bytes);

    bool setSynchronous(bool full);
    // begin: takes the write lock (waiting for another connection's like any statement);
    // otherwise commits. A commit that fails rolls the transaction back.
    bool transaction(bool begin);
    // Undoes the open transaction; false when there is none.
    bool rollback();
    // prepare, step, finalize of a statement without parameters.
    bool exec(const wchar_t* sql);
    // Rows changed by the last finished write.
    int changes() const;

    uint8_t getState() const { return m_nState; }
    uint8_t getStmtState() const { return m_nStmtState; }
    bool isOpen() const { return m_nState == stateOpen; }
    const std::wstring& getPath() const { return m_strPath; }
    // The connection, for statements kept beside the one this class steps.
    const CSqliteDb& connection() const { return m_db; }

private:
    bool canBind(int index) const;
    bool canRead(int index) const;

    uint8_t m_nState = stateClosed;
    uint8_t m_nStmtState = stmtNone;
    std::wstring m_strPath;
    CSqliteDb m_db;
    CSqliteStmt m_stmt;
    std::optional<CSqliteWriteTxn> m_txn;
    std::wstring m_strColumn;
};
