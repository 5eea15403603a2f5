#pragma once
// Direct access to the stores' SQLite files for tests: a second, independent connection that
// prepares files and reads back what the stores wrote.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace envtest
{
class RawDb
{
public:
    explicit RawDb(const std::string& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_pDb)) << path;
        sqlite3_busy_timeout(m_pDb, 5000);
    }
    ~RawDb() { sqlite3_close(m_pDb); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool exec(const std::string& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (err ? err : "");
        sqlite3_free(err);
        return rc == SQLITE_OK;
    }

    // The first column of the first row as text ("" when there is no row).
    std::string text(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    int count(const std::string& sql) { return std::stoi("0" + text(sql)); }

    // Every row joined as "a|b|c" lines.
    std::string rows(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_pDb);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
            {
                const unsigned char* v = sqlite3_column_text(st, c);
                out += (c ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "");
            }
            out += "\n";
        }
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* get() { return m_pDb; }

private:
    sqlite3* m_pDb = nullptr;
};
} // namespace envtest
