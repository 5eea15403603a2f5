/*
 * Keeps the user's track rows in SQLite together with the gate files named after their ids. A
 * change that spans both first commits the row work and a TrackChanges record in one transaction,
 * then touches the files, then drops the record, so an interrupted change can be found by
 * pendingChanges and finished or undone. A successful openDb leaves m_lock held until closeDb, and
 * the mutex is not recursive, so helpers such as insertTrack, queryOne, nextName and bcnsPath rely
 * on the caller's hold, while methods that open a scope must not be called inside one. Failed
 * writes leave their cause in m_nLastWriteErrno.
 */
#include "LocalTrackDb.h"

#include "BeaconFiles.h"
#include "DamagedStore.h"
#include "DebugLog.h"
#include "ShellHelpers.h"
#include "StdioFileEx.h"
#include "StorePath.h"
#include "StoreStmt.h"
#include "StoreWriteFault.h"
#include "TrackMapDb.h"
#include "zqFileSys.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{
// There is no IF NOT EXISTS, because rootAt takes the failure of this statement as the sign of an
// existing table. AUTOINCREMENT keeps the id of a deleted track from being issued again, which
// matters as ids name gate files. readTrack goes by the column order, so a new column belongs at
// the end.
const char* const kCreateSql =
    "CREATE TABLE LocalTracks(id INTEGER PRIMARY KEY AUTOINCREMENT,mapId INTEGER DEFAULT 0,trackType INTEGER "
    "DEFAULT 0,status INTEGER DEFAULT -1,type TEXT,countryCode TEXT,timezone INTEGER,sName TEXT,fName "
    "TEXT,lat1 "
    "DOUBLE DEFAULT 0,lon1 DOUBLE DEFAULT 0,trackHeading DOUBLE DEFAULT 0,desc TEXT,updateDate INTEGER "
    "DEFAULT "
    "0,maxBoundaryLat DOUBLE DEFAULT 0,minBoundaryLat DOUBLE DEFAULT 0,maxBoundaryLon DOUBLE DEFAULT "
    "0,minBoundaryLon DOUBLE DEFAULT 0,officialEdit INTEGER DEFAULT 0);";

// Runs at each rootAt, harmlessly when the table exists; addGateChangeColumns then supplies the
// remaining columns.
const char* const kCreateChangesSql =
    "CREATE TABLE IF NOT EXISTS TrackChanges(id INTEGER PRIMARY KEY AUTOINCREMENT,kind INTEGER,trackId "
    "INTEGER,oldName TEXT,newName TEXT);";

// The places of a track's centre and box, in the order of a gate change's record.
std::array<double*, 6> geometryPlaces(LocalTrack_S& t)
{
    // The pointers lead into t, so t must outlive the array. changeGates binds and pendingChanges
    // reads through this one order, which must match the columns lat1, lon1, maxLat, minLat,
    // maxLon, minLon in their SQL.
    return {&t.lat1, &t.lon1, &t.maxBoundaryLat, &t.minBoundaryLat, &t.maxBoundaryLon, &t.minBoundaryLon};
}

// A gate change's record: the new gate file (NULL: removed) and the row's geometry with it.
const char* const kGateChangeColumns[][2] = {
    {"gates", "BLOB"},           {"type", "TEXT"},      {"lat1", "DOUBLE"},   {"lon1", "DOUBLE"},
    {"maxLat", "DOUBLE"},        {"minLat", "DOUBLE"},  {"maxLon", "DOUBLE"}, {"minLon", "DOUBLE"},
    {"recoveredFor", "INTEGER"}, {"sideFiles", "BLOB"},
};

// A gate change's side files in its record: for each, the path's and the bytes' lengths in
// decimal, each ended by a newline, then the path and the bytes.
std::string packSideFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    // The path "a/b" with the bytes "xyz!" becomes "3\n4\na/bxyz!". As the lengths come first, the
    // bytes themselves may hold newlines or zeros.
    std::string out;
    for (const auto& [path, bytes] : files)
        out += std::to_string(path.size()) + "\n" + std::to_string(bytes.size()) + "\n" + path + bytes;
    return out;
}

// Reverses packSideFiles. Reading stops at the first entry with a malformed length or too few
// bytes left, and the entries before it are kept.
std::vector<std::pair<std::string, std::string>> unpackSideFiles(std::string_view packed)
{
    std::vector<std::pair<std::string, std::string>> out;
    // Takes one decimal length and its newline off the front of packed; on a bad number packed
    // stays as it was.
    const auto number = [&packed](size_t* value) {
        const size_t end = packed.find('\n');
        // Nineteen digits are the most that cannot overflow a 64-bit size_t: 9999999999999999999
        // is still below 18446744073709551615.
        if (end == std::string_view::npos || end == 0 || end > 19)
            return false;
        *value = 0;
        for (char c : packed.substr(0, end))
        {
            if (c < '0' || c > '9')
                return false;
            *value = *value * 10 + static_cast<size_t>(c - '0');
        }
        packed.remove_prefix(end + 1);
        return true;
    };
    size_t pathSize = 0, byteSize = 0;
    // The sizes are compared by subtraction because pathSize + byteSize could wrap round. For
    // "3\n4\na/bxyz!" seven bytes remain after the two numbers, 7 >= 3 and 7 - 3 >= 4, so the
    // entry is taken.
    while (!packed.empty() && number(&pathSize) && number(&byteSize) && packed.size() >= pathSize &&
           packed.size() - pathSize >= byteSize)
    {
        out.emplace_back(std::string(packed.substr(0, pathSize)),
                         std::string(packed.substr(pathSize, byteSize)));
        packed.remove_prefix(pathSize + byteSize);
    }
    return out;
}

// nextName repeats the text before %d in its LIKE patterns and counts its length, so format,
// pattern and length must change together.
const wchar_t* const kUserTrackFormat = L"*User Track [%d]";
const wchar_t* const kSimpleLapFormat = L"Simple Lap [%d]";

int64_t now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// A track's type, centre and box as its gates give them; an official track whose gates change
// is marked edited.
const char* const kGeometrySql =
    "UPDATE LocalTracks SET type=?, lat1=?, lon1=?, updateDate=?, maxBoundaryLat=?, minBoundaryLat=?, "
    "maxBoundaryLon=?, minBoundaryLon=?, officialEdit=? WHERE id=?;";

// Binds in the order of kGeometrySql. The row gets the present time as updateDate, not the one
// carried in t.
void bindGeometry(CStoreStmt& s, const LocalTrack_S& t, bool officialEdit)
{
    s.bindText(1, t.type)
        .bindDouble(2, t.lat1)
        .bindDouble(3, t.lon1)
        .bindInt64(4, now())
        .bindDouble(5, t.maxBoundaryLat)
        .bindDouble(6, t.minBoundaryLat)
        .bindDouble(7, t.maxBoundaryLon)
        .bindDouble(8, t.minBoundaryLon)
        .bindInt(9, officialEdit ? 1 : 0)
        .bindInt(10, t.id);
}

// With the error_code overload a path that cannot be examined counts as absent instead of
// throwing.
bool fileExists(const CString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::wideToUtf8(path.str()), ec);
}

