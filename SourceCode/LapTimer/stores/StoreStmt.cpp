/*
 * Joins the stores to the SQLite layer: connections come in a creating and a read-only mode, a
 * single write runs in a transaction of its own, and program texts are turned into the views the
 * layer binds. The static helpers borrow the raw connection and leave it open. The bind methods
 * return the statement, so values can be chained before the step.
 */
#include "StoreStmt.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

namespace
{
CSqliteDb openWith(const CString& path, CSqliteDb::Mode_E mode, CString* error)
{
    CSqliteDb db;
    if (!db.open(path.str(), mode) && error)
        *error = CString(db.errorText());
    return db;
}
// The stores keep their tables' definitions as plain CREATE TABLE texts (the very text SQLite
// keeps in the schema); the clause makes a second run find the table instead of failing.
std::string ifNotExists(const char* sql)
{
    static constexpr std::string_view kCreate = "CREATE TABLE ";
    const std::string_view text(sql ? sql : "");
    // The prefix test runs first, so the second substr cannot start past the end. "CREATE TABLE
    // T(a);" becomes "CREATE TABLE IF NOT EXISTS T(a);", while other texts come back unchanged and
    // a null one as empty.
    if (text.substr(0, kCreate.size()) != kCreate || text.substr(kCreate.size()).starts_with("IF NOT EXISTS"))
        return std::string(text);
    return std::string(kCreate) + "IF NOT EXISTS " + std::string(text.substr(kCreate.size()));
}
} // namespace

CSqliteDb CStoreStmt::open(const CString& path, CString* error)
{
    return openWith(path, CSqliteDb::modeCreate, error);
}

CSqliteDb CStoreStmt::openReadOnly(const CString& path, CString* error)
{
    return openWith(path, CSqliteDb::modeReadOnly, error);
}

bool CStoreStmt::exec(sqlite3* db, const char* sql)
{
    // SQLite stops at the first statement that fails; those after it do not run.
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

CString CStoreStmt::errorText(sqlite3* db)
{
    // SQLite owns this text and may overwrite it on the next call, so it is copied before
    // returning.
    const void* text = sqlite3_errmsg16(db);
    if (!text)
        return CString();
    return CString(plat::utf16ToWide(static_cast<const char16_t*>(text)));
}

bool CStoreStmt::createTable(sqlite3* db, const char* sql)
{
    CSqliteWriteTxn txn(db);
    if (!txn.isActive())
        return false;
    return txn.finish(exec(db, ifNotExists(sql).c_str()));
}

bool CStoreStmt::tableExists(sqlite3* db, const char* table)
{
    CSqliteStmt stmt(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;");
    stmt.bindTextA(1, table);
    return stmt.stepRow();
}

bool CStoreStmt::writeOne(sqlite3* db, const char* sql, const std::function<void(CStoreStmt&)>& bindValues)
{
    return CSqliteWriteTxn::run(db, [&] {
        CStoreStmt stmt(db, sql);
        bindValues(stmt);
        return stmt.stepDone();
    });
}

CStoreStmt& CStoreStmt::bindTextA(int index, const char* text, int length)
{
    if (!text)
        return self(CSqliteStmt::bindTextA(index, std::string_view()));
    const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    return self(CSqliteStmt::bindTextA(index, std::string_view(text, size)));
}

CStoreStmt& CStoreStmt::bindTextStaticA(int index, const char* text, int length)
{
    if (!text)
        return self(CSqliteStmt::bindTextStaticA(index, std::string_view()));
    // The length must be the real byte count: unlike in bindTextA, -1 does not mean "up to the
    // zero" here.
    return self(CSqliteStmt::bindTextStaticA(index, std::string_view(text, static_cast<size_t>(length))));
}

int32_t CStoreStmt::stepCount()
{
    return stepRow() ? columnInt(0) : 0;
}

CString CStoreStmt::columnText(int index) const
{
    CString text;
    columnText(index, text);
    return text;
}
