#pragma once
// The stores' statement: the SQLite layer's statement (finalized when it goes out of scope, a
// failed bind failing the statement) with the program's CString texts, bound and read as UTF-16,
// and the small connection helpers the stores share. Connections and write transactions come
// from the layer itself (CSqliteDb, CSqliteWriteTxn).

#include "Platform/mfc/CString.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CStoreStmt : public CSqliteStmt
{
public:
    static constexpr int kBusyTimeoutMs = CSqliteDb::kBusyTimeoutMs;

    // Opens (creating when missing, never its folder) the file; not open on failure (an empty path
    // included), with SQLite's error text in `error` when asked.
    static CSqliteDb open(const CString& path, CString* error = nullptr);
    // The same for reading only: a missing file is not created.
    static CSqliteDb openReadOnly(const CString& path, CString* error = nullptr);

    // Runs statements that take no parameters; true when every one succeeded.
    static bool exec(sqlite3* db, const char* sql);
    static CString errorText(sqlite3* db);

    // Runs a CREATE TABLE statement in its own write transaction; a table that exists is no error.
    static bool createTable(sqlite3* db, const char* sql);
    static bool tableExists(sqlite3* db, const char* table);
    // One write statement with its values inside its own write transaction, rolled back when it
    // fails; true when committed.
    static bool writeOne(sqlite3* db, const char* sql, const std::function<void(CStoreStmt&)>& bindValues);
    static bool writeOne(const CSqliteDb& db, const char* sql,
                         const std::function<void(CStoreStmt&)>& bindValues)
    {
        return writeOne(db.get(), sql, bindValues);
    }

    CStoreStmt(sqlite3* db, const char* sql) : CSqliteStmt(db, sql) {}
    CStoreStmt(const CSqliteDb& db, const char* sql) : CSqliteStmt(db, sql) {}

    // Placeholders count from 1.
    CStoreStmt& bindInt(int index, int32_t value) { return self(CSqliteStmt::bindInt(index, value)); }
    CStoreStmt& bindInt64(int index, int64_t value) { return self(CSqliteStmt::bindInt64(index, value)); }
    CStoreStmt& bindDouble(int index, double value) { return self(CSqliteStmt::bindDouble(index, value)); }
    CStoreStmt& bindNull(int index) { return self(CSqliteStmt::bindNull(index)); }
    CStoreStmt& bindText(int index, const CString& text)
    {
        return self(CSqliteStmt::bindText(index, text.str()));
    }
    // 8-bit text of `length` bytes (up to its zero when -1; null binds an empty text), copied.
    CStoreStmt& bindTextA(int index, const char* text, int length = -1);
    CStoreStmt& bindTextA(int index, const std::string& text)
    {
        return self(CSqliteStmt::bindTextA(index, std::string_view(text)));
    }
    // The same without the copy, for bulk writes: the text must stay as it is until the next
    // step has run.
    CStoreStmt& bindTextStaticA(int index, const char* text, int length);
    CStoreStmt& bindBlob(int index, const void* data, int bytes)
    {
        return self(CSqliteStmt::bindBlob(index, data, bytes));
    }

    // The single value of a COUNT(*) query; 0 when it fails.
    int32_t stepCount();

    // Columns count from 0.
    CString columnText(int index) const;
    // Assigns the text to `out`, reusing its storage.
    void columnText(int index, CString& out) const { CSqliteStmt::columnText(index, out.str()); }
    // A text column's UTF-16 units, valid until the next step, reset or column call.
    std::u16string_view columnUnits(int index) const { return columnText16(index); }

private:
    CStoreStmt& self(CSqliteStmt&) { return *this; }
};