// Reads by position, so a query must deliver the columns of LocalTracks first and in table order,
// as SELECT * does. Computed columns may follow, like the distances in the nearest queries.
void readTrack(const CStoreStmt& stmt, LocalTrack_S* out)
{
    out->id = stmt.columnInt(0);
    out->mapId = stmt.columnInt(1);
    out->trackType = stmt.columnInt(2);
    out->status = stmt.columnInt(3);
    out->type = stmt.columnText(4);
    out->countryCode = stmt.columnText(5);
    out->timezone = stmt.columnInt(6);
    out->sName = stmt.columnText(7);
    out->fName = stmt.columnText(8);
    out->lat1 = stmt.columnDouble(9);
    out->lon1 = stmt.columnDouble(10);
    out->trackHeading = stmt.columnDouble(11);
    out->desc = stmt.columnText(12);
    out->updateDate = stmt.columnInt(13);
    out->maxBoundaryLat = stmt.columnDouble(14);
    out->minBoundaryLat = stmt.columnDouble(15);
    out->maxBoundaryLon = stmt.columnDouble(16);
    out->minBoundaryLon = stmt.columnDouble(17);
    // Last in a newly created table and also in one that gained it through ALTER TABLE, which
    // appends, so index 18 fits both.
    out->officialEdit = stmt.columnInt(18);
}

// Every line of a text file (UTF-16LE with its mark, else code-page text); none when missing.
std::vector<CString> readLines(const CString& path)
{
    std::vector<CString> lines;
    if (!fileExists(path))
        return lines;
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return lines;
    CString line;
    while (file.ReadString(line))
        lines.push_back(line);
    file.Close();
    return lines;
}

// The leading decimal digits of `text`, 0 when it starts with none; saturates instead of
// overflowing so the next number stays positive.
int leadingNumber(const CString& text)
{
    // For "12]" n goes 1, 12 and the bracket ends the loop.
    int64_t n = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        n = n * 10 + (text[i] - L'0');
        // One below INT_MAX leaves room for the + 1 in nextName, and testing after each digit
        // keeps n itself far from overflow however long the text is.
        if (n >= INT_MAX - 1)
            return INT_MAX - 1;
    }
    return static_cast<int>(n);
}
} // namespace

// The first call constructs the store and thereby does the file work of rootAt; C++ makes that
// construction happen once even when threads race for it.
CLocalTrackDb& CLocalTrackDb::getInstance()
{
    static CLocalTrackDb s_db;
    return s_db;
}

CLocalTrackDb::CLocalTrackDb()
{
    rootAt(documentsDataFolder());
}

// Switches the store to dataFolder: makes the maps folder, examines the file, publishes path and
// fault under the lock, then brings the tables up to date. It also runs for folders already in
// use, through readAgain and startNewBeside, so each step has to accept a store that is already
// set up.
void CLocalTrackDb::rootAt(const CString& dataFolder)
{
    const CString maps = dataFolder + L"/maps";
    std::error_code ec;
    if (!std::filesystem::is_directory(plat::wideToUtf8(maps.str()), ec))
        createFolder(maps);
    const CString path = localTracksDbPath(dataFolder);
    const StoreLook_S look = lookAtStoreFile(path, "LocalTracks", true);
    {
        // Released at the end of this block, since the COpenScope below takes the same mutex. From
        // here on openDb uses the new path and refuses it if a fault was found.
        std::lock_guard<std::mutex> hold(m_lock);
        m_strDataFolder = dataFolder;
        m_strPath = path;
        m_eReadFault = look.fault;
        m_nReadErrno = look.err;
    }
    if (look.fault != faultNone)
    {
        // Nothing touches the file: no table made, no column added.
        writeDebugLog(L"[CLocalTrackDb::rootAt] the track store cannot be read: " + look.words + L"\n");
        return;
    }
    COpenScope scope(*this);
    if (!scope)
        return;
    bool columnAdded = false;
    // A failing CREATE is the normal case for an existing store; initDb then adds the column that
    // an older table may lack.
    if (!m_db.exec(kCreateSql))
        columnAdded = initDb();
    if (!m_db.exec(kCreateChangesSql))
        writeDebugLog(L"[CLocalTrackDb::rootAt] create table 'TrackChanges' ... [fail]\n");
    // Needs the TrackChanges table from the step before, whether new or old.
    addGateChangeColumns();
    continueIdsAboveGateFiles();
    // markEditedOfficialTracks goes through methods that open their own scope, which would block
    // on the mutex while this one is open.
    scope.close();
    if (columnAdded)
        markEditedOfficialTracks();
}

CString CLocalTrackDb::getPath()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_strPath;
}

// Reads m_strDataFolder without locking: the caller holds m_lock or an open scope.
CString CLocalTrackDb::bcnsFolder() const
{
    return m_strDataFolder + L"/maps/bcns";
}

// Track 12 has its gates in maps/bcns/12.bcns under the data folder. The caller holds m_lock; code
// that does not hold it uses gateFilePath.
CString CLocalTrackDb::bcnsPath(int id) const
{
    CString path;
    path.Format(L"%s/%d.bcns", bcnsFolder().GetString(), id);
    return path;
}

// Damage is one of several read faults. The others keep openDb from opening the store as well, but
// give false here.
bool CLocalTrackDb::isDamaged()
{
    return readFault() == faultDamaged;
}

WriteFault_E CLocalTrackDb::readFault()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_eReadFault;
}

// Empty while the store is readable.
CString CLocalTrackDb::unreadableReason()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_eReadFault == faultNone ? CString() : readFailureReason(m_eReadFault, m_nReadErrno);
}

// Repeats the examination of the same folder, so a fault that has passed is cleared. The folder is
// copied out first because rootAt takes the lock itself.
void CLocalTrackDb::readAgain()
{
    CString folder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        folder = m_strDataFolder;
    }
    rootAt(folder);
}

// The present time goes into the naming, so ask once and hand that same path to startNewBeside.
CString CLocalTrackDb::damagedKeepPath()
{
    return damagedKeepName(getPath(), L"local_tracks", std::time(nullptr));
}

// Sets the unreadable file aside under keepAs and lets rootAt begin a new store in its place.
// False with *err at 0 means that the old file was put aside but the store still has a read fault.
// Unlike in the other methods err must not be null.
bool CLocalTrackDb::startNewBeside(const CString& keepAs, int* err)
{
    CString folder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        folder = m_strDataFolder;
    }
    if (!keepDamagedStore(getPath(), keepAs))
    {
        *err = errno;
        return false;
    }
    *err = 0;
    rootAt(folder);
    return readFault() == faultNone;
}

// On true the caller owns m_lock and must end with closeDb. On false the lock has already been
// given back, so closeDb must not follow.
bool CLocalTrackDb::openDb()
{
    m_lock.lock();
    // An unreadable file is not opened at all, which keeps later writes away from it until
    // readAgain or startNewBeside clears the fault.
    if (m_eReadFault != faultNone)
    {
        m_lock.unlock();
        return false;
    }
    CString error;
    m_db = CStoreStmt::open(m_strPath, &error);
    if (m_db)
        return true;
    writeDebugLog(L"[CLocalTrackDb::openDb] err: " + error + L"\n");
    // A failed open may be the end of a write, so a cause is noted here for callers that report
    // m_nLastWriteErrno.
    m_nLastWriteErrno = folderWriteCause(m_strDataFolder + L"/maps", EIO);
    m_lock.unlock();
    return false;
}

// Counterpart of a successful openDb. A close that fails is logged, and the lock is released
// regardless.
void CLocalTrackDb::closeDb()
{
    if (!m_db.close())
        writeDebugLog(L"[CLocalTrackDb::closeDb] err: " + CString(m_db.errorText()) + L"\n");
    m_lock.unlock();
}

bool CLocalTrackDb::hasColumn(const char* name)
{
    CStoreStmt stmt(m_db, "PRAGMA table_info(LocalTracks);");
    const CString wanted(name);
    while (stmt.stepRow())
    {
        if (stmt.columnText(1) == wanted)
            return true;
    }
    return false;
}

