#pragma once
// What the environment, roadbook and downloaded-session-list stores share: one connection per
// operation with a busy timeout (so a second connection waits instead of losing its write),
// prepared statements with bound values, and write transactions that roll back on failure.

#include "Platform/mfc/CString.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

namespace envsql
{
constexpr int kBusyTimeoutMs = 5000;

// Opens the file, creating it when missing (never its folder); null on failure (an empty path
// included), with SQLite's error text in errText when given.
sqlite3* open(const CString& path, CString* errText = nullptr, bool readOnly = false);
// False, with the error text, when SQLite refuses to close.
bool close(sqlite3* db, CString* errText = nullptr);

bool exec(sqlite3* db, const char* sql);
// Takes the write lock at once: a deferred transaction that later upgrades its lock can fail
// on a busy file without waiting, and its write would be lost.
bool begin(sqlite3* db);
// Commits when ok, else rolls back; true only when the transaction was committed.
bool finish(sqlite3* db, bool ok);
// Runs a CREATE TABLE statement in its own write transaction; a table that exists is no error.
bool createTable(sqlite3* db, const char* sql);

class Stmt
{
public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return m_pStmt != nullptr; }
    Stmt& bind(int index, int value);
    Stmt& bind(int index, int64_t value);
    Stmt& bind(int index, double value);
    Stmt& bind(int index, const CString& value);
    Stmt& bindUtf8(int index, const std::string& value);
    // Binds the next placeholder in order, from the first; run() starts again from the first.
    template <class Value> Stmt& operator<<(const Value& value) { return bind(m_nNext++, value); }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps a write to its end and makes the statement ready for new values; true when done.
    bool run();
    // True while a row is available.
    bool next() { return step() == SQLITE_ROW; }

    int colInt(int column) const;
    double colDouble(int column) const;
    CString colText(int column) const;

private:
    sqlite3_stmt* m_pStmt = nullptr;
    int m_nNext = 1;
};

// One write statement with its values inside its own write transaction, rolled back when it
// fails; true when committed.
bool writeOne(sqlite3* db, const char* sql, const std::function<void(Stmt&)>& bindValues);

// The single value of a COUNT(*) query; 0 when it fails.
int countOf(Stmt& stmt);

// folder + "/" + name, without doubling a trailing separator.
CString joinPath(const CString& folder, const wchar_t* name);
// <local application data>/Lapmira/local_env.db, both folders created when missing.
CString localEnvDbPath();
// The same file name in a folder of the caller's choice (created when missing).
CString localEnvDbPathIn(const CString& folder);
} // namespace envsql
