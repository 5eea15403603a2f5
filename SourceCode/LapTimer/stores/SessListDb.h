#pragma once
// The one object through which the program reaches the session list database,
// sessions/sessionList.db in the workspace. The database is open only while an operation
// runs, and one thread at a time uses the connection: every operation holds an open scope
// (COpenScope) for its duration, and another thread's operation waits until the scope ends. A
// store operation that runs inside another on the same thread works on the connection that is
// already open, so a caller that reads a count and then its rows holds one scope around both
// and the table is read on one connection.
//
// Threads: the database operations may be called from any thread. The current session and
// the comparison summaries belong to the GUI thread: only it calls setCurSession,
// clearCompareInfos and setCompareInfo, and only it reads the pointers they hand out; a worker
// asks the GUI thread to do so. The summary writers also refresh the current session; called
// on a worker, they hand that refresh to the GUI thread (guiServices().callOnGui).

#include "BestLapInfo.h"
#include "CompareSessInfo.h"
#include "SessList.h"
#include "SessSummary.h"
#include "WriteFailure.h"

#include "Platform/sqlite/SqliteDb.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSqliteStmt;
class CSqliteWriteTxn;

// What made a session a start finds unfinished (the kind of its mark).
enum NewSessionKind_E
{
    kNewSessionImport = 0, // an import of a device's logs, a WiFi download or a session package
    kNewSessionCut = 1,    // Edit Session > Create new...
};

// True for a circuit session (raceType 0 to 3); false for null.
bool isCircuitSession(const SessList_S* session);

class CSessListDb
{
public:
    // The process-wide store, made on the first call from the workspace option.
    static CSessListDb* getInstance();
    ~CSessListDb();
    CSessListDb(const CSessListDb&) = delete;
    CSessListDb& operator=(const CSessListDb&) = delete;

    // Takes the workspace option again: a new path, folder, table and upgrade (tests re-root
    // the store on a fresh workspace with it).
    void initPath();

    // The list file as the last initPath found it. A file SQLite cannot read whole (cut short,
    // junk at its start) is damaged: it is never written, and every operation refuses (as a
    // missing workspace does) until a new list is started beside it.
    bool isDamaged() const;
    // Why the last initPath could not read the list file (faultNone when it could): damaged, held
    // by another program past the wait for it (faultBusy), or kept from the program by the system.
    // Whatever the cause, the file is never written and every operation refuses until an
    // initPath reads it.
    WriteFault_E readFault() const;
    // Why the list's last write failed, as the system named it (ENOSPC for a full disk); 0 when
    // it went through.
    int lastWriteErrno() const { return lastWriteError.load(); }
    // Why the file could not be read, in the user's language (readFailureReason); empty when it
    // was read.
    CString unreadableReason() const;
    // The list file's path; empty without a workspace.
    CString listPath() const;
    // A free name to keep the damaged file under: sessionList.damaged-<date>-<time>.db beside it
    // (a number added when that name is taken), from the store's clock at the call.
    CString damagedKeepPath() const;
    // Moves the damaged file to keepAs (a damagedKeepPath() the user was shown) and starts a
    // new, empty list at the old path; false with *err (errno) when the file could not be moved
    // (EEXIST when something took that name since: nothing is ever moved over a file).
    bool startNewListBeside(const CString& keepAs, int* err);
    // The wall clock the kept file's name is read from (tests move it by hand); null restores
    // the system's.
    void setClock(std::function<std::time_t()> clock);

    // The connection held open for the calling thread while the scope lives (nested scopes
    // share it); false when the database cannot be opened (logged).
    class COpenScope
    {
    public:
        explicit COpenScope(CSessListDb& store) : m_store(store), m_bOpen(store.acquire()) {}
        ~COpenScope()
        {
            if (m_bOpen)
                m_store.release();
        }
        COpenScope(const COpenScope&) = delete;
        COpenScope& operator=(const COpenScope&) = delete;
        explicit operator bool() const { return m_bOpen; }
        // Ends the scope's hold early (the connection closes when it was the outermost).
        void close()
        {
            if (m_bOpen)
                m_store.release();
            m_bOpen = false;
        }

