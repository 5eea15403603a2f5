#pragma once
// A private HOME for one benchmark program: HOME, the XDG folders and the registry file inside a
// fresh temporary folder, so a run never touches the user's files; removed when the object ends.

#include "BenchFolder.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"
#include "RegistrySetting.h"
#include "SessListDb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class CBenchHome
{
public:
    explicit CBenchHome(const std::string& name, bool ownTmp = false) : m_folder(name)
    {
        const std::string& root = m_folder.path();
        std::filesystem::create_directories(root + "/config");
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        if (ownTmp)
        {
            std::filesystem::create_directories(root + "/tmp");
            setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        }
        plat::reg::setStoreFile(root + "/config/registry.db");
    }
    CBenchHome(const CBenchHome&) = delete;
    CBenchHome& operator=(const CBenchHome&) = delete;

    const std::string& root() const { return m_folder.path(); }

    // A workspace folder below the home, made the workspace option, with the session list store
    // moved onto it.
    std::string useWorkspace(const std::string& folder) const
    {
        const std::string ws = m_folder.file(folder);
        std::filesystem::create_directories(ws);
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
        CSessListDb::getInstance()->initPath();
        return ws;
    }

private:
    CBenchFolder m_folder; // removed with everything in it when the home ends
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