// Adds what the table lacks from kGateChangeColumns, so a table made just now and an older one end
// with the same columns. One failed column is logged and the rest are still tried.
void CLocalTrackDb::addGateChangeColumns()
{
    std::set<std::string> have;
    {
        // The block ends the reading statement before the table is altered.
        CStoreStmt stmt(m_db, "PRAGMA table_info(TrackChanges);");
        while (stmt.stepRow())
            have.insert(plat::wideToUtf8(stmt.columnText(1).str()));
    }
    for (const auto& [name, type] : kGateChangeColumns)
    {
        if (have.count(name))
            continue;
        // Identifiers cannot be bound as parameters, so the text is joined; both parts come from
        // the constant list above.
        const std::string sql = std::string("ALTER TABLE TrackChanges ADD COLUMN ") + name + " " + type + ";";
        if (!m_db.exec(sql.c_str()))
            writeDebugLog(L"[CLocalTrackDb::rootAt] add column to 'TrackChanges' ... [fail]\n");
    }
}

// Raises the AUTOINCREMENT counter to the highest number among the gate files, so that a new track
// does not get an id whose file already exists. That can happen when the database was begun anew
// beside old files. With 7.bcns and 12.bcns present and ids issued up to 9, the counter becomes 12
// and the next track is 13.
void CLocalTrackDb::continueIdsAboveGateFiles()
{
    int highest = 0;
    std::error_code ec;
    const std::filesystem::path folder(plat::wideToUtf8((m_strDataFolder + L"/maps/bcns").str()));
    // A missing or unreadable folder sets ec and ends the loop, leaving what was found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // Accepts one to nine digits followed by exactly ".bcns": "12.bcns" counts, while ".bcns",
        // "12" and "12a.bcns" do not. Nine digits at most keep std::stoi within int.
        const size_t digits = name.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || name.compare(digits, std::string::npos, ".bcns") != 0 ||
            digits > 9)
            continue;
        highest = std::max(highest, std::stoi(name.substr(0, digits)));
    }
    if (highest <= 0)
        return;
    int issued = 0;
    {
        // Takes the larger of the counter and the highest row id; ifnull turns a missing counter
        // row or an empty table into 0. The block ends this statement before the write transaction
        // starts.
        CStoreStmt stmt(m_db, "SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name='LocalTracks'),0),"
                              "ifnull((SELECT max(id) FROM LocalTracks),0));");
        if (!stmt.stepRow())
            return;
        issued = stmt.columnInt(0);
    }
    if (highest <= issued)
        return;
    const bool raised = [&] {
        CSqliteWriteTxn txn(m_db);
        bool ok = txn.isActive();
        if (ok)
        {
            // The counter row does not exist until a first insert. If it is there the UPDATE sets
            // it and the INSERT selects nothing; if not, the UPDATE touches nothing and the INSERT
            // adds it. Running both therefore leaves a single row.
            CStoreStmt bump(m_db, "UPDATE sqlite_sequence SET seq=? WHERE name='LocalTracks';");
            CStoreStmt add(m_db, "INSERT INTO sqlite_sequence(name,seq) SELECT 'LocalTracks',? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name='LocalTracks');");
            ok = bump.bindInt(1, highest).stepDone() && add.bindInt(1, highest).stepDone();
        }
        if (ok)
            ok = txn.commit();
        if (!ok)
            failWrite(txn, L"continueIdsAboveGateFiles");
        return ok;
    }();
    CString line;
    line.Format(L"[CLocalTrackDb::rootAt] track ids continue above gate file %d ... [%s]\n", highest,
                raised ? L"success" : L"fail");
    writeDebugLog(line);
}

// True just when the column was added now, which is rootAt's cue to compare the gates of official
// tracks. A column already present and a failed ALTER both give false.
bool CLocalTrackDb::initDb()
{
    if (hasColumn("officialEdit"))
        return false;
    const bool added = m_db.exec("ALTER TABLE LocalTracks ADD COLUMN officialEdit INTEGER DEFAULT 0;");
    CString line;
    line.Format(L"[CLocalTrackDb::initDb] add column 'officialEdit' ... [%s]\n\n",
                added ? L"success" : L"fail");
    writeDebugLog(line);
    return added;
}

// Code and message are fetched before the rollback, which runs on the same connection and could
// replace them. A failed commit's own code takes precedence over the connection's last one.
void CLocalTrackDb::failWrite(CSqliteWriteTxn& txn, const wchar_t* operation)
{
    const int code = txn.commitErrorCode() ? txn.commitErrorCode() : sqlite3_errcode(m_db.get());
    m_nLastWriteErrno = storeWriteCause(m_db.get(), code);
    CString line;
    line.Format(L"[CLocalTrackDb::%s] err: %s\n", operation, CStoreStmt::errorText(m_db.get()).GetString());
    txn.rollback();
    writeDebugLog(line);
}

// Runs one statement in a transaction of its own, with bind filling its parameters. The number of
// rows touched is not checked, so true does not prove that the id existed.
template <typename Bind> bool CLocalTrackDb::write(const char* sql, const wchar_t* operation, Bind bind)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    bool ok;
    {
        CSqliteWriteTxn txn(m_db);
        ok = txn.isActive();
        if (ok)
        {
            // The inner block ends the statement before the commit.
            CStoreStmt stmt(m_db, sql);
            bind(stmt);
            ok = stmt.stepDone();
        }
        if (ok)
            ok = txn.commit();
        if (!ok)
            failWrite(txn, operation);
        else
            m_nLastWriteErrno = 0;
    }
    return ok;
}

// Runs inside the caller's transaction, so that the record and the row change it describes are
// committed together or not at all. Returns the record's id, or 0 on failure; AUTOINCREMENT ids
// start at 1, so 0 is free to mean that.
int CLocalTrackDb::insertChange(int kind, int trackId, const CString& oldName, const CString& newName)
{
    CStoreStmt stmt(m_db, "INSERT INTO TrackChanges(kind,trackId,oldName,newName) VALUES(?,?,?,?);");
    stmt.bindInt(1, kind).bindInt(2, trackId).bindText(3, oldName).bindText(4, newName);
    return stmt.stepDone() ? static_cast<int>(m_db.lastInsertRowid()) : 0;
}

// Like write, but for several statements that must stand or fall together. The body runs with the
// lock held, so it may use m_db, queryOne and insertChange but no method that opens a scope.
template <typename Body> bool CLocalTrackDb::writeTxn(const wchar_t* operation, Body body)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    CSqliteWriteTxn txn(m_db);
    // The body is skipped if the transaction did not begin; a false from it leads to the rollback
    // in failWrite.
    bool ok = txn.isActive() && body();
    if (ok)
        ok = txn.commit();
    if (!ok)
        failWrite(txn, operation);
    else
        m_nLastWriteErrno = 0;
    return ok;
}

