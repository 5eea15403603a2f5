#pragma once
// Another program's hold on a store file: a connection of its own inside a transaction, as a
// backup tool or a second copy of the program holds one. BEGIN IMMEDIATE takes the RESERVED lock
// (readers go on, writers wait); BEGIN EXCLUSIVE takes the EXCLUSIVE one (every other connection
// waits). SQLite keeps its locks apart between connections of one process as between processes,
// so the hold works the same on the program in this process and on one started beside it.

#include <sqlite3.h>

#include <string>

namespace testenv
{
class CStoreLock
{
public:
    enum Lock_E
    {
        kReserved,
        kExclusive,
    };

    CStoreLock(const std::string& file, Lock_E lock)
    {
        if (sqlite3_open_v2(file.c_str(), &m_pDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        m_bHeld = sqlite3_exec(m_pDb, lock == kExclusive ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;", nullptr,
                               nullptr, nullptr) == SQLITE_OK;
    }
    ~CStoreLock()
    {
        letGo();
        sqlite3_close(m_pDb);
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    // The lock was taken (a test without it checks nothing).
    bool held() const { return m_bHeld; }

    // Ends the transaction, nothing written: the file is as it was.
    void letGo()
    {
        if (m_bHeld)
            sqlite3_exec(m_pDb, "ROLLBACK;", nullptr, nullptr, nullptr);
        m_bHeld = false;
    }

private:
    sqlite3* m_pDb = nullptr;
    bool m_bHeld = false;
};
} // namespace testenv
