/*
 * Keeps the track catalogue in an SQLite file and answers lookups by id, name, position and box,
 * on a connection opened for the call. The position lookups let SQL sort and cut by plain degree
 * differences, then check the decoded box in code. An update has a fixed order: compare the rows,
 * fetch the files into a temporary folder, commit the rows together with a record of the files to
 * place, then work that record off. The record survives a stop after the commit, and
 * finishPendingUpdate takes it up again.
 */
#include "TrackMapDb.h"

#include "Platform/sqlite/SqliteWriteTxn.h"

#include "BeaconFiles.h"
#include "JsonFields.h"

#include "DebugLog.h"
#include "GeoCalc.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "ReplaceTextFile.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StoreStmt.h"
#include "StoreWriteFault.h"
#include "zqFileSys.h"
#include "zqJsonReader.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace
{
using namespace jsonfields;

// findNearestTrackMap applies both limits to the box's centre. 0.1 degree of latitude is about 11
// km, but 0.1 degree of longitude at 60 degrees north is only about 5.6 km, so there the degree
// limit can refuse a track that the distance would accept.
constexpr double kNearKm = 10.0;
constexpr double kNearDegrees = 0.1;
} // namespace

CTrackMapDb& CTrackMapDb::getInstance()
{
    static CTrackMapDb s_db;
    return s_db;
}

CTrackMapDb::CTrackMapDb()
{
    rootAt(documentsDataFolder());
}

// Moves the store to another data folder. Connections already open stay on the old file; calls
// that open one afterwards use the new path. Picture downloads are switched on again each time.
void CTrackMapDb::rootAt(const CString& dataFolder)
{
    const CString maps = dataFolder + L"/maps";
    std::error_code ec;
    if (!std::filesystem::is_directory(plat::wideToUtf8(maps.str()), ec))
        createFolder(maps);
    {
        // Held for the assignment only, since openDb below takes the same lock through getPath.
        std::lock_guard<std::mutex> hold(m_pathLock);
        m_strPath = maps + L"/maps.db";
    }
    m_bDownloadPictures = true;
    // Opened once in the creating mode. A failure is only logged, because later calls open the
    // file anew.
    if (CSqliteDb db = openDb())
        closeDb(db);
}

CString CTrackMapDb::getPath() const
{
    std::lock_guard<std::mutex> hold(m_pathLock);
    // The copy is made while the lock is held, so a caller gets the old path or the new one, never
    // a mix.
    return m_strPath;
}

void CTrackMapDb::setBoundaryEncoding(double offset, double scale)
{
    // readRow divides by the scale, so zero is refused, as are infinities and NaN. A refused call
    // leaves both earlier values in force.
    if (scale == 0.0 || !std::isfinite(scale) || !std::isfinite(offset))
        return;
    m_dBoundaryOffset = offset;
    m_dBoundaryScale = scale;
}

CSqliteDb CTrackMapDb::openDb()
{
    CString error;
    CSqliteDb db = CStoreStmt::open(getPath(), &error);
    if (!db)
        writeDebugLog(L"[CTrackMapDb::openDb] err: " + error + L"\n");
    return db;
}

void CTrackMapDb::closeDb(CSqliteDb& db)
{
    CString error;
    if (!db.close())
    {
        error = CString(db.errorText());
        writeDebugLog(L"[CTrackMapDb::closeDb] err: " + error + L"\n");
    }
}