    private:
        CSessListDb& m_store;
        bool m_bOpen;
    };

    // The same without a scope object: every true is matched by closeDb on the same thread.
    bool openDb();
    void closeDb();
    // The database must be open.
    bool columnExists(const CString& name);
    // Adds the columns that a table written by an earlier version lacks; the database must be open.
    void initDb();

    int countAllSessions();
    // At most maxCount rows by ascending id; elements past the last row keep what they held.
    void queryAllSessions(SessList_S* sessions, int maxCount);
    // Leaves the record as it was when there is no such row.
    void querySessionById(int id, SessList_S* session);

    // The current session, null when none. The store owns it; it stays the same object
    // across selections until setCurSession(0).
    SessList_S* getCurSession();
    // Drops both comparison summaries, then reads row id into the current record (kept as
    // it was when the row is missing); id <= 0 ends the current session and returns null.
    SessList_S* setCurSession(int id);
    void clearCompareInfos();
    // Either may come back null; the store keeps ownership.
    void getCompareInfos(CompareSessInfo_S** info1, CompareSessInfo_S** info2);
    // A copy of info goes into the slot whose comparison id (current's comp1, else comp2)
    // is info's sessId; nothing happens for null pointers or a sessId of neither slot.
    void setCompareInfo(const SessList_S* current, const CompareSessInfo_S* info);

    // Questions about one session; a missing row answers from an empty record.
    bool isDragSession(int id);
    // Leaves both values unwritten for id <= 0.
    void getSessionTraceShift(int id, double& diffLat, double& diffLon);
    // The session's trace back where it was recorded (no shift), in its row and, when it is the
    // current session, in the current record; true when the row holds no shift (or is gone).
    bool clearSessionTraceShift(int id);
    // 10 for id <= 0.
    int getSessionNHz(int id);
    // Whether a session starts at startTime; with a centre other than 0, 0 it must also lie
    // at exactly that centre. A row an import has not finished (see below) is no session here.
    // False when the database cannot be opened.
    bool existsSessionAtStartTime(int startTime, double centerLat, double centerLon);

    // Writers: each runs in one transaction; a failed statement is rolled back, logged and
    // reported by the result.

    // Sets the record's startDateTime from its startTime and timezone and inserts it as a new
    // row. Returns the new row's id (the record's own id is left as it was), 0 on failure.
    int insertSession(SessList_S& session);
    // Inserts every entry whose gid is 0 or more, in array order, all or none.
    [[nodiscard]] bool insertSessions(const SessList_S* sessions, int count);
    // Rewrites every column but id of the record's row; the current record is not touched.
    [[nodiscard]] bool updateSession(const SessList_S* session);
    // Writes the lap summary with its two texts, and into the current session when it is id.
    [[nodiscard]] bool updateSessionSummary(int id, const SessSummary_S& summary);
    // Writes the best-lap figures (id > 0), and into the current session when it is id.
    [[nodiscard]] bool updateBestLap(int id, const BestLapInfo_S& info);
    // The row with the highest id; the record stays as it was on an empty table. Not the way
    // to learn a new session's id: another thread may have inserted since.
    void queryLastSession(SessList_S& session);
    // The row with the latest start time.
    void queryLatestSession(SessList_S& session);

    // Removes row id, then its point and analysis files (sess_<id>.db, sana_<id>.db), then every
    // other session's comparison reference to it. Nothing happens for id <= 0; when the row
    // cannot be deleted (no database, a failed statement) files and references stay too.
    // The current session and its comparison summaries are not touched. False when the
    // delete did not run.
    [[nodiscard]] bool deleteSession(int id);

    // Single-field updates. An id of 0 or less means the current session (nothing happens when
    // there is none): its record takes the new values at once, before the write, so it holds
    // them even when the write fails. An explicit id changes the row only. Callers that mean
    // the current session call on the GUI thread. False when nothing was written.