// Needs an open scope, and opens its own transaction within it. With change given, a creation
// record joins the row in that transaction and *change receives its id. Returns the new track id,
// or 0 with nothing stored.
int CLocalTrackDb::insertTrack(const LocalTrack_S* t, int* change)
{
    CSqliteWriteTxn txn(m_db);
    bool ok = txn.isActive();
    if (ok)
    {
        CStoreStmt stmt(
            m_db, "INSERT INTO LocalTracks(mapId,trackType,status,type,countryCode,timezone,sName,fName,"
                  "lat1,lon1,trackHeading,desc,updateDate,maxBoundaryLat,minBoundaryLat,maxBoundaryLon,"
                  "minBoundaryLon,officialEdit) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
        // The id column is left out so that SQLite issues the next one. updateDate is stored as
        // given rather than set to the present time, which keeps the catalogue's date in a copied
        // track.
        stmt.bindInt(1, t->mapId)
            .bindInt(2, t->trackType)
            .bindInt(3, t->status)
            .bindText(4, t->type)
            .bindText(5, t->countryCode)
            .bindInt(6, t->timezone)
            .bindText(7, t->sName)
            .bindText(8, t->fName)
            .bindDouble(9, t->lat1)
            .bindDouble(10, t->lon1)
            .bindDouble(11, t->trackHeading)
            .bindText(12, t->desc)
            .bindInt64(13, t->updateDate)
            .bindDouble(14, t->maxBoundaryLat)
            .bindDouble(15, t->minBoundaryLat)
            .bindDouble(16, t->maxBoundaryLon)
            .bindDouble(17, t->minBoundaryLon)
            .bindInt(18, t->officialEdit);
        ok = stmt.stepDone();
    }
    // Must be read before insertChange, whose own INSERT changes the last row id.
    const int id = ok ? static_cast<int>(m_db.lastInsertRowid()) : 0;
    if (ok && change)
    {
        *change = insertChange(kTrackChangeCreate, id, CString(), t->fName);
        ok = *change > 0;
    }
    if (ok)
        ok = txn.commit();
    if (!ok)
    {
        failWrite(txn, L"insertTrack");
        return 0;
    }
    return id;
}

// Stores the row under the name it carries, with neither gate file nor change record. 0 means
// nothing was added.
int CLocalTrackDb::addTrack(const LocalTrack_S* track)
{
    if (!track)
        return 0;
    COpenScope scope(*this);
    if (!scope)
        return 0;
    const int id = insertTrack(track);
    return id;
}

// Choosing the name and inserting the row happen under one hold of the lock, so two threads cannot
// get the same number. The caller's record receives name and id after success and is otherwise
// left alone.
int CLocalTrackDb::addTrackWithNextName(LocalTrack_S* track, bool simpleLap)
{
    if (!track)
        return 0;
    COpenScope scope(*this);
    if (!scope)
        return 0;
    const CString name = nextName(simpleLap);
    LocalTrack_S named = *track;
    named.fName = name;
    const int id = insertTrack(&named);
    scope.close();
    if (id > 0)
    {
        track->fName = name;
        track->id = id;
    }
    return id;
}

// Commits the row with a creation record, writes the gate file, then drops the record. On failure
// it returns 0 and tries to undo the creation. *err carries the error of the file write, so 0
// returned with *err at 0 points to the database instead.
int CLocalTrackDb::addTrackWithGates(LocalTrack_S* track, NewName_E naming,
                                     const std::optional<std::string>& gates, int* err)
{
    if (err)
        *err = 0;
    if (!track)
        return 0;
    LocalTrack_S named = *track;
    int id = 0;
    int change = 0;
    CString path;
    {
        // The path is built within the scope because bcnsPath needs the lock; the file work below
        // runs without it, leaving the store free for other threads.
        COpenScope scope(*this);
        if (!scope)
            return 0;
        if (naming != NewName_E::given)
            named.fName = nextName(naming == NewName_E::nextSimpleLap);
        id = insertTrack(&named, &change);
        path = bcnsPath(id);
    }
    if (id <= 0)
        return 0;
    const std::string file = plat::wideToUtf8(path.str());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    // Made exclusively and synced before the record goes: a file already under the new id is
    // someone else's and stays, and no committed track names gates a power loss took away.
    int error = 0;
    // No gates given means no file to write, which counts as written.
    const bool written = !gates || plat::writeNewFile(file, *gates, &error);
    // A record that cannot be dropped would make the next start take the track for half made:
    // the track goes now (or at that start) and the caller hears of the failure.
    if (!written || !endChange(change))
    {
        // undoCreate uses just the record's id and the track id, so the record need not be read
        // back.
        TrackChange_S made;
        made.id = change;
        made.kind = kTrackChangeCreate;
        made.trackId = id;
        // A row that stays keeps its record, which the next start undoes (CUserTrackChange).
        if (!undoCreate(made, error != EEXIST))
        {
            CString line;
            line.Format(L"[CLocalTrackDb::addTrackWithGates] track %d left to the next start\n", id);
            writeDebugLog(line);
        }
        if (err)
            *err = error;
        return 0;
    }
    track->id = id;
    track->fName = named.fName;
    return id;
}

// The row goes before the file. Once it is gone the result is that of deleteFileW, so false does
// not tell that the row is still there.
bool CLocalTrackDb::deleteTrack(int id)
{
    if (id < 1)
        return false;
    CString gates;
    {
        // Held for the path alone, as write locks again.
        std::lock_guard<std::mutex> hold(m_lock);
        gates = bcnsPath(id);
    }
    const bool removed = write("DELETE FROM LocalTracks WHERE id=?;", L"deleteTrack",
                               [&](CStoreStmt& stmt) { stmt.bindInt(1, id); });
    // A row that stays keeps its gates.
    if (!removed)
        return false;
    return deleteFileW(gates);
}

// Stores the new name and a record of both names in one transaction. The returned record id goes
// to endChange once the rest of the rename is done, or to undoRename to take it back. An unknown
// id finds no row and gives 0.
int CLocalTrackDb::beginRename(int id, const CString& newName, CString* oldName)
{
    if (id <= 0 || newName.IsEmpty())
        return 0;
    int change = 0;
    CString before;
    const bool ok = writeTxn(L"beginRename", [&] {
        {
            // The old name has to be read before the UPDATE overwrites it; the block also ends
            // this statement first.
            CStoreStmt stmt(m_db, "SELECT fName FROM LocalTracks WHERE id=?;");
            if (!stmt.bindInt(1, id).stepRow())
                return false;
            before = stmt.columnText(0);
        }
        CStoreStmt stmt(m_db, "UPDATE LocalTracks SET fName=?, updateDate=? WHERE id=?;");
        stmt.bindText(1, newName).bindInt64(2, now()).bindInt(3, id);
        if (!stmt.stepDone())
            return false;
        change = insertChange(kTrackChangeRename, id, before, newName);
        return change > 0;
    });
    if (!ok)
        return 0;
    if (oldName)
        *oldName = before;
    return change;
}

// The old name returns and the record goes in one transaction, so a failure leaves the record to
// be dealt with later. updateDate becomes the present time, not the value before the rename.
bool CLocalTrackDb::undoRename(int changeId, int id, const CString& oldName)
{
    return writeTxn(L"undoRename", [&] {
        CStoreStmt stmt(m_db, "UPDATE LocalTracks SET fName=?, updateDate=? WHERE id=?;");
        stmt.bindText(1, oldName).bindInt64(2, now()).bindInt(3, id);
        CStoreStmt drop(m_db, "DELETE FROM TrackChanges WHERE id=?;");
        return stmt.stepDone() && drop.bindInt(1, changeId).stepDone();
    });
}

// Removes the row and records its name, but leaves the gate file alone. The full row is handed out
// in *removed because the record holds no more than id and name, and undoDelete needs every
// column. *removed may be filled even when 0 is returned.
int CLocalTrackDb::beginDelete(int id, LocalTrack_S* removed)
{
    if (id <= 0 || !removed)
        return 0;
    int change = 0;
    const bool ok = writeTxn(L"beginDelete", [&] {
        // queryOne works on the connection already open; queryTrackById would wait for the lock
        // held here.
        if (!queryOne(
                "SELECT * FROM LocalTracks WHERE id=?;", [&](CStoreStmt& s) { s.bindInt(1, id); }, removed))
            return false;
        CStoreStmt stmt(m_db, "DELETE FROM LocalTracks WHERE id=?;");
        if (!stmt.bindInt(1, id).stepDone())
            return false;
        change = insertChange(kTrackChangeDelete, id, removed->fName, CString());
        return change > 0;
    });
    return ok ? change : 0;
}

// Unlike insertTrack this names the id, so the track comes back under its former number and
// matches its gate file again. Row and record change in one transaction.
bool CLocalTrackDb::undoDelete(int changeId, const LocalTrack_S& t)
{
    return writeTxn(L"undoDelete", [&] {
        CStoreStmt stmt(
            m_db, "INSERT INTO LocalTracks(id,mapId,trackType,status,type,countryCode,timezone,sName,fName,"
                  "lat1,lon1,trackHeading,desc,updateDate,maxBoundaryLat,minBoundaryLat,maxBoundaryLon,"
                  "minBoundaryLon,officialEdit) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
        stmt.bindInt(1, t.id)
            .bindInt(2, t.mapId)
            .bindInt(3, t.trackType)
            .bindInt(4, t.status)
            .bindText(5, t.type)
            .bindText(6, t.countryCode)
            .bindInt(7, t.timezone)
            .bindText(8, t.sName)
            .bindText(9, t.fName)
            .bindDouble(10, t.lat1)
            .bindDouble(11, t.lon1)
            .bindDouble(12, t.trackHeading)
            .bindText(13, t.desc)
            .bindInt64(14, t.updateDate)
            .bindDouble(15, t.maxBoundaryLat)
            .bindDouble(16, t.minBoundaryLat)
            .bindDouble(17, t.maxBoundaryLon)
            .bindDouble(18, t.minBoundaryLon)
            .bindInt(19, t.officialEdit);
        CStoreStmt drop(m_db, "DELETE FROM TrackChanges WHERE id=?;");
        return stmt.stepDone() && drop.bindInt(1, changeId).stepDone();
    });
}

// Marks a change as complete by deleting its record; after that pendingChanges does not report it.
// Ids of 0 or less, the failure value of the begin methods, are refused.
bool CLocalTrackDb::endChange(int changeId)
{
    if (changeId <= 0)
        return false;
    return write("DELETE FROM TrackChanges WHERE id=?;", L"endChange",
                 [&](CStoreStmt& s) { s.bindInt(1, changeId); });
}

// Gives the records in the order in which they were begun. An empty list can also mean that the
// store could not be opened.
std::vector<TrackChange_S> CLocalTrackDb::pendingChanges()
{
    std::vector<TrackChange_S> out;
    COpenScope scope(*this);
    if (!scope)
        return out;
    CStoreStmt stmt(m_db, "SELECT id,kind,trackId,oldName,newName,gates,type,lat1,lon1,maxLat,minLat,maxLon,"
                          "minLon,recoveredFor,sideFiles FROM TrackChanges ORDER BY id;");
    while (stmt.stepRow())
    {
        TrackChange_S change;
        change.id = stmt.columnInt(0);
        change.kind = stmt.columnInt(1);
        change.trackId = stmt.columnInt(2);
        change.oldName = stmt.columnText(3);
        change.newName = stmt.columnText(4);
        // NULL and an empty blob differ: NULL leaves gates without a value, which for a gate
        // change means removing the file, while an empty blob gives an empty file. SQLite returns
        // a null pointer for a blob of length zero, hence the test of data.
        if (sqlite3_column_type(stmt.get(), 5) != SQLITE_NULL)
        {
            int bytes = 0;
            const void* data = stmt.columnBlob(5, &bytes);
            change.gates = std::string(static_cast<const char*>(data), data ? static_cast<size_t>(bytes) : 0);
        }
        change.geometry.id = change.trackId;
        change.geometry.type = stmt.columnText(6);
        // Follows the SELECT list: the six geometry values take 7 to 12, recoveredFor 13 and
        // sideFiles 14.
        int column = 7;
        for (double* place : geometryPlaces(change.geometry))
            *place = stmt.columnDouble(column++);
        change.recoveredFor = stmt.columnInt(column++);
        int bytes = 0;
        const void* side = stmt.columnBlob(column, &bytes);
        if (side && bytes > 0)
            change.sideFiles =
                unpackSideFiles(std::string_view(static_cast<const char*>(side), static_cast<size_t>(bytes)));
        out.push_back(change);
    }
    return out;
}

// Takes back a creation: row and record go in one transaction, then the gate file if withGates
// says it belongs to the track. The result speaks of the database alone.
bool CLocalTrackDb::undoCreate(const TrackChange_S& change, bool withGates)
{
    CString gates;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        gates = bcnsPath(change.trackId);
    }
    const bool removed = writeTxn(L"undoCreate", [&] {
        CStoreStmt stmt(m_db, "DELETE FROM LocalTracks WHERE id=?;");
        CStoreStmt drop(m_db, "DELETE FROM TrackChanges WHERE id=?;");
        return stmt.bindInt(1, change.trackId).stepDone() && drop.bindInt(1, change.id).stepDone();
    });
    // The row named the file: with the row gone the file names nothing, so it may go too.
    if (removed && withGates)
        deleteFileW(gates);
    return removed;
}

// New gates from the user: recoveredFor stays 0, so an official track becomes an edited one.
// Without a value in gates the file is removed.
CLocalTrackDb::GateWrite_E
CLocalTrackDb::replaceTrackGates(const LocalTrack_S& track, const std::optional<std::string>& gates, int* err,
                                 const std::vector<std::pair<std::string, std::string>>& sideFiles)
{
    TrackChange_S change;
    change.gates = gates;
    change.geometry = track;
    change.sideFiles = sideFiles;
    return changeGates(change, {}, err);
}

// Puts the catalogue's gates back. A positive sessId is kept in the record, has alongside called
// and clears the edited mark. With 0 or less alongside is not called and an official track is
// marked edited, as in replaceTrackGates.
CLocalTrackDb::GateWrite_E
CLocalTrackDb::recoverOfficialGates(const LocalTrack_S& track, const std::optional<std::string>& gates,
                                    int sessId, const std::function<bool(int sessId)>& alongside, int* err)
{
    TrackChange_S change;
    change.gates = gates;
    change.geometry = track;
    change.recoveredFor = sessId > 0 ? sessId : 0;
    return changeGates(change, alongside, err);
}

// Commits a record holding the whole new state, runs alongside, then lets finishGateChange write
// files and row. "unchanged" means the change left nothing to finish, "unfinished" that its record
// stays so a later start can complete it, and "written" that everything is in place.
CLocalTrackDb::GateWrite_E
CLocalTrackDb::changeGates(TrackChange_S change, const std::function<bool(int sessId)>& alongside, int* err)
{
    if (err)
        *err = 0;
    // Refers into the by-value change, so filling in kind, trackId and id below leaves it valid.
    const LocalTrack_S& track = change.geometry;
    if (track.id <= 0)
        return GateWrite_E::unchanged;
    const std::optional<std::string>& gates = change.gates;
    change.kind = kTrackChangeGates;
    change.trackId = track.id;
    // The older record is dropped in the same transaction that adds the new one, so a failure
    // keeps the older one.
    const bool recorded = writeTxn(L"replaceTrackGates", [&] {
        // An older change of these gates that a start could not finish is out of date now.
        CStoreStmt drop(m_db, "DELETE FROM TrackChanges WHERE kind=? AND trackId=?;");
        if (!drop.bindInt(1, kTrackChangeGates).bindInt(2, track.id).stepDone())
            return false;
        CStoreStmt add(m_db,
                       "INSERT INTO TrackChanges(kind,trackId,gates,type,lat1,lon1,maxLat,minLat,maxLon,"
                       "minLon,recoveredFor,sideFiles) VALUES(?,?,?,?,?,?,?,?,?,?,?,?);");
        add.bindInt(1, kTrackChangeGates).bindInt(2, track.id);
        if (gates)
            add.bindBlob(3, gates->data(), static_cast<int>(gates->size()));
        else
            add.bindNull(3);
        add.bindText(4, track.type);
        // geometryPlaces hands out writable pointers, and track is const, so a copy is walked. The
        // six values take parameters 5 to 10, recoveredFor 11 and sideFiles 12.
        LocalTrack_S values = track;
        int column = 5;
        for (const double* place : geometryPlaces(values))
            add.bindDouble(column++, *place);
        add.bindInt(column++, change.recoveredFor);
        const std::string side = packSideFiles(change.sideFiles);
        if (side.empty())
            add.bindNull(column);
        else
            add.bindBlob(column, side.data(), static_cast<int>(side.size()));
        if (!add.stepDone())
            return false;
        // finishGateChange and endChange delete the record by this id.
        change.id = static_cast<int>(m_db.lastInsertRowid());
        return change.id > 0;
    });
    if (!recorded)
    {
        // EIO stands in when no cause was noted, so a failure is not reported as 0.
        if (err)
            *err = m_nLastWriteErrno.load() ? m_nLastWriteErrno.load() : EIO;
        return GateWrite_E::unchanged;
    }
    // What goes with the change outside this store, before the gate file: a start finds the
    // record and runs it again.
    const bool outside = change.recoveredFor > 0 && alongside;
    if (outside && !alongside(change.recoveredFor))
    {
        // errno is read before endChange, whose database work could change it.
        if (err)
            *err = errno ? errno : EIO;
        if (endChange(change.id))
            return GateWrite_E::unchanged;
        return GateWrite_E::unfinished;
    }
    bool fileDone = false;
    int error = 0;
    if (finishGateChange(change, &error, &fileDone))
        return GateWrite_E::written;
    if (err)
        *err = error;
    // Nothing of the change was written: without its record nothing of it is left.
    if (!outside && !fileDone && endChange(change.id))
        return GateWrite_E::unchanged;
    return GateWrite_E::unfinished;
}

// Carries out a recorded gate change: side files, gate file, then row and record. Files are
// replaced with the recorded bytes, so running it again after an interruption ends in the same
// state. *fileDone tells whether a file was already changed, in which case changeGates must not
// drop the record.
bool CLocalTrackDb::finishGateChange(const TrackChange_S& change, int* err, bool* fileDone)
{
    if (err)
        *err = 0;
    if (fileDone)
        *fileDone = false;
    // Read for its trackType, which decides the edited mark below. An unreadable store finds no
    // row either, hence the readFault test before the record is dropped.
    LocalTrack_S row;
    // A track removed since has no gates to write: the record alone goes.
    if (!queryTrackById(change.trackId, &row))
        return readFault() == faultNone && endChange(change.id);
    const std::string file = plat::wideToUtf8(gateFilePath(change.trackId).str());
    std::error_code ec;
    int error = 0;
    // The first failure stops the work. If the second of two side files fails, *fileDone is
    // already true and the change remains unfinished.
    for (const auto& [path, bytes] : change.sideFiles)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!plat::replaceFile(path, bytes, &error))
        {
            if (err)
                *err = error;
            return false;
        }
        // Written whole: the change is under way, and only its record finishes it.
        if (fileDone)
            *fileDone = true;
    }
    // Without gates the file is removed; one that is already gone is no error, as remove then
    // returns false with ec clear.
    if (change.gates)
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
        if (!plat::replaceFile(file, *change.gates, &error))
        {
            if (err)
                *err = error;
            return false;
        }
    }
    else if (!std::filesystem::remove(file, ec) && ec)
    {
        if (err)
            *err = ec.value();
        return false;
    }
    if (fileDone)
        *fileDone = true;
    // The row takes the new geometry and the record goes in one transaction. Until that commits,
    // the record still leads to a repeat of the file work above.
    const bool ok = writeTxn(L"finishGateChange", [&] {
        CStoreStmt stmt(m_db, kGeometrySql);
        LocalTrack_S g = change.geometry;
        g.id = change.trackId;
        // Gates of the user's own make an official track an edited one; its catalogue's own make
        // it unedited again.
        bindGeometry(stmt, g, row.trackType == TRACK_OFFICIAL && change.recoveredFor <= 0);
        CStoreStmt drop(m_db, "DELETE FROM TrackChanges WHERE id=?;");
        return stmt.stepDone() && drop.bindInt(1, change.id).stepDone();
    });
    if (!ok && err)
        *err = m_nLastWriteErrno.load();
    return ok;
}