// The numbers are the positions of the table's 19 columns under SELECT *. Queries may add computed
// columns only after them, as `distance` does at position 19. Every field of `out` is assigned, so
// one struct can be reused from row to row.
void CTrackMapDb::readRow(const CStoreStmt& stmt, TrackMap_S* out) const
{
    out->mapId = stmt.columnInt(0);
    out->uid = stmt.columnInt(1);
    out->trackType = stmt.columnInt(2);
    out->status = stmt.columnInt(3);
    out->shared = stmt.columnInt(4);
    out->type = stmt.columnText(5);
    out->countryCode = stmt.columnText(6);
    out->timezone = stmt.columnInt(7);
    out->sName = stmt.columnText(8);
    out->fName = stmt.columnText(9);
    out->lat = stmt.columnDouble(10);
    out->lon = stmt.columnDouble(11);
    out->trackHeading = stmt.columnDouble(12);
    out->bcnxUrl = stmt.columnText(13);
    out->boundary = stmt.columnText(14);
    out->description = stmt.columnText(15);
    out->updateDate = stmt.columnInt(16);
    out->offlineDate = stmt.columnInt(17);
    out->createDate = stmt.columnInt(18);

    const auto box = parseJson(out->boundary);
    // Each value is read once per row so that all four edges are decoded with the same numbers.
    // With offset 10 and scale 2, a stored 90 becomes (90 + 10) / 2 = 50.
    const double offset = m_dBoundaryOffset;
    const double scale = m_dBoundaryScale;
    out->maxLat = (numberMember(box.get(), L"RTLat") + offset) / scale;
    out->minLat = (numberMember(box.get(), L"LBLat") + offset) / scale;
    out->maxLon = (numberMember(box.get(), L"RTLon") + offset) / scale;
    out->minLon = (numberMember(box.get(), L"LBLon") + offset) / scale;
}

int CTrackMapDb::getLatestUpdateDate()
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int date = 0;
    {
        // Only rows with uid 0 count. max() gives one row even when none match, holding NULL,
        // which SQLite reads as the integer 0; a store that cannot be opened gives 0 as well.
        CStoreStmt stmt(db, "SELECT max(updateDate) FROM TrackMap WHERE uid=0 LIMIT 1;");
        if (stmt.stepRow())
            date = stmt.columnInt(0);
    }
    closeDb(db);
    return date;
}

bool CTrackMapDb::queryTrackMapById(int mapId, TrackMap_S* out, bool activeOnly)
{
    if (!out)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool found = false;
    {
        // The block ends the statement before closeDb runs, so the connection has no open
        // statement when it is closed. The other queries here are laid out the same way.
        CStoreStmt stmt(db, activeOnly ? "SELECT * FROM TrackMap WHERE mapId=? AND status=1;"
                                       : "SELECT * FROM TrackMap WHERE mapId=?;");
        if (stmt.bindInt(1, mapId).stepRow())
        {
            readRow(stmt, out);
            found = true;
        }
    }
    closeDb(db);
    return found;
}

bool CTrackMapDb::queryTrackMapByName(const CString& sName, TrackMap_S* out, bool activeOnly)
{
    if (!out)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool found = false;
    {
        // Several rows may carry one name; the highest mapId wins. `out` is left untouched when
        // nothing is found.
        CStoreStmt stmt(
            db, activeOnly ? "SELECT * FROM TrackMap WHERE sName=? AND status=1 ORDER BY mapId DESC LIMIT 1;"
                           : "SELECT * FROM TrackMap WHERE sName=? ORDER BY mapId DESC LIMIT 1;");
        if (stmt.bindText(1, sName).stepRow())
        {
            readRow(stmt, out);
            found = true;
        }
    }
    closeDb(db);
    return found;
}

CString CTrackMapDb::getTrackDisplayName(int mapId, WORD language)
{
    CSqliteDb db = openDb();
    if (!db)
        return L"--";
    CString names;
    bool found = false;
    {
        CStoreStmt stmt(db, "SELECT fName FROM TrackMap WHERE mapId=?;");
        if (stmt.bindInt(1, mapId).stepRow())
        {
            names = stmt.columnText(0);
            found = true;
        }
    }
    closeDb(db);
    // "--" means that the store or the row is missing. A row that has neither the wanted language
    // nor EN gives an empty text instead.
    if (!found)
        return L"--";
    // The whole language number is compared, so related variants of these three languages use EN
    // too.
    const wchar_t* key = L"EN";
    if (language == 1028)
        key = L"ZH_TW";
    else if (language == 1031)
        key = L"DE";
    else if (language == 1041)
        key = L"JA";
    const auto object = parseJson(names);
    // The name becomes a CString while `object` is still alive, so the result does not depend on
    // the parsed JSON.
    if (const wchar_t* name = stringMember(object.get(), key))
        return name;
    if (const wchar_t* name = stringMember(object.get(), L"EN"))
        return name;
    return CString();
}