    // Race type 5 recomputes duration and distance from the point file and clears the track and
    // lap summary; 4 changes the type alone; any other clears dragType. With id <= 0 the current
    // session is reloaded afterwards (its comparison summaries dropped).
    bool changeRaceType(int raceType, int id);
    // A drag session of the condition sName, without track or comparisons. The current
    // record's comparison ids read 0 afterwards; the held summaries stay.
    bool changeToDragSession(int dragType, CString sName, int unit, int id);
    [[nodiscard]] bool updateUnit(int unit, int id);
    [[nodiscard]] bool updateMark(bool mark, CString markName, int id);
    [[nodiscard]] bool updateDriver(CString driver, int id);
    [[nodiscard]] bool updateDesc(CString desc, int id);
    [[nodiscard]] bool updateCompareSessions(int comp1, int comp2, int id);
    [[nodiscard]] bool updateWeights(double carWeight, double racerWeight, int id);
    [[nodiscard]] bool updateMinValidLapTime(int minValidLapTime, int id);
    // Unlinks row id (> 0 only) from its web user; never touches the current record.
    bool resetWebUser(int id);

    // Filters for the session tree and list. Each list is read in two calls: the count, then
    // the query with the same arguments into the caller's array of that many records (hold a
    // COpenScope around both); a query writes at most maxCount records in ascending id and
    // leaves the rest as they were.
    // A mapId of 0 or less, marked false, an empty markName or search add no condition; each
    // condition given stands by itself. search is found anywhere in driver, userName or desc
    // (ASCII letters in either case; % and _ in it act as LIKE wildcards). Mark names and
    // condition names are compared exactly.
    int countSessionsOfRaceType(int raceType, int mapId, bool marked, CString markName, CString search);
    void querySessionsOfRaceType(SessList_S* sessions, int maxCount, int raceType, int mapId, bool marked,
                                 CString markName, CString search);
    // The four circuit categories (raceType 0 to 3) together.
    int countCircuitSessions(int mapId, bool marked, CString markName, CString search);
    void queryCircuitSessions(SessList_S* sessions, int maxCount, int mapId, bool marked, CString markName,
                              CString search);
    // Drag sessions of the condition sName (all conditions when empty); markName counts only with
    // marked true.
    int countDragSessions(CString sName, bool marked, CString markName);
    void queryDragSessions(SessList_S* sessions, int maxCount, CString sName, bool marked, CString markName);
    // Marked sessions of a group, with markName when it is not empty.
    int countMarkedSessions(int raceType, CString markName);
    int countMarkedCircuitSessions(CString markName);
    // Appends the group's distinct mark names (a missing name as empty text) to names, in
    // ascending order; the list is not emptied first.
    void queryMarkNames(int raceType, std::vector<CString>* names);
    void queryCircuitMarkNames(std::vector<CString>* names);

    // Lookups by key, read in two calls like the filters.
    int countSessionsOfMap(int mapId);
    void querySessionsOfMap(int mapId, SessList_S* sessions, int maxCount);
    // Sessions without a track id (mapId 0) under the track name sName.
    int countSessionsOfUnmappedTrack(CString sName);
    void querySessionsOfUnmappedTrack(SessList_S* sessions, int maxCount, CString sName);
    // Every session without a track id under `from` takes the track name `to`, all in one
    // transaction; the current record is not touched. False when nothing was written.
    bool renameUnmappedTrack(const CString& from, const CString& to);
    int countSessionsOfUser(int uid);
    void querySessionsOfUser(int uid, SessList_S* sessions, int maxCount);
    // Circuit sessions that have a track id.
    int countCircuitSessionsWithTrack();
    void queryCircuitSessionsWithTrack(SessList_S* sessions, int maxCount);
    // The distinct track ids (> 0) of the circuit sessions, each once.
    int countCircuitMapIds();
    void queryCircuitMapIds(int* mapIds, int maxCount);
    // The row of that folder name with the highest id; the record stays as it was when none.
    void querySessionByFolderName(CString folderName, SessList_S* session);