// Locking form of bcnsPath, for code outside a scope; inside one it would wait for a lock its own
// thread holds.
CString CLocalTrackDb::gateFilePath(int id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return bcnsPath(id);
}

// Drops the local copies of these catalogue tracks that carry no edited mark; queryTrackByMapId
// can then copy them afresh. A failure makes the result false, but the remaining ids are still
// handled.
bool CLocalTrackDb::removeUneditedCopies(const std::vector<int>& mapIds)
{
    bool all = true;
    for (const int mapId : mapIds)
    {
        LocalTrack_S local;
        // This lookup does not copy from the catalogue, as queryTrackByMapId would, so an id
        // without a local copy is simply passed over.
        if (!queryTrackByMapIdAndEdit(mapId, &local, false))
            continue;
        std::error_code ec;
        // The file goes before the row: if it cannot be removed the row stays, and a later call
        // finds the track again.
        std::filesystem::remove(plat::wideToUtf8(gateFilePath(local.id).str()), ec);
        if (ec || !write("DELETE FROM LocalTracks WHERE id=?;", L"removeUneditedCopies",
                         [&](CStoreStmt& stmt) { stmt.bindInt(1, local.id); }))
            all = false;
    }
    return all;
}

// mapId 0 stands for no catalogue track, as the lookups by mapId refuse values below 1. The row
// and its gates stay.
bool CLocalTrackDb::detachFromCatalogue(int id)
{
    if (id <= 0)
        return false;
    return write("UPDATE LocalTracks SET mapId=0, updateDate=? WHERE id=?;", L"detachFromCatalogue",
                 [&](CStoreStmt& s) { s.bindInt64(1, now()).bindInt(2, id); });
}