int CTrackMapDb::queryNearestTrackMaps(double lat, double lon, TrackMap_S out[kNearestCandidates],
                                       bool activeOnly)
{
    if (!out)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        // The distance here is a sum of degrees that only sorts and cuts the list: a row 0.02 off
        // in latitude and 0.03 off in longitude counts as 0.05. It is measured from the row's own
        // lat and lon, whereas the test below uses the centre of its box.
        CStoreStmt stmt(db, activeOnly
                                ? "SELECT *, ABS(lat-?)+ABS(lon-?) AS distance FROM TrackMap WHERE status=1 "
                                  "ORDER BY distance ASC LIMIT 16;"
                                : "SELECT *, ABS(lat-?)+ABS(lon-?) AS distance FROM TrackMap "
                                  "ORDER BY distance ASC LIMIT 16;");
        stmt.bindDouble(1, lat).bindDouble(2, lon);
        CGeoCalc geo;
        TrackMap_S row;
        while (n < kNearestCandidates && stmt.stepRow())
        {
            readRow(stmt, &row);
            const double centreLat = (row.minLat + row.maxLat) * 0.5;
            const double centreLon = (row.minLon + row.maxLon) * 0.5;
            // Rows are kept in the order of the degree sum, which need not be the order of true
            // distance; findNearestTrackMap therefore measures again.
            if (geo.ecefDistance(lat, lon, centreLat, centreLon) < kNearKm)
                out[n++] = row;
        }
    }
    closeDb(db);
    return n;
}

bool CTrackMapDb::findNearestTrackMap(double lat, double lon, TrackMap_S* out, bool activeOnly)
{
    if (!out)
        return false;
    TrackMap_S candidates[kNearestCandidates];
    const int n = queryNearestTrackMaps(lat, lon, candidates, activeOnly);
    CGeoCalc geo;
    double best = kNearKm;
    bool found = false;
    for (int i = 0; i < n; ++i)
    {
        const TrackMap_S& c = candidates[i];
        const double centreLat = (c.minLat + c.maxLat) * 0.5;
        const double centreLon = (c.minLon + c.maxLon) * 0.5;
        // The position must lie strictly inside the box; a point on its edge does not count.
        // Writing the test as a negated "inside" also drops rows whose box holds a NaN, since
        // comparisons with NaN are false.
        if (c.mapId < 1 || !(c.minLat < lat && lat < c.maxLat && c.minLon < lon && lon < c.maxLon) ||
            std::fabs(lat - centreLat) > kNearDegrees || std::fabs(lon - centreLon) > kNearDegrees)
            continue;
        const double d = geo.ecefDistance(lat, lon, centreLat, centreLon);
        // Starting from the limit makes the first accepted track the best so far. On equal
        // distances the earlier candidate stays, and `out` is written only for an accepted track.
        if (d < best)
        {
            *out = c;
            best = d;
            found = true;
        }
    }
    return found;
}

// `sql` must yield the 19 table columns first and take exactly four values: latitude and longitude
// for the spans, then both again for the distance. The status filter and the row limit are the
// text's own business.
int CTrackMapDb::queryNearBox(const char* sql, double minLat, double minLon, double maxLat, double maxLon,
                              TrackMap_S* out)
{
    if (!out)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        const double centreLat = (minLat + maxLat) * 0.5;
        const double centreLon = (minLon + maxLon) * 0.5;
        CStoreStmt stmt(db, sql);
        stmt.bindDouble(1, centreLat)
            .bindDouble(2, centreLon)
            .bindDouble(3, centreLat)
            .bindDouble(4, centreLon);
        TrackMap_S row;
        while (n < kBoxCandidates && stmt.stepRow())
        {
            readRow(stmt, &row);
            // Two boxes overlap when each begins before the other ends, on both axes. Touching is
            // not enough: a box from 10 to 20 and a row from 20 to 30 fail on 20 > 20.
            if (maxLat > row.minLat && minLat < row.maxLat && maxLon > row.minLon && minLon < row.maxLon)
                out[n++] = row;
        }
    }
    closeDb(db);
    return n;
}

