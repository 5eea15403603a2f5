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
#include <vector>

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

    // Brings the catalogue up to the rows the web service reported: new rows are inserted,
    // rows with a newer updateDate replace the stored ones, the rest are left alone; each row
    // written gets its files. All rows are written in one transaction, rolled back (nothing
    // written, nothing fetched) when any write fails. An empty catalogue takes all rows without
    // progress; otherwise the progress counts the rows written. `progress` may be null.
    void applyPartialUpdate(const TrackMap_S* rows, int count, trackFileFetcher_V& fetcher,
                            sharedProgress_V* progress);
    // Fetches each row's gate file (and picture, while pictures are on) into <data>/maps and
    // writes its track folder <data>/TrackMap/<sName>. A row whose sName is not a plain file
    // name or whose address is not http(s) gets no files (logged).
    void downloadTrackFiles(const TrackMap_S* rows, int count, trackFileFetcher_V& fetcher);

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
    static bool insertTrackMap(const CSqliteDb& db, const TrackMap_S* rows, int count);
    static bool updateTrackMap(const CSqliteDb& db, const TrackMap_S& row);
    int queryNearBox(const char* sql, double minLat, double minLon, double maxLat, double maxLon,
                     TrackMap_S* out);

    mutable std::mutex m_pathLock;
    CString m_strPath;
    std::atomic<bool> m_bDownloadPictures{true};
    std::atomic<double> m_dBoundaryOffset{0.0};
    std::atomic<double> m_dBoundaryScale{1.0};
};