// Changes the name without a change record; beginRename is the form that can be undone.
bool CLocalTrackDb::renameTrack(int id, const CString& name)
{
    if (id <= 0 || name.IsEmpty())
        return false;
    return write("UPDATE LocalTracks SET fName=?, updateDate=? WHERE id=?;", L"renameTrack",
                 [&](CStoreStmt& s) { s.bindText(1, name).bindInt64(2, now()).bindInt(3, id); });
}

bool CLocalTrackDb::setTrackHeading(int id, double heading)
{
    if (id <= 0)
        return false;
    return write("UPDATE LocalTracks SET trackHeading=?, updateDate=? WHERE id=?;", L"setTrackHeading",
                 [&](CStoreStmt& s) { s.bindDouble(1, heading).bindInt64(2, now()).bindInt(3, id); });
}

// Takes both latitudes first and each maximum before its minimum, unlike the box arrays of the
// nearest queries, which run minLat, minLon, maxLat, maxLon.
bool CLocalTrackDb::updateTrackBoundary(int id, double maxLat, double minLat, double maxLon, double minLon)
{
    if (id <= 0)
        return false;
    return write(
        "UPDATE LocalTracks SET maxBoundaryLat=?, minBoundaryLat=?, maxBoundaryLon=?, minBoundaryLon=?, "
        "updateDate=? WHERE id=?;",
        L"updateTrackBoundary", [&](CStoreStmt& s) {
            s.bindDouble(1, maxLat)
                .bindDouble(2, minLat)
                .bindDouble(3, maxLon)
                .bindDouble(4, minLon)
                .bindInt64(5, now())
                .bindInt(6, id);
        });
}

// Links the row to a catalogue track and takes its box in one statement. trackType stays as it is,
// and the lookups by mapId find types 1 and 2.
bool CLocalTrackDb::attachToCatalogue(int id, int mapId, double maxLat, double minLat, double maxLon,
                                      double minLon)
{
    if (id <= 0)
        return false;
    return write("UPDATE LocalTracks SET mapId=?, maxBoundaryLat=?, minBoundaryLat=?, maxBoundaryLon=?, "
                 "minBoundaryLon=?, updateDate=? WHERE id=?;",
                 L"attachToCatalogue", [&](CStoreStmt& s) {
                     s.bindInt(1, mapId)
                         .bindDouble(2, maxLat)
                         .bindDouble(3, minLat)
                         .bindDouble(4, maxLon)
                         .bindDouble(5, minLon)
                         .bindInt64(6, now())
                         .bindInt(7, id);
                 });
}