int CTrackMapDb::queryTrackMapsNearBox(double minLat, double minLon, double maxLat, double maxLon,
                                       TrackMap_S out[kBoxCandidates], bool activeOnly)
{
    // A row qualifies when its lat and lon are each at most 1 degree from the centre of the asked
    // box, whatever the size of that box. The limit of 64 applies before queryNearBox tests the
    // overlap, so fewer rows may come back.
    return queryNearBox(activeOnly ? "SELECT *, ABS(lat-?) AS latSpan, ABS(lon-?) AS lonSpan, "
                                     "ABS(lat-?)+ABS(lon-?) AS distance FROM TrackMap WHERE status=1 AND "
                                     "latSpan<=1 AND lonSpan<=1 ORDER BY distance ASC LIMIT 64;"
                                   : "SELECT *, ABS(lat-?) AS latSpan, ABS(lon-?) AS lonSpan, "
                                     "ABS(lat-?)+ABS(lon-?) AS distance FROM TrackMap WHERE "
                                     "latSpan<=1 AND lonSpan<=1 ORDER BY distance ASC LIMIT 64;",
                        minLat, minLon, maxLat, maxLon, out);
}

int CTrackMapDb::queryOfflineTrackMapsNearBox(double minLat, double minLon, double maxLat, double maxLon,
                                              TrackMap_S out[kBoxCandidates])
{
    // The same search over the rows with status 0 only.
    return queryNearBox("SELECT *, ABS(lat-?) AS latSpan, ABS(lon-?) AS lonSpan, "
                        "ABS(lat-?)+ABS(lon-?) AS distance FROM TrackMap WHERE status=0 AND "
                        "latSpan<=1 AND lonSpan<=1 ORDER BY distance ASC LIMIT 64;",
                        minLat, minLon, maxLat, maxLon, out);
}

void CTrackMapDb::queryTrackImageUrls(std::vector<CString>* urls, std::vector<CString>* fileNames)
{
    if (!urls || !fileNames)
        return;
    CSqliteDb db = openDb();
    if (!db)
        return;
    {
        CStoreStmt stmt(db, "SELECT mapId, sName, bcnxUrl FROM TrackMap WHERE trackType=1;");
        while (stmt.stepRow())
        {
            // "a/Oval.bcnx" with name Oval and mapId 7 gives the address "a/Oval_pc.png" and the
            // file "Oval_7.png", the name fetchTrackFiles also uses. Both lists are appended to,
            // not cleared, and equal positions belong together only if they were equally long
            // before.
            CString url = stmt.columnText(2);
            url.Replace(L".bcnx", L"_pc.png");
            CString name;
            name.Format(L"%s_%d.png", stmt.columnText(1).GetString(), stmt.columnInt(0));
            urls->push_back(url);
            fileNames->push_back(name);
        }
    }
    closeDb(db);
}

namespace
{
constexpr const char* kInsertRow =
    "INSERT INTO TrackMap(mapId,uid,trackType,status,shared,type,countryCode,timezone,sName,fName,lat,lon,"
    "trackHeading,bcnxUrl,boundary,description,updateDate,offlineDate,createDate) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
// The same 18 fields in the same order as in the insert, with mapId last instead of first. A
// change of columns must be made in both texts, in bindRowFields and in the positions used by
// readRow and queryTrackMapRow.
constexpr const char* kUpdateRow =
    "UPDATE TrackMap SET uid=?,trackType=?,status=?,shared=?,type=?,countryCode=?,timezone=?,sName=?,fName=?,"
    "lat=?,lon=?,trackHeading=?,bcnxUrl=?,boundary=?,description=?,updateDate=?,offlineDate=?,createDate=? "
    "WHERE mapId=?;";

// Binds fields 2 to 19 of the row from parameter `first` on.
void bindRowFields(CStoreStmt& stmt, const TrackMap_S& r, int first)
{
    // The insert passes 2 and fills parameters 2 to 19 after mapId; the update passes 1 and fills
    // 1 to 18, leaving 19 for mapId.
    const int i = first;
    stmt.bindInt(i, r.uid).bindInt(i + 1, r.trackType).bindInt(i + 2, r.status).bindInt(i + 3, r.shared);
    stmt.bindText(i + 4, r.type).bindText(i + 5, r.countryCode).bindInt(i + 6, r.timezone);
    stmt.bindText(i + 7, r.sName).bindText(i + 8, r.fName);
    stmt.bindDouble(i + 9, r.lat).bindDouble(i + 10, r.lon).bindDouble(i + 11, r.trackHeading);
    stmt.bindText(i + 12, r.bcnxUrl).bindText(i + 13, r.boundary).bindText(i + 14, r.description);
    stmt.bindInt(i + 15, r.updateDate).bindInt(i + 16, r.offlineDate).bindInt(i + 17, r.createDate);
}
} // namespace

