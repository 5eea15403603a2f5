#pragma once
// Reads a database file with SQLite directly, apart from the code under test.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace sqlrows
{
using Rows = std::vector<std::vector<std::string>>;

// Every row of the query as text; NULL reads as "<null>". Empty on any error.
inline Rows query(const std::string& path, const std::string& sql)
{
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
            {
                const unsigned char* t = sqlite3_column_text(st, i);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

inline bool exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The CREATE statements SQLite keeps for the tables, by table name.
inline Rows schema(const std::string& path)
{
    return query(path, "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name;");
}

inline std::vector<std::string> columns(const std::string& path, const std::string& table)
{
    std::vector<std::string> names;
    for (const auto& row : query(path, "SELECT name FROM pragma_table_info('" + table + "');"))
        names.push_back(row[0]);
    return names;
}
} // namespace sqlrows
