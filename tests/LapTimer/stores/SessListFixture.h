#pragma once
// A fresh workspace with the session list store pointed at it, and a connection of the test's
// own to the store's file for what the store's writers never write (NULL columns, triggers).

#include "RegistrySetting.h"
#include "SessListDb.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace sesslisttest
{
class StoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        store()->initPath();
    }
    void TearDown() override { store()->setCurSession(0); }

    static CSessListDb* store() { return CSessListDb::getInstance(); }

    std::string sessionsDir() const { return m_workspace + "/sessions"; }
    std::string dbFile() const { return sessionsDir() + "/sessionList.db"; }

    // Runs SQL on the store's file through a connection of the test's own.
    void rawExec(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
        sqlite3_free(err);
        sqlite3_close(db);
    }

    SessList_S row(int id)
    {
        SessList_S s;
        store()->querySessionById(id, &s);
        return s;
    }

    std::string m_workspace;
};
} // namespace sesslisttest
