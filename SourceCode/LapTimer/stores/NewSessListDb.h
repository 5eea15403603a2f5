#pragma once
// The session list of a downloaded copy of the user's sessions (a workspace-shaped folder the
// web session synchronisation fills): table SessList in <root>/sessions/sessionList.db. One
// object per download job; its mutex serialises that object's operations only.

#include "SessList.h"

#include "Platform/sqlite/SqliteDb.h"

#include <mutex>

class CNewSessListDb
{
public:
    // Creates the table when the file lacks it; creates no folder.
    explicit CNewSessListDb(const CString& root);
    CNewSessListDb(const CNewSessListDb&) = delete;
    CNewSessListDb& operator=(const CNewSessListDb&) = delete;

    // Takes the mutex; on failure logs the error and releases it again.
    bool openDb();
    // Closes and releases the mutex.
    void closeDb();

    // Sets the record's startDateTime from startTime and timezone, stores the row (respCode
    // takes its default) and gives the record the new row's id. False when nothing was stored.
    bool insertSession(SessList_S* session);
    bool updateSession(const SessList_S* session);
    bool deleteSession(int id);
    // The newest row; the record is left unchanged when there is none.
    bool queryLastSession(SessList_S* out);

    const CString& path() const { return m_strPath; }

private:
    std::mutex m_mutex;
    CSqliteDb m_db;
    CString m_strPath;
};