CString CTrackMapDb::dataFolder() const
{
    // The store lives at <data>/maps/maps.db.
    CString path = getPath();
    // Each round cuts the last part: "/d/maps/maps.db" becomes "/d/maps", then "/d". A path that
    // runs out of slashes ends as an empty text.
    for (int up = 0; up < 2; ++up)
    {
        const int slash = path.ReverseFind(L'/');
        path = slash < 0 ? CString() : path.Left(slash);
    }
    return path;
}

bool CTrackMapDb::queryTrackMapRow(const CSqliteDb& db, int mapId, TrackMap_S* out)
{
    CStoreStmt stmt(db, "SELECT * FROM TrackMap WHERE mapId=?;");
    stmt.bindInt(1, mapId);
    if (!stmt.stepRow())
        return false;
    // Only what the comparison needs.
    out->mapId = stmt.columnInt(0);
    out->updateDate = stmt.columnInt(16);
    return true;
}

// Opens no transaction itself: after a failure the rows already inserted remain until the caller
// rolls back.
bool CTrackMapDb::insertTrackMap(const CSqliteDb& db, const TrackMap_S* rows, int count)
{
    CStoreStmt stmt(db, kInsertRow);
    for (int i = 0; i < count; ++i)
    {
        stmt.bindInt(1, rows[i].mapId);
        bindRowFields(stmt, rows[i], 2);
        if (!stmt.stepDone())
        {
            writeDebugLog(L"[CTrackMapDb::insertTrackMap] err: " + CStoreStmt::errorText(db.get()) + L"\n");
            return false;
        }
        stmt.reset();
    }
    return true;
}

bool CTrackMapDb::updateTrackMap(const CSqliteDb& db, const TrackMap_S& row)
{
    CStoreStmt stmt(db, kUpdateRow);
    bindRowFields(stmt, row, 1);
    // An id that matches no row changes nothing and still counts as success, so the caller has to
    // know that the row exists.
    stmt.bindInt(19, row.mapId);
    if (stmt.stepDone())
        return true;
    writeDebugLog(L"[CTrackMapDb::updateTrackMap] err: " + CStoreStmt::errorText(db.get()) + L"\n");
    return false;
}

namespace
{
// The record of an update whose rows are written and whose files and copies are not yet done: a
// file's path below the data folder with its bytes, or an empty path for a track whose unedited
// local copy goes.
constexpr const char* kCreateRecord = "CREATE TABLE IF NOT EXISTS CatalogueChanges(id INTEGER PRIMARY KEY, "
                                      "mapId INTEGER, path TEXT, bytes BLOB);";

// The only files an update writes: maps/bcnx/<name>, maps/png/<name>, TrackMap/<track>/<name>.
// The record lies in a file that comes from outside, so a path of any other shape is refused.
bool isCatalogueFilePath(const CString& rel)
{
    std::vector<CString> parts;
    int from = 0;
    // "maps/png/Oval_7.png" splits into three parts and passes, while "maps/maps.db" has two and
    // is refused, which keeps the store itself out of reach of a record.
    for (int slash = rel.Find(L'/'); slash >= 0; slash = rel.Find(L'/', from))
    {
        parts.push_back(rel.Mid(from, slash - from));
        from = slash + 1;
    }
    parts.push_back(rel.Mid(from));
    if (parts.size() != 3)
        return false;
    for (const CString& part : parts)
        if (!isPlainFileName(part))
            return false;
    return (parts[0] == L"maps" && (parts[1] == L"bcnx" || parts[1] == L"png")) || parts[0] == L"TrackMap";
}

// Why the connection's last statement failed, as an errno (0 when the system did not cause it).
int lastStoreErrno(const CSqliteDb& db, int code = 0)
{
    return storeWriteCause(db.get(), code ? code : db.errorCode());
}

} // namespace

