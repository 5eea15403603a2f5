#pragma once
// The roadbooks of rally sessions, in table Roadbook of the workspace's sessionList.db beside
// the session list. The store has its own connection per operation and does not take the
// session list store's mutex; the busy timeout makes either store wait for the other's write
// instead of losing its own.

#include "Roadbook.h"
#include "StoreFile.h"

#include <mutex>

class CRoadbookDb
{
public:
    static CRoadbookDb* getInstance();
    // Points the store at <workspace>/sessions/sessionList.db and creates the table there (the
    // first getInstance does this for the workspace option).
    void reRoot(const CString& workspace);

    // All entries in one transaction: either all are stored or none. Negative distances are
    // stored as 0; the records' ids are not written.
    bool insertRoadbook(const Roadbook_S* entries, int count);
    bool deleteRoadbookOfSession(int sessId);
    // The session's entries become these, in one transaction: on failure the old ones stay.
    // No entries just deletes them.
    bool replaceRoadbookOfSession(int sessId, const Roadbook_S* entries, int count);
    bool updateSplitDist(int id, double value);
    bool updateSectorDist(int id, double value);
    bool updateHeading(int id, double value);
    bool updateName(int id, const CString& name);
    bool updateNote(int id, const CString& note);

    int countRoadbookOfSession(int sessId);
    // The session's entries in insertion order, at most max; returns how many were written.
    int queryRoadbookOfSession(int sessId, Roadbook_S* out, int max);

private:
    CRoadbookDb();
    CSqliteDb openDb();
    // Deletes the entries of replacedSessId (when above 0), then inserts these, all in one.
    bool writeEntries(int replacedSessId, const Roadbook_S* entries, int count);
    template <class Value> bool updateColumn(const char* sql, int id, const Value& value);

    CStoreFile m_file{createSql()};
    static const char* createSql();
};
