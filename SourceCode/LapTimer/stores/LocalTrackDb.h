#pragma once
// The local tracks sessions are timed against, <data>/maps/local_tracks.db (table LocalTracks):
// copies of catalogue tracks and the user's own tracks. Each track's gates lie beside the row in
// <data>/maps/bcns/<id>.bcns. One object for the process; every operation opens the file, and
// one mutex, held from opening to closing, lets the operations of all threads run one at a time.

#include "LocalTrack.h"
#include "TrackMap.h"

#include "Platform/mfc/CString.h"

#include <mutex>

#include "Platform/sqlite/SqliteDb.h"

class CSqliteWriteTxn;
class CStoreStmt;

class CLocalTrackDb
{
public:
    static constexpr int kNearestRows = 128;
    static constexpr int kPositionRows = 256;
    static constexpr int kNoPositionRows = 64;

    static CLocalTrackDb& getInstance();
    // Points the store at <dataFolder>/maps/local_tracks.db and runs the start-up steps there,
    // as the first getInstance does for the program's data folder.
    void rootAt(const CString& dataFolder);
    CString getPath();

    // Creating and removing. New ids come from the insert itself; 0 when nothing was added.
    int addTrack(const LocalTrack_S* track);
    // Names the track with the next "*User Track [n]" (or "Simple Lap [n]") and adds it, both
    // under one hold of the lock so that two threads never pick the same name. The record gets
    // the name and the new id; returns the id, 0 when nothing was added.
    int addTrackWithNextName(LocalTrack_S* track, bool simpleLap);
    // Removes the row and then its gate file; tells whether the gate file was deleted.
    bool deleteTrack(int id);
    // Replaces an official track by a fresh copy of its catalogue row.
    void recoverOfficialTrack(LocalTrack_S* track);
    // Removes the unedited local copies of changed catalogue rows.
    void removeUneditedCopies(const TrackMap_S* rows, int count);

    // Updates; each stamps the row with the current time and returns whether it was written.
    bool detachFromCatalogue(int id);
    bool renameTrack(int id, const CString& name);
    bool setTrackHeading(int id, double heading);
    // Official tracks (trackType 1) whose gates change are marked edited.
    bool updateTrackGeometry(const LocalTrack_S* track);
    bool updateTrackBoundary(int id, double maxLat, double minLat, double maxLon, double minLon);
    bool attachToCatalogue(int id, int mapId, double maxLat, double minLat, double maxLon, double minLon);
    bool markOfficialEdit(int id);

    // Single rows: each fills the record from the first row found, else leaves it unchanged.
    bool queryTrackById(int id, LocalTrack_S* out);
    // A catalogue track without a local row is copied from the catalogue first.
    bool queryTrackByMapId(int mapId, LocalTrack_S* out);
    bool queryTrackByMapIdAndEdit(int mapId, LocalTrack_S* out, bool officialEdit);
    bool queryTrackByName(const CString& name, LocalTrack_S* out);
    // The catalogue row of mapId (offline ones too) as a new local row; reads only the catalogue.
    bool copyFromCatalogue(int mapId, LocalTrack_S* out);

    // Counts and lists; the caller's array holds `count` records, the lists return how many
    // they wrote. A box is minimum latitude, minimum longitude, maximum latitude, maximum longitude.
    int countOfficialTracks();
    int queryOfficialTracks(LocalTrack_S* out, int count);
    int countUserTracks();
    int queryUserTracks(LocalTrack_S* out, int count);
    // Tracks within a degree of the box centre whose box overlaps the given one, nearest first.
    int queryNearestTracks(const double box[4], LocalTrack_S out[kNearestRows]);
    int queryNearestUserTracks(const double box[4], LocalTrack_S out[kNearestRows]);
    // User tracks with a position that the nearest search for the box does not list.
    int queryUserTracksWithPosition(const double box[4], LocalTrack_S out[kPositionRows]);
    int queryUserTracksWithoutPosition(LocalTrack_S out[kNoPositionRows]);

    // Names and files.
    CString getNextUserTrackName();
    CString getNextSimpleLapName();
    bool existsUserTrackName(const CString& name);
    // Whether the track's gate file holds the current six-value lines (or is empty).
    bool isBcnsFileCurrent(int id);
    // Marks the official tracks whose local gates differ from the catalogue's.
    void markEditedOfficialTracks();

private:
    CLocalTrackDb();
    CLocalTrackDb(const CLocalTrackDb&) = delete;
    CLocalTrackDb& operator=(const CLocalTrackDb&) = delete;

    // The lock and the connection, held from the scope's start to its end (or close()); the
    // scope is the only caller of openDb and closeDb.
    class COpenScope
    {
    public:
        explicit COpenScope(CLocalTrackDb& store) : m_store(store), m_bOpen(store.openDb()) {}
        ~COpenScope() { close(); }
        COpenScope(const COpenScope&) = delete;
        COpenScope& operator=(const COpenScope&) = delete;
        explicit operator bool() const { return m_bOpen; }
        void close()
        {
            if (m_bOpen)
                m_store.closeDb();
            m_bOpen = false;
        }

    private:
        CLocalTrackDb& m_store;
        bool m_bOpen;
    };

    // openDb takes the lock and keeps it until closeDb (or releases it when the open fails).
    bool openDb();
    void closeDb();
    bool initDb();
    bool hasColumn(const char* name);
    // Connection open: the insert inside its own transaction; the new id, 0 on failure.
    int insertTrack(const LocalTrack_S* track);
    CString nextName(bool simpleLap);
    // Connection open: fills `out` from the first row of the bound statement.
    template <typename Bind> bool queryOne(const char* sql, Bind bind, LocalTrack_S* out);
    int queryList(const char* sql, LocalTrack_S* out, int count);
    int queryNearest(const char* sql, const double box[4], LocalTrack_S* out);
    int countOf(const char* sql);
    // Opens, runs one bound write in its own transaction (rolled back when it fails) and closes.
    template <typename Bind> bool write(const char* sql, const wchar_t* operation, Bind bind);
    // Connection open: rolls back and notes the failed write in the debug log.
    void failWrite(CSqliteWriteTxn& txn, const wchar_t* operation);
    CString bcnsPath(int id) const;

    std::mutex m_lock;
    CSqliteDb m_db;
    CString m_strPath;
    CString m_strDataFolder;
};
