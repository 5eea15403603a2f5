#pragma once
// The local tracks sessions are timed against, <data>/maps/local_tracks.db (table LocalTracks):
// copies of catalogue tracks and the user's own tracks. Each track's gates lie beside the row in
// <data>/maps/bcns/<id>.bcns. One object for the process; every operation opens the file, and
// one mutex, held from opening to closing, lets the operations of all threads run one at a time.

#include "LocalTrack.h"
#include "TrackMap.h"
#include "WriteFailure.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/sqlite/SqliteDb.h"

class CSqliteWriteTxn;
class CStoreStmt;

// A change of a track that reaches past this store (its gate file, its MyBeacon descriptor, the
// sessions that name it). Its record goes into table TrackChanges in the same transaction as the
// row's own change and is dropped once the rest is done, so a record found at start is a change
// a stop cut short: a rename or a delete is then finished, a creation undone.
enum TrackChangeKind_E
{
    kTrackChangeCreate = 1,
    kTrackChangeRename = 2,
    kTrackChangeDelete = 3,
    // A track's gates replaced: the record holds the new gate file (none: the file goes) and the
    // row's geometry that goes with it, so that a start finishes what a stop cut short.
    kTrackChangeGates = 4,
};

struct TrackChange_S
{
    int id = 0;
    int kind = 0;
    int trackId = 0;
    CString oldName; // a rename's old name, a deleted track's name
    CString newName; // a rename's new name
    // A gate change's new gate file (nothing: the file is removed) and the row's type, centre
    // and box (in `geometry`).
    std::optional<std::string> gates;
    LocalTrack_S geometry;
    // A catalogue track given back its official gates from this session's command: the row is no
    // longer marked edited, and the session's trace shift goes with the change.
    int recoveredFor = 0;
    // Other files the change writes whole before the gate file (UTF-8 path, bytes): a MyBeacon
    // entry the track's gates come from from now on.
    std::vector<std::pair<std::string, std::string>> sideFiles;
};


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
    // <dataFolder>/maps/bcns, where the tracks' gate files lie.
    CString bcnsFolder() const;

    // A file that cannot be read whole (cut short, junk at its start) is damaged: it is never
    // written, and every operation refuses until startNewBeside has kept it aside.
    bool isDamaged();
    // Why the last rooting could not read the file (faultNone when it could): damaged, held by
    // another program past the wait for it (faultBusy), or kept from the program by the system.
    // Whatever the cause, the file is never written and every operation refuses until it is read.
    WriteFault_E readFault();
    // Why the file could not be read, in the user's language (readFailureReason); empty when it
    // was read.
    CString unreadableReason();
    // Reads the file again where it lies, as the start does (after another program let it go).
    void readAgain();
    // A free name to keep the damaged file under: local_tracks.damaged-<date>-<time>.db beside it.
    CString damagedKeepPath();
    // Moves the damaged file to keepAs (a damagedKeepPath() the user was shown) and starts a new
    // track store in its place; false with the errno in *err when the file could not be moved.
    bool startNewBeside(const CString& keepAs, int* err);
    // Why the store's last write failed, as the system named it (ENOSPC for a full disk); 0
    // when it went through.
    int lastWriteErrno() const { return m_nLastWriteErrno.load(); }

    // Creating and removing. New ids come from the insert itself; 0 when nothing was added.
    int addTrack(const LocalTrack_S* track);
    // Names the track with the next "*User Track [n]" (or "Simple Lap [n]") and adds it, both
    // under one hold of the lock so that two threads never pick the same name. The record gets
    // the name and the new id; returns the id, 0 when nothing was added.
    int addTrackWithNextName(LocalTrack_S* track, bool simpleLap);
    // A new track with its gate file, or nothing: the row and its record, then the gate file
    // <id>.bcns made exclusively with the bytes given (synced with its folder), then the record
    // goes. Every new track's gates are written here and nowhere else. No bytes: the track has no
    // gate file (a copy of a track without one). A failure removes the row and the file this call
    // made (never a file that held the name already, EEXIST), with *err the file's errno (0 when
    // the store failed). The name is the record's own, or the next "*User Track [n]" /
    // "Simple Lap [n]" picked under the same hold of the store. The record gets the id and the
    // name; returns the id, 0 when nothing was added.
    enum class NewName_E
    {
        given,
        nextUserTrack,
        nextSimpleLap,
    };
    int addTrackWithGates(LocalTrack_S* track, NewName_E naming, const std::optional<std::string>& gates,
                          int* err = nullptr);
    // Removes the row and then its gate file; tells whether the gate file was deleted.
    [[nodiscard]] bool deleteTrack(int id);
    // Removes the unedited local copy of each catalogue track, its gate file before its row, so
    // that a stop in between leaves a copy the next call still finds (and whose gates the
    // catalogue gives again). False when a copy stays.
    [[nodiscard]] bool removeUneditedCopies(const std::vector<int>& mapIds);

    // Updates; each stamps the row with the current time and returns whether it was written.
    [[nodiscard]] bool detachFromCatalogue(int id);
    [[nodiscard]] bool renameTrack(int id, const CString& name);
    [[nodiscard]] bool setTrackHeading(int id, double heading);
    [[nodiscard]] bool updateTrackBoundary(int id, double maxLat, double minLat, double maxLon, double minLon);
    [[nodiscard]] bool attachToCatalogue(int id, int mapId, double maxLat, double minLat, double maxLon, double minLon);
    [[nodiscard]] bool markOfficialEdit(int id);

    // The store's half of a rename or delete that the caller carries on into other stores: the
    // row's change and its record in one transaction. begin* returns the record's id (0 when
    // nothing was written) with the name the row had; undo* puts the row back as it was and drops
    // the record, again in one transaction; endChange drops the record once the rest is done.
    int beginRename(int id, const CString& newName, CString* oldName);
    [[nodiscard]] bool undoRename(int changeId, int id, const CString& oldName);
    int beginDelete(int id, LocalTrack_S* removed);
    [[nodiscard]] bool undoDelete(int changeId, const LocalTrack_S& removed);
    [[nodiscard]] bool endChange(int changeId);
    // The records left by changes a stop cut short, oldest first.
    std::vector<TrackChange_S> pendingChanges();
    // A cut-short creation: its row, gate file (unless `withGates` is false: the creation made
    // none) and record go. False when the row stays.
    [[nodiscard]] bool undoCreate(const TrackChange_S& change, bool withGates = true);
    // A track's gates changed whole: the record (the gate bytes and the row's type, centre and
    // box from `track`) is written first, then the gate file is replaced whole (removed when there
    // are no bytes), then the row's update (an official track's marked edited) and the record's
    // removal go in one transaction. A record written supersedes the unfinished ones of the same
    // track. `unchanged`: nothing changed (*err the errno; 0 when there was nothing to write);
    // `unfinished`: the record stays and the next start finishes the change (finishGateChange).
    enum class GateWrite_E
    {
        written,
        unchanged,
        unfinished,
    };
    GateWrite_E replaceTrackGates(const LocalTrack_S& track, const std::optional<std::string>& gates,
                                  int* err = nullptr,
                                  const std::vector<std::pair<std::string, std::string>>& sideFiles = {});
    // The same change giving a catalogue track back its official gates and geometry (`track`)
    // from session `sessId`: the row is marked unedited, and `alongside(sessId)` (the session's
    // trace shift cleared, which a start finishing the change runs again) runs once the record
    // is written, before the gate file changes; when it fails the record goes and nothing changed.
    GateWrite_E recoverOfficialGates(const LocalTrack_S& track, const std::optional<std::string>& gates,
                                     int sessId, const std::function<bool(int sessId)>& alongside,
                                     int* err = nullptr);
    // A gate change's file and row written and its record dropped (a record of a track since
    // removed is dropped alone); false when the record stays. *fileDone tells whether a file of
    // the change (a side file, the gate file) was written.
    [[nodiscard]] bool finishGateChange(const TrackChange_S& change, int* err = nullptr, bool* fileDone = nullptr);
    // Where the track's gates are kept, <data>/maps/bcns/<id>.bcns.
    CString gateFilePath(int id);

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
    // The columns of a gate change's record, added to a record table of an earlier version.
    void addGateChangeColumns();
    // New ids continue above every gate file of the folder, so that a store made anew or put back
    // from an older copy never gives out an id whose file is someone else's.
    void continueIdsAboveGateFiles();
    bool hasColumn(const char* name);
    // Connection open: the insert inside its own transaction; the new id, 0 on failure. With
    // `change`, a creation record goes in with the row and *change gets its id.
    int insertTrack(const LocalTrack_S* track, int* change = nullptr);
    // Connection open, inside a transaction: the record's id, 0 on failure.
    int insertChange(int kind, int trackId, const CString& oldName, const CString& newName);
    // replaceTrackGates and recoverOfficialGates: `change` holds the gates, the geometry and
    // recoveredFor.
    GateWrite_E changeGates(TrackChange_S change, const std::function<bool(int sessId)>& alongside, int* err);
    // Opens and runs body inside one write transaction (rolled back when it returns false).
    template <typename Body> bool writeTxn(const wchar_t* operation, Body body);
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
    std::atomic<int> m_nLastWriteErrno{0};
    // Set by rootAt when the file cannot be read; guarded by m_lock.
    WriteFault_E m_eReadFault = faultNone;
    int m_nReadErrno = 0;
    CString m_strDataFolder;
};
