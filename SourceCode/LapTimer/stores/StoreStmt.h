#pragma once
// One prepared SQLite statement of the stores, finalized when it goes out of scope, with the
// connection and transaction helpers they share. Every value reaches SQL through a bound
// parameter; texts are bound and read as UTF-16 unless a member says otherwise.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class CStoreStmt
{
public:
    // A connection waits this long for another connection's lock before a statement fails.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when missing, never its folder) the file with a busy timeout; null on
    // failure (an empty path included), with SQLite's error text in `error` when asked.
    static sqlite3* openFile(const CString& path, CString* error = nullptr);
    // The same for reading only: a missing file is not created.
    static sqlite3* openFileReadOnly(const CString& path, CString* error = nullptr);
    // Closes the connection; false, with SQLite's error text, when it cannot.
    static bool closeFile(sqlite3* db, CString* error = nullptr);
    // Runs statements that take no parameters; true when every one succeeded.
    static bool exec(sqlite3* db, const char* sql);
    static CString errorText(sqlite3* db);

    // Takes the write lock at once: a deferred transaction that later upgrades its lock can fail
    // on a busy file without waiting, and its write would be lost.
    static bool beginWrite(sqlite3* db);
    // Commits when ok, else rolls back; true only when the transaction was committed.
    static bool finishWrite(sqlite3* db, bool ok);
    // Runs a CREATE TABLE statement in its own write transaction; a table that exists is no error.
    static bool createTable(sqlite3* db, const char* sql);
    // One write statement with its values inside its own write transaction, rolled back when it
    // fails; true when committed.
    static bool writeOne(sqlite3* db, const char* sql, const std::function<void(CStoreStmt&)>& bindValues);

    CStoreStmt(sqlite3* db, const char* sql);
    ~CStoreStmt();
    CStoreStmt(const CStoreStmt&) = delete;
    CStoreStmt& operator=(const CStoreStmt&) = delete;

    bool ok() const { return m_pStmt != nullptr; }

    // Placeholders count from 1. A bind on a statement that did not prepare does nothing.
    CStoreStmt& bindInt(int index, int32_t value);
    CStoreStmt& bindInt64(int index, int64_t value);
    CStoreStmt& bindDouble(int index, double value);
    CStoreStmt& bindText(int index, const CString& text);
    // 8-bit text of `length` bytes (up to its zero when -1), copied at once.
    CStoreStmt& bindTextA(int index, const char* text, int length = -1);
    CStoreStmt& bindTextA(int index, const std::string& text)
    {
        return bindTextA(index, text.c_str(), static_cast<int>(text.size()));
    }
    // The same without the copy, for bulk writes: the text must stay as it is until the next
    // step has run.
    CStoreStmt& bindTextStaticA(int index, const char* text, int length);

    // SQLite's result code of the next step (SQLITE_MISUSE when the statement did not prepare).
    int step();
    bool stepRow();
    // True when the statement ran to its end.
    bool stepDone();
    // The prepared statement itself, for row readers that take it apart column by column.
    sqlite3_stmt* get() const { return m_pStmt; }
    // The single value of a COUNT(*) query; 0 when it fails.
    int32_t stepCount();
    // Ready to step again; the bindings stay until they are bound anew.
    void reset();

    // Columns count from 0.
    int32_t columnInt(int index) const;
    double columnDouble(int index) const;
    CString columnText(int index) const;
    // A text column's UTF-8 bytes, valid until the next step, reset or column call.
    std::string_view columnTextA(int index) const;
    // A text column's UTF-16 units, valid until the next step, reset or column call.
    std::u16string_view columnUnits(int index) const;

private:
    static sqlite3* openWith(const CString& path, int flags, CString* error);

    sqlite3_stmt* m_pStmt = nullptr;
};