    // Sessions a device import has not finished. The import writes a new session's row together
    // with its mark in table ImportPending (one transaction) and drops the mark once the
    // session's points, track and analysis are stored, so a row that still has its mark is no
    // session yet, whatever ended the import (a kill, a failed write): the duplicate check passes
    // over it and the next start removes it. A workspace without the table (any earlier one)
    // holds finished sessions only. `error`, when given, gets SQLite's primary result code of a
    // failure (0 otherwise).

    // insertSession with the mark: the row and its mark, or neither. The new id, 0 on failure.
    // Every change that makes a session (an import of any kind, a cut's new session, a download)
    // goes this way: the mark is the change's record, written before its first file.
    int insertImportedSession(SessList_S& session, int* error, int kind = kNewSessionImport);
    // What made an unfinished session (NewSessionKind_E), for the start's word about it.
    int unfinishedKind(int id);
    // Makes the new session's point file (sess_<id>.db, empty) exclusively, its folder synced, so
    // that every file its change removes again is one it made: EEXIST, and nothing made, when that
    // name, its analysis file's or a journal of either is taken. 0 or the errno.
    int claimSessionFiles(int id);
    // Drops the mark: the session is whole. False when that could not be written.
    bool finishImportedSession(int id, int* error);
    // The marked rows' ids, ascending.
    std::vector<int> queryUnfinishedImports();
    // A marked session goes: its point and analysis files first, then its row with its mark in
    // one transaction, so whatever cuts this short leaves it marked for the next try. A row
    // without a mark is refused (false): a finished session goes through deleteSession only.
    // The files are every one its change may have made: its point and analysis files, the
    // comparison analyses and upload copy under its id, a package's roadbook_<id>.txt and, for a
    // package's rally session, the gate and roadbook text under its picked name. Without
    // `withFiles` only the row and its mark go (the change made none of the files: its claim
    // was refused).
    [[nodiscard]] bool removeUnfinishedImport(int id, bool withFiles = true);

    // A re-analysis of several sessions (after their track's gates changed) under one record:
    // the ids go in, in one transaction, before the first change; each goes once its session is
    // analysed again, so an id found at start names a session a stop left analysed against gates
    // that are no longer its track's. False when the record could not be written (the caller
    // then changes nothing).
    [[nodiscard]] bool beginReanalysis(const std::vector<int>& ids);
    // False when the id could not be dropped (the next start analyses the session once more).
    [[nodiscard]] bool endReanalysis(int id);
    // The listed sessions a stop left, ascending; removed sessions are left out.
    std::vector<int> pendingReanalyses();

    // "Remove sessions" under a record: the ids go in, in one transaction, before the first row or
    // file goes; each goes once its session is gone whole, so an id found at start names a
    // removal a stop cut short, which the start finishes. False when the record could not be
    // written (the caller then removes nothing).
    [[nodiscard]] bool beginRemoval(const std::vector<int>& ids);
    // False when the id could not be dropped (the next start finishes the removal once more).
    [[nodiscard]] bool endRemoval(int id);
    // The ids a stop left, ascending.
    std::vector<int> pendingRemovals();

    // Who may own the point and analysis files of the list's folder, read in one scope for the
    // start-up sweep of what a stopped removal left (CLeftoverSessionFiles).
    struct FileOwners_S
    {
        // False when the list could not be read (damaged, no workspace, a failed query): then
        // no file may be taken for a leftover.
        bool read = false;
        std::vector<int> rows;    // the listed sessions' ids, ascending
        std::vector<int> pending; // ids no sweep takes: an import's marks, files above an older copy's
        int issuedUpTo = 0;       // the highest id this list has given out
        // Ids up to this one belong to a damaged list kept beside this one (see
        // startNewListBeside); -1 when a list was kept before that was recorded.
        int keptUpTo = 0;
    };
    FileOwners_S queryFileOwners();

private:
    CSessListDb();

