#pragma once
// One prepared SQLite statement, finalized when it goes out of scope. Every value reaches SQL
// through a bound parameter. A bind that fails (a bad index, a statement that did not prepare,
// no memory) fails the statement: every later step returns that error without running, so a
// write never goes ahead with a value missing.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
class CSqliteDb;

class CSqliteStmt
{
public:
    CSqliteStmt() = default;
    CSqliteStmt(sqlite3* db, const char* sql) { prepare(db, sql); }
    CSqliteStmt(const CSqliteDb& db, const char* sql);
    ~CSqliteStmt();
    CSqliteStmt(CSqliteStmt&& other) noexcept;
    CSqliteStmt& operator=(CSqliteStmt&& other) noexcept;
    CSqliteStmt(const CSqliteStmt&) = delete;
    CSqliteStmt& operator=(const CSqliteStmt&) = delete;

    // Finalizes the statement held before; false when the text does not compile (or no db).
    bool prepare(sqlite3* db, const char* sql);
    bool prepare(sqlite3* db, std::wstring_view sql);
    void finalize();

    bool isPrepared() const { return m_pStmt != nullptr; }
    // Prepared, and every bind since the last clearBindings succeeded.
    bool ok() const { return m_pStmt != nullptr && m_nBindError == 0; }
    // SQLite's code of the first failed bind, 0 when none failed.
    int bindError() const { return m_nBindError; }

    // Placeholders count from 1.
    CSqliteStmt& bindInt(int index, int32_t value);
    CSqliteStmt& bindInt64(int index, int64_t value);
    CSqliteStmt& bindDouble(int index, double value);
    CSqliteStmt& bindNull(int index);
    // Texts are copied at once.
    CSqliteStmt& bindText(int index, std::wstring_view text);
    CSqliteStmt& bindText16(int index, std::u16string_view units);
    CSqliteStmt& bindTextA(int index, std::string_view utf8);
    // The same without the copy, for bulk writes: the bytes must stay as they are until the
    // next step has run.
    CSqliteStmt& bindTextStaticA(int index, std::string_view utf8);
    // A zero-length blob (never NULL) when bytes is 0.
    CSqliteStmt& bindBlob(int index, const void* data, int bytes);

    // SQLite's result code: SQLITE_ROW, SQLITE_DONE or an error. A statement that did not
    // prepare gives SQLITE_MISUSE, one with a failed bind that bind's code. A statement run to
    // its end is made ready again at once, so that going out of scope later it does not wipe
    // the connection's error code that a later statement's failure left there.
    int step();
    bool stepRow();
    // True when the statement ran to its end.
    bool stepDone();
    // Ready to step again; the bindings (and a failed bind) stay.
    void reset();
    // Every parameter back to NULL and a failed bind forgotten.
    void clearBindings();

    // Columns count from 0; a column of a statement that has no row reads as 0 or empty.
    int columnCount() const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int columnType(int index) const;
    int32_t columnInt(int index) const;
    int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    // Views are valid until the next step, reset or column call on the same column.
    std::string_view columnTextA(int index) const;
    std::u16string_view columnText16(int index) const;
    std::wstring columnText(int index) const;
    // Assigns the text to `out`, reusing its storage (row readers avoid one allocation per value).
    void columnText(int index, std::wstring& out) const;
    // Valid until the statement moves on; null with *bytes = 0 for an empty or NULL value.
    const void* columnBlob(int index, int* bytes) const;

    sqlite3_stmt* get() const { return m_pStmt; }

private:
    void noteBind(int rc);

    sqlite3_stmt* m_pStmt = nullptr;
    int m_nBindError = 0;
};