// Collects a track's files in memory and writes nothing below the data folder. True with no files
// added is a valid result. On false, `err` tells the cases apart: 0 when the service did not
// deliver, an errno when the fetched file could not be read back.
bool CTrackMapDb::fetchTrackFiles(const TrackMap_S& row, trackFileFetcher_V& fetcher, const CString& work,
                                  std::vector<std::pair<CString, std::string>>* files, int* err) const
{
    // The name becomes a folder and file names: one that would climb out of the data folder keeps
    // its row but gets no files.
    if (!isPlainFileName(row.sName))
    {
        writeDebugLog(L"[CTrackMapDb::fetchTrackFiles] track " + CString(std::to_wstring(row.mapId)) +
                      L": name is not a file name, no files\n");
        return true;
    }
    CString gateName;
    gateName.Format(L"%s_%d", row.sName.GetString(), row.mapId);
    // The track folder's gate file is made from the new gate file, else from the one there is.
    CString gateSource = dataFolder() + L"/maps/bcnx/" + gateName + L".bcnx";
    // A file the service does not hand over fails the track, unless it is only its picture: the
    // track is whole without one, and the picture there was (if any) stays.
    const auto fetch = [&](const CString& address, const CString& kind, const CString& extension, bool optional) {
        const CString into = work + L"/" + gateName + extension;
        if (!fetcher.fetchToFile(address, into))
        {
            writeDebugLog(L"[CTrackMapDb::fetchTrackFiles] " + address + (optional ? L" ... [missing]\n" : L" ... [fail]\n"));
            *err = 0;
            return optional;
        }
        const std::optional<std::string> bytes = plat::readFileBytes(plat::wideToUtf8(into.str()));
        if (!bytes)
        {
            *err = errno ? errno : EIO;
            return false;
        }
        // The path is relative to the data folder and has the three-part shape that
        // isCatalogueFilePath demands when the record is worked off.
        files->emplace_back(L"maps/" + kind + L"/" + gateName + extension, *bytes);
        return true;
    };
    if (!isWebAddress(row.bcnxUrl))
    {
        writeDebugLog(L"[CTrackMapDb::fetchTrackFiles] track " + CString(std::to_wstring(row.mapId)) +
                      L": address is not http(s), not fetched\n");
    }
    else
    {
        if (!fetch(row.bcnxUrl, L"bcnx", L".bcnx", false))
            return false;
        // From here on the gates come from the fetched file. For a row without a web address,
        // gateSource keeps naming the file in the data folder.
        gateSource = work + L"/" + gateName + L".bcnx";
        CString picture = row.bcnxUrl;
        picture.Replace(L".bcnx", L"_pc.png");
        // A missing picture returns true, so this fails only when a picture that did arrive cannot
        // be read back.
        if (m_bDownloadPictures && !fetch(picture, L"png", L".png", true))
            return false;
    }
    const CString folder = L"TrackMap/" + row.sName + L"/" + row.sName;
    files->emplace_back(folder + L".txt", unicodeTextBytes(trackDescriptionText(row)));
    const CString gates = textBcnOfBcn(gateSource);
    // Without readable gates only the description is written, so .bcn and .bak files already there
    // keep their content.
    if (!gates.IsEmpty())
    {
        files->emplace_back(folder + L".bcn", unicodeTextBytes(gates));
        files->emplace_back(folder + L".bak", unicodeTextBytes(gates));
    }
    return true;
}

