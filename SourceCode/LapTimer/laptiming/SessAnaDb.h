#pragma once
// The session-analysis database: one SQLite file per analysed session (sana_<id>.db, the
// comparison variant sana_<id>_<other>.db, the upload copy) holding the laps, sectors, splits,
// drag runs, Christmas-tree points, gates and drag conditions the lap engines found.
//
// Each operation opens the file, works and closes it again, unless an analysis run is open
// (beginRun .. endRun): then every operation uses the run's one connection and the run's rows
// reach the file together when it ends, or not at all. Rows are read by column position, so the
// column order of the tables is part of the file format.
//
// Writes report failure (false) and log their line; a failed write inside a run fails the run.

#include "Beacon.h"
#include "LapRecords.h"
#include "SessAnaInfo.h"

#include "Platform/mfc/CString.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <optional>

class CSessAnaDb
{
public:
    // The version of the lap engines that write these files; older files are analysed again.
    static constexpr int kLapGearVersion = 1693288270;

    // sana_<sessId>.db in the workspace's sessions folder, or sana_<sessId>_<variant>.db; a
    // variant equal to the session id counts as none.
    CSessAnaDb(int sessId, int variant);
    // A file at an explicit path (the upload copy, downloaded files).
    explicit CSessAnaDb(const CString& path);
    ~CSessAnaDb();
    CSessAnaDb(const CSessAnaDb&) = delete;
    CSessAnaDb& operator=(const CSessAnaDb&) = delete;

    // The sessions folder of the workspace option ("" when the option is empty).
    static CString sessionsFolder();

    const CString& getPath() const { return m_strPath; }
    // False when the creation batch could not run on the file (not a database, no access).
    bool isUsable() const { return m_bUsable; }

    bool openDb();
    void closeDb();
    // The creation batch on the open connection: all tables of a new file; an existing file
    // (its first table exists) is left as it was. False only when the file could not take it.
    bool createTables();

    // An analysis run: one connection and one transaction until endRun. endRun(true) commits
    // when every write of the run succeeded, otherwise the run is rolled back; true = committed.
    bool beginRun();
    bool endRun(bool commit);
    bool isInRun() const { return m_bInRun; }
    bool runFailed() const { return m_bRunFailed; }
    // SQLite's result code and the system's errno of the first failure (0, 0 when none).
    int lastFailureCode() const { return m_nFailCode; }
    int lastFailureErrno() const { return m_nFailErrno; }

    bool writeInfo(const SessAnaInfo_S& info);
    int getLapGearVersion();

    bool insertBeacons(const Beacon_S* beacons, int n);
    bool insertBeacon(Beacon_S beacon);
    int countBeacons();
    int queryBeacons(Beacon_S* out, int max);
    void getBeaconAt(int index, Beacon_S* out);

    bool deleteConditions();
    bool insertCondition(const DragCondition_S* condition);
    int countConditions();
    int queryConditions(DragCondition_S* out, int max);

    int countLaps();
    int queryAllLaps(LapRecord_S* out, int max);
    bool queryFastestLap(LapRecord_S* out, bool includeFailed);
    bool querySlowestLap(LapRecord_S* out, bool includeFailed);
    bool queryMaxSpeedLap(LapRecord_S* out, bool includeFailed);
    bool queryLapById(int id, LapRecord_S* out);
    int countValidLaps();
    int queryValidLapsByDuration(LapRecord_S* out, int max);
    double sumValidDuration();
    double sumValidDistance();
    double getBestLapDistance();
    bool setLapFailed(int id, bool failed);
    bool clearLapFailed();
    bool applyMinLapTime(int seconds);

    // table 0..3 = lap, lap1..lap3 (split, split1..split3; sector, sector1..sector3).
    bool insertLap(LapRecord_S lap, int table);
    bool deleteLap(int id, int table);
    bool insertSplit(SplitRecord_S split, int table);
    bool deleteSplitsOfLap(int lapId, int table);
    bool insertSector(SplitRecord_S sector, int table);
    bool deleteSectorsOfLap(int lapId, int table);
    int countSplitsOfLap(int lapId);
    int querySplitsOfLap(int lapId, SplitRecord_S* out, int max);
    bool querySplit(int lapId, int id, SplitRecord_S* out);
    int queryAllSplits(SplitRecord_S* out, int max);

    // Drag tables of conditions 2..4: table 1..3 = lap1/split1 .. lap3/split3.
    bool createDragTables(int n);
    int queryDragLaps(int table, LapRecord_S* out, int max);
    int countDragSplits(int table);
    int queryDragSplits(int table, SplitRecord_S* out, int max);

    bool createChristmasTreeTable();
    bool insertChristmasTreeSplit(SplitRecord_S split);
    bool deleteChristmasTreeSplits(int lapId);
    int countChristmasTreeSplits();
    int queryChristmasTreeSplits(SplitRecord_S* out, int max);

private:
    // The statements that write the engines' rows, one per kind and table (0..3; the tree table
    // is 0). Prepared on first use on the open connection and kept until it closes, so a run
    // prepares each once however many rows it writes.
    enum RowStmt_E
    {
        rowLapInsert,
        rowLapDelete,
        rowSplitInsert,
        rowSplitDelete,
        rowSectorInsert,
        rowSectorDelete,
        rowTreeInsert,
        rowTreeDelete,
        kRowStmts
    };

    // Opens for one operation (or takes the run's connection).
    bool acquire();
    void release();
    // Runs body inside a transaction of its own (or inside the run); logs and reports failure.
    template <class Body> bool write(const char* what, Body body);
    bool execSql(const char* sql);
    void logFailure(const char* what);
    void createFile();

    // Null when the statement does not compile (a table that does not exist); not kept then.
    CSqliteStmt* rowStmt(RowStmt_E kind, int table);
    void dropRowStmts();
    bool stepLap(CSqliteStmt* st, const LapRecord_S& lap);
    bool stepSplit(CSqliteStmt* st, const SplitRecord_S& split);
    bool stepDelete(CSqliteStmt* st, int id);
    bool runStatement(const char* sql, int bound1, bool hasBound1, int bound2 = 0, bool hasBound2 = false);
    int countOf(const char* sql, int bound = 0, bool hasBound = false);
    int readLaps(const char* sql, LapRecord_S* out, int max, int bound = 0, bool hasBound = false);
    int readSplits(const char* sql, SplitRecord_S* out, int max, int bound1 = 0, bool hasBound1 = false,
                   int bound2 = 0, bool hasBound2 = false);
    double sumOf(const char* sql);
    // At most max rows of sql taken apart by readRow; bind sets the statement's parameters.
    template <class Record, class Bind>
    int readRows(const char* sql, Record* out, int max, void (*readRow)(const CSqliteStmt&, Record*),
                 Bind bind);

    CSqliteDb m_db;
    CSqliteStmt m_rowStmts[kRowStmts][4];
    std::optional<CSqliteWriteTxn> m_runTxn;
    CString m_strPath;
    bool m_bUsable;
    bool m_bInRun;
    bool m_bRunFailed;
    int m_nDepth; // nested operations on one connection (a check inside a write)
    int m_nFailCode = 0;
    int m_nFailErrno = 0;
};