    // The scope's two halves: the connection opened for this thread (or its depth raised), and
    // closed again when the outermost scope ends.
    bool acquire();
    void release();
    // At every start (one read of the folder): the ids continue above every session file there,
    // those above what the list gave out recorded as not its own. `always`: recorded even when no
    // file lies above (a new list beside a kept one).
    void continueIdsAboveFiles(bool always);
    // The files a new session's change may have made (see removeUnfinishedImport).
    static std::vector<CString> filesOfNewSession(const SessList_S& row);
    // The operation's failure in the debug log.
    static void logLine(const char* where, const char* message);
    // Shared by every operation: prepare with the failure logged under the operation's name.
    bool prepare(CSqliteStmt& stmt, const char* where, const char* sql);
    // Runs one statement of the open connection; false on failure.
    bool exec(const char* sql);
    // The failure of a write: its line in the debug log, the transaction rolled back.
    void failWrite(const char* where, CSqliteWriteTxn& txn);
    // Keeps why the last write failed as an errno (see lastWriteErrno).
    void noteWriteFailure(int sqliteCode);
    // Runs one bound write statement inside its own write transaction; false (rolled back) on
    // failure.
    bool runWrite(const char* where, const char* sql, const std::function<void(CSqliteStmt&)>& bind);
    // A record of session ids, the table `table` (one of this store's own names) of one id column:
    // made if missing, the ids added in one transaction; one id dropped; the ids, ascending (only
    // those of listed sessions with `listedOnly`).
    bool recordIds(const char* where, const char* table, const std::vector<int>& ids);
    bool dropRecordedId(const char* where, const char* table, int id);
    std::vector<int> recordedIds(const char* where, const char* table, bool listedOnly);
    bool commit(const char* where, CSqliteWriteTxn& txn);
    // True when the transaction took the write lock; otherwise logs why it could not.
    bool began(const char* where, const CSqliteWriteTxn& txn);
    // Reads "SELECT * FROM SessList" rows by column position; texts reuse the record's storage.
    static void readRow(const CSqliteStmt& stmt, SessList_S& session);
    // Binds every column but id from parameter 1 on, in table order (respCode only when asked:
    // inserts leave it to its default); returns the next parameter's index.
    static int bindColumns(CSqliteStmt& stmt, const SessList_S& session, bool withRespCode);
    // Fills one record from the first row of a query without parameters.
    void queryOne(const char* where, const char* sql, SessList_S& session);
    // Opens the database around runWrite.
    bool writeOne(const char* where, const char* sql, const std::function<void(CSqliteStmt&)>& bind);
    // Clears the comparison slots that name a deleted session, in at most 1024 rows.
    void removeCompareRefs(int id);
    // insertSession's write, with the new session's mark of that kind when markKind >= 0.
    int insertRow(const char* where, SessList_S& session, int markKind, int* error);
    // In the open write transaction: the marks' table, made or given its kind column.
    bool makeImportMarks();
    // Whether the open database has the import marks' table.
    bool hasImportMarks();
    // The row a single-field update means: id itself when above 0, else the current session's
    // (0 when there is none); `current` tells which.
    int resolveTarget(int id, SessList_S** current);
    // Filter helpers: the first column of the first row of a count, and the rows of a
    // "SELECT *" into at most maxCount records. `bind` sets the statement's parameters.
    int countRows(const char* where, const std::string& sql, const std::function<void(CSqliteStmt&)>& bind);
    void queryRows(const char* where, const std::string& sql, const std::function<void(CSqliteStmt&)>& bind,
                   SessList_S* sessions, int maxCount);
    void queryNames(const char* where, const char* sql, const std::function<void(CSqliteStmt&)>& bind,
                    std::vector<CString>* names);

    // The connection and its owner: the thread whose scopes hold it, how deep they are nested
    // (the connection closes at 0), and the path it opens; all guarded by ownerMutex.
    CSqliteDb db;
    CString path;
    mutable std::mutex ownerMutex;
    std::condition_variable ownerFree;
    std::thread::id owner;
    int openDepth = 0;
    // Set by initPath when the file cannot be read; guarded by ownerMutex.
    WriteFault_E readFailure = faultNone;
    int readErrno = 0;
    std::atomic<int> lastWriteError{0};
    std::function<std::time_t()> clock;
    std::unique_ptr<SessList_S> curSession;
    std::unique_ptr<CompareSessInfo_S> comp1Info;
    std::unique_ptr<CompareSessInfo_S> comp2Info;
};