CTrackMapDb::UpdateResult_S CTrackMapDb::applyPartialUpdate(const TrackMap_S* rows, int count,
                                                            trackFileFetcher_V& fetcher,
                                                            sharedProgress_V* progress, CLocalTrackDb* copies)
{
    UpdateResult_S result;
    if (!rows || count < 1)
        return result;
    CSqliteDb db = openDb();
    if (!db)
    {
        result.outcome = UpdateResult_S::notWritten;
        result.err = EIO;
        return result;
    }
    // Which rows change: new ones, and stored ones the service has a newer version of.
    int stored = 0;
    {
        CStoreStmt stmt(db, "SELECT COUNT(*) AS cnt FROM TrackMap;");
        stored = stmt.stepCount();
    }
    struct Change_S
    {
        int index;
        bool isNew;
    };
    std::vector<Change_S> changed;
    for (int i = 0; i < count; ++i)
    {
        TrackMap_S old;
        // An empty table makes every row new without a lookup. Otherwise the dates decide: stored
        // 20 against an incoming 21 is an update, while an incoming 20 or 19 leaves the row and
        // its files alone.
        if (stored <= 0 || !queryTrackMapRow(db, rows[i].mapId, &old))
            changed.push_back({i, true});
        else if (old.updateDate < rows[i].updateDate)
            changed.push_back({i, false});
    }

    // Every file first, so that the rows change only once all they name is here.
    std::vector<std::pair<CString, std::string>> files;
    const CString work = makeTempWorkFolder("lapmira-catalogue-");
    if (work.IsEmpty())
    {
        result.outcome = UpdateResult_S::notWritten;
        result.err = folderWriteCause(tempWorkBaseFolder(), EIO);
        closeDb(db);
        return result;
    }
    // Progress is shown only when the table already held rows; the first filling runs without it.
    const bool counted = stored > 0 && progress;
    CString label;
    loadLangString(1040, label);
    if (counted)
    {
        progress->showProgress();
        progress->setProgress(0, CString());
    }
    bool fetched = true;
    for (const Change_S& c : changed)
    {
        const int i = c.index;
        if (!fetchTrackFiles(rows[i], fetcher, work, &files, &result.err))
        {
            fetched = false;
            // fetchTrackFiles left an errno for trouble on this machine and 0 for a file the
            // service did not deliver.
            result.outcome = result.err ? UpdateResult_S::notWritten : UpdateResult_S::notFetched;
            result.track = rows[i].sName;
            break;
        }
        if (counted)
        {
            CString text;
            text.Format(L"%s (%d / %d)", label.GetString(), i + 1, count);
            // Position and total count all rows, not just the changed ones: index 4 of 10 shows 40
            // percent and "5 / 10". The last index is set to 100 because the division would give
            // 90, and the 64-bit product cannot overflow on long lists.
            progress->setProgress(i == count - 1 ? 100 : int(int64_t(i) * 100 / count), text);
        }
    }
    if (counted)
        progress->hideProgress();
    std::error_code ec;
    // The bytes are already in `files`, so the folder goes whether or not the fetch succeeded.
    // With `ec`, a failed removal does not throw and does not stop the update.
    std::filesystem::remove_all(plat::wideToUtf8(work.str()), ec);
    if (!fetched)
    {
        writeDebugLog(L"[CTrackMapDb::applyPartialUpdate] a file did not arrive: nothing changed\n");
        closeDb(db);
        return result;
    }

    // Every row and the record of what is left to do, or none of them.
    CSqliteWriteTxn txn(db);
    // The record's table is created inside the transaction too, so a rollback takes it away with
    // the rows.
    bool ok = txn.isActive() && db.exec(kCreateRecord);
    for (size_t k = 0; ok && k < changed.size(); ++k)
    {
        const TrackMap_S& row = rows[changed[k].index];
        ok = changed[k].isNew ? insertTrackMap(db, &row, 1) : updateTrackMap(db, row);
    }
    if (ok)
    {
        CStoreStmt add(db, "INSERT INTO CatalogueChanges(mapId,path,bytes) VALUES(?,?,?);");
        for (size_t k = 0; ok && k < files.size(); ++k)
        {
            // File entries carry mapId 0 and a path; finishRecord tells them from the copy entries
            // below by that path alone.
            add.bindInt(1, 0).bindText(2, files[k].first);
            add.bindBlob(3, files[k].second.data(), static_cast<int>(files[k].second.size()));
            ok = add.stepDone();
            add.reset();
        }
        // Runs over all rows of the call, unchanged ones included, and only when there is a copy
        // store to clean. An empty path marks the entry as a copy to remove.
        for (int i = 0; ok && copies && i < count; ++i)
        {
            add.bindInt(1, rows[i].mapId).bindText(2, CString()).bindNull(3);
            ok = add.stepDone();
            add.reset();
        }
    }
    if (ok)
        ok = txn.commit();
    if (!ok)
    {
        result.outcome = UpdateResult_S::notWritten;
        // The error is taken before the rollback, which would replace the connection's last error
        // with its own result.
        result.err = lastStoreErrno(db, txn.commitErrorCode());
        writeDebugLog(L"[CTrackMapDb::applyPartialUpdate] err: " + CStoreStmt::errorText(db.get()) +
                      L", rolled back\n");
        txn.rollback();
        closeDb(db);
        return result;
    }
    // The rows are committed by now and stay. A failure here means only that files or copies are
    // still to be done, and the record keeps them for finishPendingUpdate.
    if (!finishRecord(db, copies, &result.err))
        result.outcome = UpdateResult_S::unfinished;
    closeDb(db);
    return result;
}

