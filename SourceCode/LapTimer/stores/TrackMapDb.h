#pragma once
// The official track catalogue, <data>/maps/maps.db (table TrackMap, delivered ready-made and
// brought up to date by the catalogue update). One object for the process; every operation
// opens the file and closes it again, so a catalogue swapped in while the program runs is read
// at the next call. It takes no lock of its own: SQLite's file locks separate the threads.

#include "CatalogueFetch.h"
#include "TrackMap.h"

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"
#include "Platform/sqlite/SqliteDb.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CLocalTrackDb;
class CStoreStmt;

class CTrackMapDb
{
public:
    static constexpr int kNearestCandidates = 16;
    static constexpr int kBoxCandidates = 64;

    static CTrackMapDb& getInstance();
    // Points the store at <dataFolder>/maps/maps.db, as the first getInstance does for the
    // program's data folder; pictures are on again, as in a new store.
    void rootAt(const CString& dataFolder);
    CString getPath() const;

    // Whether the track download also fetches each track's picture; only ever switched off.
    void disablePictureDownload() { m_bDownloadPictures = false; }
    bool getDownloadPictures() const { return m_bDownloadPictures; }

    // The catalogue stores each box number v for (v + offset) / scale. The producer's pair is
    // not known here; by default (0, 1) the numbers are plain degrees. A scale of 0 is refused.
    void setBoundaryEncoding(double offset, double scale);
    double getBoundaryOffset() const { return m_dBoundaryOffset; }
    double getBoundaryScale() const { return m_dBoundaryScale; }

    // Newest update date of the catalogue's own rows (uid 0); 0 when none.
    int getLatestUpdateDate();
    bool queryTrackMapById(int mapId, TrackMap_S* out, bool activeOnly);
    // Of several rows with one short name the highest mapId wins.
    bool queryTrackMapByName(const CString& sName, TrackMap_S* out, bool activeOnly);
    // The track's name in the display language (1028 ZH_TW, 1031 DE, 1041 JA, else EN), the
    // English one when that is missing; "--" when there is no such track.
    CString getTrackDisplayName(int mapId, WORD language);
    // The track whose box strictly holds the point and whose centre is nearest (under 10 km and
    // within 0.1 degree either way).
    bool findNearestTrackMap(double lat, double lon, TrackMap_S* out, bool activeOnly);
    // Up to 16 tracks whose box centre lies under 10 km from the point, nearest first.
    int queryNearestTrackMaps(double lat, double lon, TrackMap_S out[kNearestCandidates], bool activeOnly);
    // Up to 64 tracks within a degree of the box centre whose box overlaps the given one.
    int queryTrackMapsNearBox(double minLat, double minLon, double maxLat, double maxLon,
                              TrackMap_S out[kBoxCandidates], bool activeOnly);
    int queryOfflineTrackMapsNearBox(double minLat, double minLon, double maxLat, double maxLon,
                                     TrackMap_S out[kBoxCandidates]);
    // Picture address and file name of every official track, in step.
    void queryTrackImageUrls(std::vector<CString>* urls, std::vector<CString>* fileNames);

    // How an update ended: every reported row with its files in place (`applied`); nothing
    // changed because a file of a changed row did not arrive (`notFetched`, `track` names the
    // track) or the catalogue or its work folder could not be written (`notWritten`); or the rows
    // are in and the rest is left recorded for the next start (`unfinished`). `err` is the errno
    // behind the failure, 0 when none is known.
    struct UpdateResult_S
    {
        enum Outcome_E
        {
            applied,
            notFetched,
            notWritten,
            unfinished,
        };
        Outcome_E outcome = applied;
        int err = 0;
        CString track;
    };
    // Brings the catalogue up to the rows the web service reported, whole or not at all: new rows
    // are inserted, rows with a newer updateDate replace the stored ones, the rest are left alone.
    // The files of each changed row (its gate file, its picture while pictures are on, its track
    // folder's description and gate files) are fetched first, into a work folder; then the rows
    // and a record of every new file's bytes and of the reported tracks whose unedited copies in
    // `copies` go are written in one transaction; then the files are replaced whole, the copies
    // removed and the record dropped. A stop after the transaction leaves the record, and the next
    // start finishes it (finishPendingUpdate). An empty catalogue takes all rows without progress;
    // otherwise the progress counts the rows fetched. `progress` and `copies` may be null.
    UpdateResult_S applyPartialUpdate(const TrackMap_S* rows, int count, trackFileFetcher_V& fetcher,
                                      sharedProgress_V* progress, CLocalTrackDb* copies = nullptr);
    // At start: the update a stop cut short after its rows were written is finished: its files
    // replaced, the copies removed from `copies`, its record dropped. False when the record stays
    // (*err the errno when known).
    [[nodiscard]] bool finishPendingUpdate(CLocalTrackDb* copies, int* err = nullptr);

private:
    CTrackMapDb();
    CTrackMapDb(const CTrackMapDb&) = delete;
    CTrackMapDb& operator=(const CTrackMapDb&) = delete;

    // The connection belongs to the calling operation: threads share this object.
    CSqliteDb openDb();
    void closeDb(CSqliteDb& db);
    void readRow(const CStoreStmt& stmt, TrackMap_S* out) const;
    CString dataFolder() const;
    // These run on the connection applyPartialUpdate holds open. The row query reads mapId
    // and updateDate.
    static bool queryTrackMapRow(const CSqliteDb& db, int mapId, TrackMap_S* out);
    // false (logged) when a row could not be written; the caller's transaction rolls back.
    [[nodiscard]] static bool insertTrackMap(const CSqliteDb& db, const TrackMap_S* rows, int count);
    [[nodiscard]] static bool updateTrackMap(const CSqliteDb& db, const TrackMap_S& row);
    // The new files of one changed row, fetched into `work`, as paths below the data folder with
    // their bytes; false when one did not arrive or could not be read (*err its errno, 0 when
    // the fetch failed).
    bool fetchTrackFiles(const TrackMap_S& row, trackFileFetcher_V& fetcher, const CString& work,
                         std::vector<std::pair<CString, std::string>>* files, int* err) const;
    // Connection open: the recorded files replaced, the recorded copies removed, the record
    // dropped; false (*err set) when the record stays.
    bool finishRecord(CSqliteDb& db, CLocalTrackDb* copies, int* err);
    int queryNearBox(const char* sql, double minLat, double minLon, double maxLat, double maxLon,
                     TrackMap_S* out);

    mutable std::mutex m_pathLock;
    CString m_strPath;
    std::atomic<bool> m_bDownloadPictures{true};
    std::atomic<double> m_dBoundaryOffset{0.0};
    std::atomic<double> m_dBoundaryScale{1.0};
};
