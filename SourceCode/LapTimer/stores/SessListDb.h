#pragma once
// The one object through which the program reaches the session list database,
// sessions/sessionList.db in the workspace. The database is open only while an operation
// runs; a mutex lets one operation at a time use the connection. A store operation that runs
// inside another on the same thread works on the connection that is already open.
//
// Threads: the database operations may be called from any thread. The current session and
// the comparison summaries belong to the GUI thread: only it calls setCurSession,
// clearCompareInfos and setCompareInfo, and only it reads the pointers they hand out; a worker
// asks the GUI thread to do so. The summary writers also refresh the current session; called
// on a worker, they hand that refresh to the GUI thread through the poster the GUI installs
// (setGuiPoster), and do it at once where none is installed (tests, start-up).

#include "BestLapInfo.h"
#include "CompareSessInfo.h"
#include "SessList.h"
#include "SessSummary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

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

    // True with the connection open and the mutex held; every true is matched by closeDb.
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
    bool isCircuitSessionById(int id);
    bool isDragSession(int id);
    bool isUpDownDragSession(int id);
    // Leaves both values unwritten for id <= 0.
    void getSessionTraceShift(int id, double& diffLat, double& diffLon);
    // 10 for id <= 0.
    int getSessionNHz(int id);
    // Whether a session starts at startTime; with a centre other than 0, 0 it must also lie
    // at exactly that centre. False when the database cannot be opened.
    bool existsSessionAtStartTime(int startTime, double centerLat, double centerLon);

    // Writers: each runs in one transaction; a failed statement is rolled back, logged and
    // reported by the result.

    // Sets the record's startDateTime from its startTime and timezone and inserts it as a new
    // row. Returns the new row's id (the record's own id is left as it was), 0 on failure.
    int insertSession(SessList_S& session);
    // Inserts every entry whose gid is 0 or more, in array order, all or none.
    bool insertSessions(const SessList_S* sessions, int count);
    // Rewrites every column but id of the record's row; the current record is not touched.
    bool updateSession(const SessList_S* session);
    // Writes the lap summary with its two texts, and into the current session when it is id.
    bool updateSessionSummary(int id, const SessSummary_S& summary);
    // Writes the best-lap figures (id > 0), and into the current session when it is id.
    bool updateBestLap(int id, const BestLapInfo_S& info);
    // The row with the highest id; the record stays as it was on an empty table. Not the way
    // to learn a new session's id: another thread may have inserted since.
    void queryLastSession(SessList_S& session);
    // The row with the latest start time.
    void queryLatestSession(SessList_S& session);

    // Installed by the GUI on its own thread: hands a task to the GUI thread. Null removes it.
    void setGuiPoster(std::function<void(std::function<void()>)> post);

private:
    CSessListDb();

    // Shared by every operation: prepare with the failure logged under the operation's name.
    sqlite3_stmt* prepare(const char* where, const char* sql);
    // Runs one statement of the open connection through sqlite3_exec; false on failure.
    bool exec(const char* sql);
    // The failure of a write: its line in the debug log, the transaction rolled back.
    void failWrite(const char* where);
    // Runs one bound write statement inside BEGIN ... COMMIT; false (rolled back) on failure.
    bool runWrite(const char* where, const char* sql, const std::function<void(sqlite3_stmt*)>& bind);
    bool begin(const char* where);
    bool commit(const char* where);
    // Reads "SELECT * FROM SessList" rows by column position.
    static void readRow(sqlite3_stmt* stmt, SessList_S& session);
    // Binds every column but id from parameter 1 on, in table order (respCode only when asked:
    // inserts leave it to its default); returns the next parameter's index.
    static int bindColumns(sqlite3_stmt* stmt, const SessList_S& session, bool withRespCode);
    static void bindText(sqlite3_stmt* stmt, int index, const CString& text);
    // Fills one record from the first row of a query without parameters.
    void queryOne(const char* where, const char* sql, SessList_S& session);
    // Runs a change of the current session on the GUI thread.
    void onGuiThread(std::function<void()> task);

    sqlite3* db = nullptr;
    CString path;
    std::recursive_mutex mutex;
    // How deep the owning thread is in nested operations; the connection closes at 0.
    int openDepth = 0;
    std::unique_ptr<SessList_S> curSession;
    std::unique_ptr<CompareSessInfo_S> comp1Info;
    std::unique_ptr<CompareSessInfo_S> comp2Info;

    std::mutex posterMutex;
    std::function<void(std::function<void()>)> guiPoster;
    std::thread::id guiThread;
};