// Meant to be called when an earlier update may have stopped half way; with nothing recorded it
// returns true. `err` may be null, and it is not set when the store cannot be opened.
bool CTrackMapDb::finishPendingUpdate(CLocalTrackDb* copies, int* err)
{
    CSqliteDb db = openDb();
    if (!db)
        return false;
    int ignored = 0;
    const bool done = finishRecord(db, copies, err ? err : &ignored);
    closeDb(db);
    return done;
}

// The record is deleted last, so a stop or failure at any point leaves it whole and the next call
// starts again from its first entry. Repeating is harmless to the result: each file is replaced by
// the same bytes.
bool CTrackMapDb::finishRecord(CSqliteDb& db, CLocalTrackDb* copies, int* err)
{
    {
        CStoreStmt table(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='CatalogueChanges';");
        if (!table.stepRow())
            return true;
    }
    const std::string data = plat::wideToUtf8(dataFolder().str());
    std::vector<int> mapIds;
    bool any = false;
    {
        CStoreStmt stmt(db, "SELECT mapId, path, bytes FROM CatalogueChanges ORDER BY id;");
        while (stmt.stepRow())
        {
            any = true;
            const CString path = stmt.columnText(1);
            if (path.IsEmpty())
            {
                // Copies are only collected here and removed after the loop, once the files are in
                // place.
                mapIds.push_back(stmt.columnInt(0));
                continue;
            }
            if (!isCatalogueFilePath(path))
            {
                // A refused entry does not fail the run, and it goes with the rest when the record
                // is deleted.
                writeDebugLog(L"[CTrackMapDb::finishRecord] not a catalogue file, left alone: " + path +
                              L"\n");
                continue;
            }
            int bytes = 0;
            // SQLite gives a null pointer for a blob of zero bytes, which is written as an empty
            // file. The pointer holds only until the next step, so the file is written within this
            // round.
            const void* blob = stmt.columnBlob(2, &bytes);
            const std::string target = data + "/" + plat::wideToUtf8(path.str());
            std::error_code ec;
            // The result is not checked: if the folder could not be made, replacing the file fails
            // next and reports the cause.
            std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
            if (!plat::replaceFile(target, std::string_view(static_cast<const char*>(blob), blob ? bytes : 0),
                                   err))
                return false;
        }
    }
    // An empty record needs no write transaction.
    if (!any)
        return true;
    // Waiting copies need a copy store: without one the call returns false with `err` 0 and keeps
    // the record, although the files are already written.
    if (!mapIds.empty() && (!copies || !copies->removeUneditedCopies(mapIds)))
    {
        *err = copies ? copies->lastWriteErrno() : 0;
        return false;
    }
    CSqliteWriteTxn txn(db);
    // If this delete fails, the work is done but the record stays, so the next call repeats it.
    if (txn.isActive() && db.exec("DELETE FROM CatalogueChanges;") && txn.commit())
        return true;
    *err = lastStoreErrno(db, txn.commitErrorCode());
    txn.rollback();
    return false;
}