// The mark keeps the track out of removeUneditedCopies. trackType is not checked here, so the
// caller passes an official track.
bool CLocalTrackDb::markOfficialEdit(int id)
{
    if (id <= 0)
        return false;
    return write("UPDATE LocalTracks SET officialEdit=1, updateDate=? WHERE id=?;", L"markOfficialEdit",
                 [&](CStoreStmt& s) { s.bindInt64(1, now()).bindInt(2, id); });
}

// Needs an open connection. Takes the first row; when several match, the SQL decides which that
// is. Without a match out is left untouched.
template <typename Bind> bool CLocalTrackDb::queryOne(const char* sql, Bind bind, LocalTrack_S* out)
{
    CStoreStmt stmt(m_db, sql);
    bind(stmt);
    if (!stmt.stepRow())
        return false;
    readTrack(stmt, out);
    return true;
}

bool CLocalTrackDb::queryTrackById(int id, LocalTrack_S* out)
{
    if (id < 1 || !out)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const bool found = queryOne(
        "SELECT * FROM LocalTracks WHERE id=?;", [&](CStoreStmt& s) { s.bindInt(1, id); }, out);
    return found;
}

// Finds the local copy of an official or shared track and, if there is none, makes one from the
// catalogue. A lookup may therefore write to the store. False means that neither was possible.
bool CLocalTrackDb::queryTrackByMapId(int mapId, LocalTrack_S* out)
{
    if (mapId < 1 || !out)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    bool found = queryOne(
        "SELECT * FROM LocalTracks WHERE (trackType=1 OR trackType=2) AND mapId=?;",
        [&](CStoreStmt& s) { s.bindInt(1, mapId); }, out);
    // Copying under the same hold of the lock keeps two threads from copying one track twice.
    if (!found)
    {
        LocalTrack_S copy;
        // The catalogue store is asked while m_lock is held, so it must not call back into this
        // store on the way.
        if (copyFromCatalogue(mapId, &copy))
        {
            copy.id = insertTrack(&copy);
            if (copy.id > 0)
            {
                *out = copy;
                found = true;
            }
        }
    }
    return found;
}

// Sees just rows whose mark equals officialEdit, and makes no copy when there is none.
bool CLocalTrackDb::queryTrackByMapIdAndEdit(int mapId, LocalTrack_S* out, bool officialEdit)
{
    if (mapId < 1 || !out)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const bool found = queryOne(
        "SELECT * FROM LocalTracks WHERE (trackType=1 OR trackType=2) AND officialEdit=? AND mapId=?;",
        [&](CStoreStmt& s) { s.bindInt(1, officialEdit ? 1 : 0).bindInt(2, mapId); }, out);
    return found;
}

// Looks among tracks of all types and compares the name exactly. Nothing in the table keeps names
// unique, so with duplicates one of them is returned.
bool CLocalTrackDb::queryTrackByName(const CString& name, LocalTrack_S* out)
{
    if (!out)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const bool found = queryOne(
        "SELECT * FROM LocalTracks WHERE fName=?;", [&](CStoreStmt& s) { s.bindText(1, name); }, out);
    return found;
}

// Fills a record from the catalogue without storing it; the id stays 0 until insertTrack issues
// one. officialEdit 0 marks the copy as unedited.
bool CLocalTrackDb::copyFromCatalogue(int mapId, LocalTrack_S* out)
{
    if (mapId < 1 || !out)
        return false;
    TrackMap_S row;
    if (!CTrackMapDb::getInstance().queryTrackMapById(mapId, &row, false))
        return false;
    out->id = 0;
    out->mapId = row.mapId;
    out->trackType = row.trackType;
    out->status = row.status;
    out->type = row.type;
    out->countryCode = row.countryCode;
    out->timezone = row.timezone;
    out->sName = row.sName;
    out->fName = row.fName;
    out->lat1 = row.lat;
    out->lon1 = row.lon;
    out->trackHeading = row.trackHeading;
    out->desc = row.description;
    out->updateDate = row.updateDate;
    out->maxBoundaryLat = row.maxLat;
    out->minBoundaryLat = row.minLat;
    out->maxBoundaryLon = row.maxLon;
    out->minBoundaryLon = row.minLon;
    out->officialEdit = 0;
    return true;
}

// Needs an open connection. A failed statement gives 0 like an empty table.
int CLocalTrackDb::countOf(const char* sql)
{
    CStoreStmt stmt(m_db, sql);
    return stmt.stepRow() ? stmt.columnInt(0) : 0;
}

// out must have room for count records. The limit is tested before the next row is fetched, and
// rows beyond it are ignored. The result is the number filled.
int CLocalTrackDb::queryList(const char* sql, LocalTrack_S* out, int count)
{
    if (!out || count < 1)
        return 0;
    COpenScope scope(*this);
    if (!scope)
        return 0;
    int n = 0;
    {
        CStoreStmt stmt(m_db, sql);
        while (n < count && stmt.stepRow())
            readTrack(stmt, &out[n++]);
    }
    return n;
}

int CLocalTrackDb::countOfficialTracks()
{
    COpenScope scope(*this);
    if (!scope)
        return 0;
    const int n = countOf("SELECT COUNT(*) AS cnt FROM LocalTracks WHERE trackType=1;");
    return n;
}

int CLocalTrackDb::queryOfficialTracks(LocalTrack_S* out, int count)
{
    return queryList("SELECT * FROM LocalTracks WHERE trackType=1;", out, count);
}

// Counts shared tracks along with the user's own, the same rows that queryUserTracks reads.
int CLocalTrackDb::countUserTracks()
{
    COpenScope scope(*this);
    if (!scope)
        return 0;
    const int n = countOf("SELECT COUNT(*) AS cnt FROM LocalTracks WHERE trackType=2 OR trackType=3;");
    return n;
}

int CLocalTrackDb::queryUserTracks(LocalTrack_S* out, int count)
{
    return queryList("SELECT * FROM LocalTracks WHERE trackType=2 OR trackType=3;", out, count);
}

// The box is minLat, minLon, maxLat, maxLon. The SQL picks and sorts rows by the distance of their
// position from the box's centre, and the loop keeps those whose own box overlaps.
int CLocalTrackDb::queryNearest(const char* sql, const double box[4], LocalTrack_S* out)
{
    if (!box || !out)
        return 0;
    COpenScope scope(*this);
    if (!scope)
        return 0;
    const double minLat = box[0];
    const double minLon = box[1];
    const double maxLat = box[2];
    const double maxLon = box[3];
    // The box 10, 20, 12, 24 has its centre at 11, 22.
    const double centreLat = (minLat + maxLat) * 0.5;
    const double centreLon = (minLon + maxLon) * 0.5;
    int n = 0;
    {
        CStoreStmt stmt(m_db, sql);
        // Both statements use the centre twice: once for the two spans, once for their sum.
        stmt.bindDouble(1, centreLat)
            .bindDouble(2, centreLon)
            .bindDouble(3, centreLat)
            .bindDouble(4, centreLon);
        LocalTrack_S row;
        while (n < kNearestRows && stmt.stepRow())
        {
            readTrack(stmt, &row);
            // Two boxes overlap when each begins before the other ends, on both axes. Latitudes 10
            // to 12 and 11.9 to 12.5 overlap, since 12 > 11.9 and 12.5 > 10; boxes that merely
            // touch do not. The LIMIT in the SQL counts rows before this test, so fewer may
            // remain.
            if (maxLat > row.minBoundaryLat && row.maxBoundaryLat > minLat && maxLon > row.minBoundaryLon &&
                row.maxBoundaryLon > minLon)
                out[n++] = row;
        }
    }
    return n;
}

