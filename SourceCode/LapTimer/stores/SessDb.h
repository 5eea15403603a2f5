#pragma once
// The points of one session in a file of their own, sess_<id>.db in the workspace's sessions
// folder: table WayPoints (one row per GPS point), POI (marks the user sets on points) and info
// (version, kind, creator, device model, sampling rate, the session's box). Made on the caller's
// stack for one session; no connection stays open between operations, and SQLite's file locks
// (with a busy wait) separate the threads that use one file at once.

#include "Poi.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include "Platform/sqlite/SqliteDb.h"

class CSqliteWriteTxn;

class CSessDb
{
public:
    // The file of session `sessId` in the workspace, made with its tables when missing; `model`
    // names the device model and matters only while the file has no model row. The path of a
    // writer that makes a new session.
    CSessDb(int sessId, const CString& model);
    // The file of a listed session as it is: never made, never given tables or a model row. A
    // missing file fails every operation (lastWriteError SQLITE_CANTOPEN); an empty or damaged
    // one fails as SQLite finds it. Every reader of a stored session opens it this way.
    explicit CSessDb(int sessId);
    // A file given by its full path, for example a downloaded session file.
    explicit CSessDb(const CString& path);
    ~CSessDb() = default;
    CSessDb(const CSessDb&) = delete;
    CSessDb& operator=(const CSessDb&) = delete;

    const CString& getPath() const { return m_strPath; }
    // SQLite's primary result code of the last write of this object that failed, 0 while none
    // has (the file's creation with its tables counts as a write).
    int lastWriteError() const { return m_nWriteError; }

    // Info. The writers return false when the file could not be changed.
    bool setFrequency(int hz);
    // Stored as a JSON object: LB the south-west corner, RT the north-east one.
    bool setBoundary(double maxLat, double minLat, double maxLon, double minLon);
    // Outputs stay as they were when the file has no box; a member that is missing gives 0.
    void getBoundary(double* maxLat, double* minLat, double* maxLon, double* minLon);
    // nw = (max lat, min lon), se = (min lat, max lon).
    void getBoundaryCorners(double nw[2], double se[2]);
    // The extremes of every point's latitude and longitude, read as the point reader reads them
    // (a missing value counts as 0); the number of points, 0 leaving the outputs as they were.
    int queryPointExtremes(double* maxLat, double* minLat, double* maxLon, double* minLon);

    // Points. A bulk write is all or nothing: when any row fails the file keeps what it had.
    bool insertWayPoints(const WayPoint_S* points, int count);
    // Deletes every point and inserts these in the same transaction: on failure the old ones stay.
    bool replaceAllWayPoints(const WayPoint_S* points, int count);
    bool updateHeadings(const WayPoint_S* points, int count);
    bool deleteAllWayPoints();
    int countWayPoints();
    int countZeroHeadings();
    // Every point in the database's order, at most `maxCount` (size it with countWayPoints: the
    // table may grow in between); returns how many were written.
    int queryAllWayPoints(WayPoint_S* out, int maxCount);
    // Points first to last, both included; `out` holds last - first + 1 records.
    int queryWayPointsBetween(int first, int last, WayPoint_S* out);
    // Each fills the record when the point exists and leaves it unchanged otherwise.
    bool queryWayPointById(int id, WayPoint_S* out);
    bool queryFirstWayPoint(WayPoint_S* out);
    bool queryLastWayPoint(WayPoint_S* out);

    // Marks, addressed by the point they are attached to: two marks on one point are renamed
    // or removed together.
    int countPois();
    int queryAllPois(Poi_S* out, int maxCount);
    bool insertPoi(int wpId, const CString& name);
    bool updatePoiName(int wpId, const CString& name);
    bool deletePoi(int wpId);

private:
    bool openDb();
    void closeDb();
    void createTables(const CString& model);
    int countOf(const char* sql);
    bool writeWayPoints(const WayPoint_S* points, int count, bool replace);
    bool queryOneWayPoint(const char* sql, WayPoint_S* out);
    // Rolls back the open transaction and notes the failure in the debug log.
    void failWrite(CSqliteWriteTxn& txn, const wchar_t* operation);

    CSqliteDb m_db;
    CString m_strPath;
    bool m_bExisting = false; // opened by CSessDb(int): the file is never made
    int m_nWriteError = 0;
};
