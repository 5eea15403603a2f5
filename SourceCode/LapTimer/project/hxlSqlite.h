#pragma once
// One SQLite connection of a project database with at most one statement at a time. The
// statement moves prepare -> bind -> step -> read columns -> finalize; anything out of that
// order fails without touching the statement.

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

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
    // A second connection waits this long for a lock instead of failing at once.
    static constexpr int kBusyTimeoutMs = 5000;

    hxlSqlite_C() = default;
    ~hxlSqlite_C();
    hxlSqlite_C(const hxlSqlite_C&) = delete;
    hxlSqlite_C& operator=(const hxlSqlite_C&) = delete;

    // isNew: the path named no existing file before SQLite created it.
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
    bool transaction(bool begin);
    // prepare, step, finalize of a statement without parameters.
    bool exec(const wchar_t* sql);
    // Rows changed by the last finished write.
    int changes() const;

    uint8_t getState() const { return m_nState; }
    uint8_t getStmtState() const { return m_nStmtState; }
    bool isOpen() const { return m_nState == stateOpen; }
    const std::wstring& getPath() const { return m_strPath; }
    // The connection itself, for statements kept beside the one this class steps (null when closed).
    sqlite3* handle() const { return m_nState == stateOpen ? m_pDb : nullptr; }

private:
    bool canBind(int index) const;
    bool canRead(int index) const;

    uint8_t m_nState = stateClosed;
    uint8_t m_nStmtState = stmtNone;
    std::wstring m_strPath;
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStmt = nullptr;
    std::wstring m_strColumn;
};
