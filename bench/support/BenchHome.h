#pragma once
// A private HOME for one benchmark program: HOME, the XDG folders and the registry file inside a
// fresh temporary folder, so a run never touches the user's files; removed when the object ends.

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"
#include "RegistrySetting.h"
#include "SessListDb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class CBenchHome
{
public:
    explicit CBenchHome(const std::string& name, bool ownTmp = false)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        m_root = mkdtemp(buf.data()) ? buf.data() : "/tmp/" + name;
        std::filesystem::create_directories(m_root + "/config");
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        if (ownTmp)
        {
            std::filesystem::create_directories(m_root + "/tmp");
            setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
        }
        plat::reg::setStoreFile(m_root + "/config/registry.db");
    }
    ~CBenchHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    CBenchHome(const CBenchHome&) = delete;
    CBenchHome& operator=(const CBenchHome&) = delete;

    const std::string& root() const { return m_root; }

    // A workspace folder below the home, made the workspace option, with the session list store
    // moved onto it.
    std::string useWorkspace(const std::string& folder) const
    {
        const std::string ws = m_root + "/" + folder;
        std::filesystem::create_directories(ws);
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
        CSessListDb::getInstance()->initPath();
        return ws;
    }

private:
    std::string m_root;
};

// The baseline of the session list benchmarks: every column of every row of `sql` stepped over
// on a plain connection, texts left as SQLite has them.
inline void readAllColumnsRaw(const std::string& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
            {
                benchmark::DoNotOptimize(sqlite3_column_text16(stmt, c));
                sum += sqlite3_column_bytes16(stmt, c);
            }
            else
            {
                sum += sqlite3_column_double(stmt, c);
            }
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
}
