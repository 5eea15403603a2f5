#pragma once
// The one way a write transaction starts: it takes the write lock at once (waiting for it like
// any statement), because a deferred transaction that upgrades its lock later can fail on a
// busy file without waiting, and its write would be lost. Whatever ends the transaction's scope
// without a successful commit (a failed statement, an early return, an exception) rolls it back.

#include <string>
#include <utility>

struct sqlite3;
class CSqliteDb;

class CSqliteWriteTxn
{
public:
    explicit CSqliteWriteTxn(sqlite3* db);
    explicit CSqliteWriteTxn(const CSqliteDb& db);
    ~CSqliteWriteTxn();
    CSqliteWriteTxn(const CSqliteWriteTxn&) = delete;
    CSqliteWriteTxn& operator=(const CSqliteWriteTxn&) = delete;

    // The write lock was taken and the transaction has not ended yet.
    bool isActive() const { return m_bActive; }
    // True when committed; a commit that fails rolls back. False when not active.
    bool commit();
    // SQLite's text for the failure of the last commit() (the rollback that follows clears the
    // connection's own message); empty when it did not fail.
    const std::string& commitError() const { return m_strCommitError; }
    // SQLite's primary result code for that failure (0 when it did not fail): lets a caller say
    // why, a full disk for one.
    int commitErrorCode() const { return m_nCommitError; }
    // commit() when ok, else rollback(); true only when committed.
    bool finish(bool ok);
    void rollback();

    // Runs body() (returning bool) inside one write transaction: committed when it returns true,
    // rolled back when it returns false or throws (the exception goes on). True when committed.
    template <class Body> static bool run(sqlite3* db, Body&& body)
    {
        CSqliteWriteTxn txn(db);
        if (!txn.isActive())
            return false;
        const bool ok = std::forward<Body>(body)();
        return txn.finish(ok);
    }
    template <class Body> static bool run(const CSqliteDb& db, Body&& body)
    {
        return run(dbOf(db), std::forward<Body>(body));
    }

    // For a transaction that spans calls (a run of many operations on one connection, held by
    // an object rather than a scope): begin takes the write lock as the constructor does; end
    // commits when commit is true and the commit succeeds, otherwise rolls back. True when the
    // lock was taken, respectively when committed. Prefer the scoped form.
    static bool begin(sqlite3* db);
    static bool end(sqlite3* db, bool commit);

private:
    static sqlite3* dbOf(const CSqliteDb& db);

    sqlite3* m_pDb = nullptr;
    bool m_bActive = false;
    std::string m_strCommitError;
    int m_nCommitError = 0;
};