int CLocalTrackDb::queryNearestTracks(const double box[4], LocalTrack_S out[kNearestRows])
{
    return queryNearest(
        "SELECT *, ABS(lat1-?) AS latSpan, ABS(lon1-?) AS lonSpan, ABS(lat1-?)+ABS(lon1-?) AS "
        "distance FROM LocalTracks WHERE latSpan<=1 AND lonSpan<=1 ORDER BY distance ASC LIMIT 128;",
        box, out);
}

// As queryNearestTracks, but for the user's own tracks; shared ones are left out.
int CLocalTrackDb::queryNearestUserTracks(const double box[4], LocalTrack_S out[kNearestRows])
{
    return queryNearest(
        "SELECT *, ABS(lat1-?) AS latSpan, ABS(lon1-?) AS lonSpan, ABS(lat1-?)+ABS(lon1-?) AS "
        "distance FROM LocalTracks WHERE trackType=3 AND latSpan<=1 AND lonSpan<=1 ORDER BY "
        "distance ASC LIMIT 128;",
        box, out);
}

// Gives the positioned user and shared tracks that queryNearestUserTracks does not already return
// for this box, so the two lists can be shown together without duplicates.
int CLocalTrackDb::queryUserTracksWithPosition(const double box[4], LocalTrack_S out[kPositionRows])
{
    if (!box || !out)
        return 0;
    std::vector<LocalTrack_S> nearest(kNearestRows);
    // Has to run before the scope below, as it opens one of its own.
    const int nearCount = queryNearestUserTracks(box, nearest.data());
    std::set<int> nearIds;
    for (int i = 0; i < nearCount; ++i)
        nearIds.insert(nearest[static_cast<size_t>(i)].id);
    COpenScope scope(*this);
    if (!scope)
        return 0;
    int n = 0;
    {
        CStoreStmt stmt(
            m_db, "SELECT * FROM LocalTracks WHERE (trackType=2 OR trackType=3) AND lat1!=0 AND lon1!=0 "
                  "LIMIT 256;");
        LocalTrack_S row;
        while (n < kPositionRows && stmt.stepRow())
        {
            readTrack(stmt, &row);
            if (nearIds.count(row.id) == 0)
                out[n++] = row;
        }
    }
    return n;
}

// Both coordinates at 0 mean that the track has no position. Covers the user's own tracks, not
// shared ones.
int CLocalTrackDb::queryUserTracksWithoutPosition(LocalTrack_S out[kNoPositionRows])
{
    return queryList("SELECT * FROM LocalTracks WHERE trackType=3 AND lat1=0 AND lon1=0 LIMIT 64;", out,
                     kNoPositionRows);
}

// Takes the number from the newest matching row and adds one. "*User Track [7]" loses its 13
// leading characters, "7]" gives 7 and the new name is "*User Track [8]"; with no match the number
// is 1. The caller holds the open scope.
CString CLocalTrackDb::nextName(bool simpleLap)
{
    // The pattern is bound: LIKE matches the prefix, ignoring the case of ASCII letters.
    const wchar_t* pattern = simpleLap ? L"Simple Lap [%" : L"*User Track [%";
    // The lengths of "Simple Lap [" and "*User Track [". In SQLite's LIKE the bracket is an
    // ordinary character.
    const int prefixLength = simpleLap ? 12 : 13;
    int number = 0;
    {
        CStoreStmt stmt(m_db,
                        "SELECT id,fName FROM LocalTracks WHERE fName like ? ORDER BY id DESC LIMIT 1;");
        if (stmt.bindText(1, pattern).stepRow())
            number = leadingNumber(stmt.columnText(1).Mid(prefixLength));
    }
    CString name;
    name.Format(plat::runtimeFormat(simpleLap ? kSimpleLapFormat : kUserTrackFormat), number + 1);
    return name;
}

// A suggestion that reserves nothing: another thread may take the name before it is stored.
// addTrackWithNextName chooses and stores under one lock.
CString CLocalTrackDb::getNextUserTrackName()
{
    COpenScope scope(*this);
    if (!scope)
        return L"*User Track [1]";
    const CString name = nextName(false);
    return name;
}

CString CLocalTrackDb::getNextSimpleLapName()
{
    COpenScope scope(*this);
    if (!scope)
        return L"Simple Lap [1]";
    const CString name = nextName(true);
    return name;
}

// Asks about the user's own tracks alone, so a shared or official track of the same name does not
// count. False also when the store cannot be opened.
bool CLocalTrackDb::existsUserTrackName(const CString& name)
{
    if (name.IsEmpty())
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    int n = 0;
    {
        CStoreStmt stmt(m_db, "SELECT COUNT(*) AS cnt FROM LocalTracks WHERE trackType=3 AND fName=?;");
        if (stmt.bindText(1, name).stepRow())
            n = stmt.columnInt(0);
    }
    return n > 0;
}

// Judges the file's format by its first line: no ", " at all or exactly five count as current. "a,
// b, c, d, e, f" has five and passes, "a, b" has one and does not. An empty first line passes; a
// missing or unopenable file does not.
bool CLocalTrackDb::isBcnsFileCurrent(int id)
{
    if (id < 1)
        return false;
    CString path;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        path = bcnsPath(id);
    }
    if (!fileExists(path))
        return false;
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return false;
    CString first;
    file.ReadString(first);
    file.Close();
    int separators = 0;
    // Going on at + 2 steps past the separator just found.
    for (int at = first.Find(L", "); at >= 0; at = first.Find(L", ", at + 2))
        ++separators;
    return separators == 0 || separators == 5;
}

// Sets the edited mark on official tracks whose local gate file differs from the catalogue's. Must
// run outside a scope, as the methods it calls open their own.
void CLocalTrackDb::markEditedOfficialTracks()
{
    CTrackMapDb::getInstance();
    const int n = countOfficialTracks();
    if (n < 1)
        return;
    std::vector<LocalTrack_S> tracks(static_cast<size_t>(n));
    // Counting and reading are separate holds of the lock, so rows may come or go between them;
    // the loop goes by got, not n.
    const int got = queryOfficialTracks(tracks.data(), n);
    CString dataFolder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        dataFolder = m_strDataFolder;
    }
    for (int t = 0; t < got; ++t)
    {
        const LocalTrack_S& track = tracks[static_cast<size_t>(t)];
        CString official;
        // The catalogue's file is named by short name and mapId, the local one by row id: for
        // sName "abc", mapId 5 and id 12 they are bcnx/abc_5.bcnx and bcns/12.bcns.
        official.Format(L"%s/maps/bcnx/%s_%d.bcnx", dataFolder.GetString(), track.sName.GetString(),
                        track.mapId);
        CString local;
        local.Format(L"%s/maps/bcns/%d.bcns", dataFolder.GetString(), track.id);

        Beacon_S beacons[kMaxBeacons] = {};
        // Without catalogue gates there is nothing to compare with, and the track stays unmarked.
        const int k = readBcnFile(official, beacons);
        if (k < 1)
            continue;
        const std::vector<CString> lines = readLines(local);
        // A different number of lines settles it, and a local file that is missing or cannot be
        // opened gives none and so counts as edited. Equal numbers make the index in the loop
        // below valid.
        bool edited = lines.size() != static_cast<size_t>(k);
        for (int i = 0; !edited && i < k; ++i)
            edited = lines[static_cast<size_t>(i)] != makeBcnsLine(beacons[i]);
        // Runs once, when the store gains the column: a track left unmarked is named in the log,
        // as a catalogue update may then take its copy for unedited.
        if (edited && !markOfficialEdit(track.id))
        {
            CString line;
            line.Format(L"[CLocalTrackDb] edited official track %d not marked\n", track.id);
            writeDebugLog(line);
        }
    }
}
