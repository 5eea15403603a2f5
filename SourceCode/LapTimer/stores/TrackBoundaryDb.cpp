/*
 * Stores the two lane lines of a track as rows of points and reads them back in the order they
 * were driven or given. A line is written either from an array or from a lap's way points, which
 * are read from the session's own point file and then passed to insertBoundaryPoints. Inserting
 * only appends, so replacing a track's lines means calling deleteBoundaryOfTrack first.
 */
#include "TrackBoundaryDb.h"

#include "StorePath.h"
#include "StoreStmt.h"

#include "RegistrySetting.h"

namespace
{
const char* const kCreateSql =
    "CREATE TABLE TrackBoundary(trackName TEXT,lapId INTEGER,lat DOUBLE,lon DOUBLE);";

// The lat and lon of the way points first..last of a session's point file, in id order. The
// file is only read: a session without points must not gain an empty file here.
std::vector<BoundaryPoint_S> readLapPoints(int sessionId, const LapRecord_S& lap)
{
    std::vector<BoundaryPoint_S> points;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    // A lap whose last id lies before its first has no points, so no file is opened for it. Equal
    // ids are a lap of one point.
    if (lap.finish_wp < lap.start_wp || workspace.IsEmpty())
        return points;
    CSqliteDb db = CStoreStmt::openReadOnly(sessDbPath(workspace, sessionId));
    if (!db)
        return points;
    {
        CStoreStmt st(db, "SELECT lat, lon FROM WayPoints WHERE id BETWEEN ? AND ? ORDER BY id ASC;");
        st.bindInt64(1, lap.start_wp).bindInt64(2, lap.finish_wp);
        while (st.stepRow())
            points.push_back({st.columnDouble(0), st.columnDouble(1)});
    }
    return points;
}
} // namespace

CTrackBoundaryDb* CTrackBoundaryDb::getInstance()
{
    static CTrackBoundaryDb instance;
    return &instance;
}

CTrackBoundaryDb::CTrackBoundaryDb() : CLocalEnvStore(kCreateSql) {}

bool CTrackBoundaryDb::insertBoundaryPoints(const CString& trackName, int lapId,
                                            const BoundaryPoint_S* points, int count)
{
    // An empty line is refused, not stored as nothing, so callers see false for a lap without
    // points.
    if (lapId < 1 || !points || count < 1)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    CSqliteWriteTxn txn(db);
    bool ok = txn.isActive();
    if (ok)
    {
        CStoreStmt st(db, "INSERT INTO TrackBoundary(trackName,lapId,lat,lon) VALUES(?,?,?,?);");
        for (int i = 0; ok && i < count; ++i)
        {
            st.bindText(1, trackName)
                .bindInt(2, lapId)
                .bindDouble(3, points[i].lat)
                .bindDouble(4, points[i].lon);
            // The first failing row ends the loop and its false reaches finish, so the rows before
            // it are not kept. The reset lets the one prepared statement take the next point.
            ok = st.stepDone();
            st.reset();
        }
    }
    ok = txn.finish(ok);
    return ok;
}

bool CTrackBoundaryDb::setLanesFromLaps(int sessionId, const CString& trackName, const LapRecord_S* lap1,
                                        const LapRecord_S* lap2)
{
    if (sessionId < 1 || !lap1 || !lap2)
        return false;
    bool ok = true;
    int lapId = 1;
    for (const LapRecord_S* lap : {lap1, lap2})
    {
        const std::vector<BoundaryPoint_S> points = readLapPoints(sessionId, *lap);
        ok = insertBoundaryPoints(trackName, lapId++, points.data(), static_cast<int>(points.size())) && ok;
    }
    return ok;
}

bool CTrackBoundaryDb::deleteBoundaryOfTrack(const CString& trackName)
{
    if (trackName.IsEmpty())
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    // Both lines of the track go in one statement. A name without rows is no error for a DELETE.
    const bool ok = CStoreStmt::writeOne(db, "DELETE FROM TrackBoundary WHERE trackName=?;",
                                         [&](CStoreStmt& st) { st.bindText(1, trackName); });
    return ok;
}

int CTrackBoundaryDb::countLanePoints(const CString& trackName, int lapId)
{
    if (trackName.IsEmpty() || lapId < 1)
        return 0;
    return countRows("SELECT COUNT(*) AS cnt FROM TrackBoundary WHERE trackName=? AND lapId=?;",
                     [&](CStoreStmt& st) { st.bindText(1, trackName).bindInt(2, lapId); });
}

int CTrackBoundaryDb::queryLanePoints(const CString& trackName, int lapId, BoundaryPoint_S* out, int count)
{
    if (trackName.IsEmpty() || lapId < 1 || !out || count < 1)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        // The table has no key: rowid is the order in which the points were inserted.
        CStoreStmt st(db,
                      "SELECT lat, lon FROM TrackBoundary WHERE trackName=? AND lapId=? ORDER BY rowid ASC;");
        st.bindText(1, trackName).bindInt(2, lapId);
        // The count is tested before the step, so nothing is written past `out`. With 50 points
        // stored and room for 20, the first 20 are returned; countLanePoints tells the room
        // needed.
        while (n < count && st.stepRow())
            out[n++] = {st.columnDouble(0), st.columnDouble(1)};
    }
    return n;
}
