// The session list's half of whole-or-absent: the record of a new session's change (its row's
// mark, table ImportPending), the exclusive claim of its files, their removal by the change that
// made them, the ids that continue above every session file of the folder at every start, and a
// damaged list kept beside a new one.

#include "SessListDb.h"

#include "DamagedStore.h"

#include "DebugLog.h"
#include "RegistrySetting.h"
#include "SessPackageFormat.h"
#include "StorePath.h"
#include "StoreStmt.h"
#include "zqFileSys.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Ids up to upTo belong to the files of a list kept beside this one (fromId 0), or, above fromId,
// to files that lay above what an older copy of this list had given out when it was put back.
const char* const kKeptIdsCreateSql =
    "CREATE TABLE IF NOT EXISTS KeptListIds(upTo INTEGER, fromId INTEGER DEFAULT 0);";
// The highest session id a file of the folder is named by (sess_<id>.db, sana_<id>[_<n>].db,
// upload_sana_<id>.db, their journals); 0 when none.
int highestSessionFileId(const std::string& folder)
{
    int highest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        int id = 0;
        char rest = 0;
        if (std::sscanf(name.c_str(), "sess_%d%c", &id, &rest) == 2 ||
            std::sscanf(name.c_str(), "sana_%d%c", &id, &rest) == 2 ||
            std::sscanf(name.c_str(), "upload_sana_%d%c", &id, &rest) == 2)
            highest = std::max(highest, id);
    }
    return highest;
}

bool pathTaken(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}
} // namespace

CString CSessListDb::damagedKeepPath() const
{
    std::time_t now = 0;
    {
        std::lock_guard<std::mutex> lock(ownerMutex);
        now = clock ? clock() : std::time(nullptr);
    }
    return damagedKeepName(listPath(), L"sessionList", now);
}

bool CSessListDb::startNewListBeside(const CString& keepAs, int* err)
{
    const CString file = listPath();
    const CString keep = keepAs;
    if (file.IsEmpty() || keep.IsEmpty())
    {
        *err = ENOENT;
        return false;
    }
    // The user was told this name: the file goes under it or stays where it is, and the old name
    // must be free for the new list.
    if (!keepDamagedStore(file, keep))
    {
        *err = errno;
        return false;
    }
    *err = 0;
    initPath();
    if (readFault() != faultNone)
        return false;
    continueIdsAboveFiles(true);
    return true;
}

void CSessListDb::continueIdsAboveFiles(bool always)
{
    // Whatever the list holds (made anew, its second write lost to a kill, an older copy put back):
    // the next id lies above every session file in the folder, so no new session writes into, or
    // its failure removes, a file it did not make.
    const int slash = listPath().ReverseFind(L'/');
    if (slash < 0)
        return;
    const int highest = highestSessionFileId(plat::wideToUtf8(listPath().Left(slash).str()));
    COpenScope scope(*this);
    if (!scope)
        return;
    int issued = 0;
    {
        CSqliteStmt seq;
        if (!prepare(seq, "continueIds", "SELECT seq FROM sqlite_sequence WHERE name='SessList';"))
            return;
        if (seq.stepRow())
            issued = seq.columnInt(0);
    }
    if (!always && highest <= issued)
        return;
    // The files above what this list gave out are recorded with the sequence: no row of this list
    // names them, and the start-up sweep of leftovers must know they are not this list's to remove.
    CSqliteWriteTxn txn(db);
    CSqliteStmt kept;
    CSqliteStmt bump;
    CSqliteStmt seq;
    bool ok = began("continueIds", txn) && exec(kKeptIdsCreateSql);
    // A table of an earlier version kept the ids of a damaged list alone, all from 1.
    if (ok)
    {
        CSqliteStmt column;
        ok = prepare(column, "continueIds",
                     "SELECT COUNT(*) FROM pragma_table_info('KeptListIds') WHERE name='fromId';") &&
             column.stepRow();
        const bool hasFrom = ok && column.columnInt(0) > 0;
        column.reset();
        ok = ok && (hasFrom || exec("ALTER TABLE KeptListIds ADD COLUMN fromId INTEGER DEFAULT 0;"));
    }
    ok = ok && prepare(kept, "continueIds", "INSERT INTO KeptListIds(upTo,fromId) VALUES(?,?)") &&
         kept.bindInt(1, highest).bindInt(2, always ? 0 : issued).stepDone();
    // The list's one sequence row raised, never lowered.
    if (ok && highest > 0)
        ok =
            prepare(bump, "continueIds", "UPDATE sqlite_sequence SET seq=max(seq,?) WHERE name='SessList'") &&
            bump.bindInt(1, highest).stepDone() &&
            prepare(seq, "continueIds",
                    "INSERT INTO sqlite_sequence(name,seq) SELECT 'SessList',? "
                    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name='SessList')") &&
            seq.bindInt(1, highest).stepDone();
    if (!ok)
    {
        if (txn.isActive())
            failWrite("continueIds", txn);
        return;
    }
    kept.reset();
    bump.reset();
    seq.reset();
    commit("continueIds", txn);
}

CSessListDb::FileOwners_S CSessListDb::queryFileOwners()
{
    FileOwners_S owners;
    COpenScope scope(*this);
    if (!scope)
        return owners;
    const auto readIds = [this](const char* sql, std::vector<int>& ids) {
        CSqliteStmt stmt;
        if (!prepare(stmt, "queryFileOwners", sql))
            return false;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(stmt.get(), 0));
        if (rc != SQLITE_DONE)
            logLine("queryFileOwners", db.errorTextA().c_str());
        return rc == SQLITE_DONE;
    };
    std::vector<int> issued;
    if (!readIds("SELECT id FROM SessList ORDER BY id;", owners.rows) ||
        (hasImportMarks() && !readIds("SELECT sessId FROM ImportPending ORDER BY sessId;", owners.pending)) ||
        !readIds("SELECT seq FROM sqlite_sequence WHERE name='SessList';", issued))
        return owners;
    owners.issuedUpTo = issued.empty() ? 0 : issued.front();
    if (CStoreStmt::tableExists(db.get(), "KeptListIds"))
    {
        // Read whole: a table of an earlier version has no fromId column, and its ids run from 1.
        CSqliteStmt stmt;
        if (!prepare(stmt, "queryFileOwners", "SELECT * FROM KeptListIds;"))
            return owners;
        const bool hasFrom = sqlite3_column_count(stmt.get()) > 1;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        {
            const int upTo = sqlite3_column_int(stmt.get(), 0);
            const int from = hasFrom ? sqlite3_column_int(stmt.get(), 1) : 0;
            // Files that lay above what an older copy of this list had given out are no more its
            // own to sweep than a marked import's.
            for (int id = from + 1; from > 0 && id <= upTo; ++id)
                owners.pending.push_back(id);
            if (from <= 0)
                owners.keptUpTo = std::max(owners.keptUpTo, upTo);
        }
        if (rc != SQLITE_DONE)
            return owners;
    }
    else
    {
        const int slash = path.ReverseFind(L'/');
        const std::string folder = plat::wideToUtf8(path.Left(slash).str());
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("sessionList.damaged-", 0) == 0)
                owners.keptUpTo = -1;
    }
    owners.read = true;
    return owners;
}

bool CSessListDb::hasImportMarks()
{
    CSqliteStmt stmt;
    if (!prepare(stmt, "hasImportMarks",
                 "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='ImportPending';"))
        return false;
    return stmt.stepRow() && stmt.columnInt(0) > 0;
}

bool CSessListDb::makeImportMarks()
{
    if (!exec(
            "CREATE TABLE IF NOT EXISTS ImportPending(sessId INTEGER PRIMARY KEY, kind INTEGER DEFAULT 0);"))
        return false;
    // A table of an earlier version marks imports alone.
    CSqliteStmt column;
    if (!prepare(column, "makeImportMarks",
                 "SELECT COUNT(*) FROM pragma_table_info('ImportPending') WHERE name='kind';"))
        return false;
    const bool hasKind = column.stepRow() && column.columnInt(0) > 0;
    column.reset();
    return hasKind || exec("ALTER TABLE ImportPending ADD COLUMN kind INTEGER DEFAULT 0;");
}

int CSessListDb::insertImportedSession(SessList_S& session, int* error, int kind)
{
    return insertRow("insertImportedSession", session, std::max(kind, 0), error);
}

int CSessListDb::unfinishedKind(int id)
{
    COpenScope scope(*this);
    if (!scope || !hasImportMarks())
        return kNewSessionImport;
    CSqliteStmt stmt;
    // Read whole: a table of an earlier version has no kind column, and its marks are imports.
    if (!prepare(stmt, "unfinishedKind", "SELECT * FROM ImportPending WHERE sessId=?;"))
        return kNewSessionImport;
    stmt.bindInt(1, id);
    return stmt.stepRow() && sqlite3_column_count(stmt.get()) > 1 ? stmt.columnInt(1) : kNewSessionImport;
}

bool CSessListDb::finishImportedSession(int id, int* error)
{
    int code = SQLITE_CANTOPEN;
    bool ok = false;
    COpenScope scope(*this);
    if (scope)
    {
        CSqliteStmt stmt;
        CSqliteWriteTxn txn(db);
        ok = began("finishImportedSession", txn) &&
             prepare(stmt, "finishImportedSession", "DELETE FROM ImportPending WHERE sessId=?;") &&
             stmt.bindInt(1, id).stepDone();
        code = db.errorCode();
        if (!ok)
        {
            if (txn.isActive())
                failWrite("finishImportedSession", txn);
        }
        else
        {
            stmt.reset();
            ok = commit("finishImportedSession", txn);
            code = ok ? 0 : txn.commitErrorCode();
        }
    }
    if (error)
        *error = code;
    return ok;
}

std::vector<int> CSessListDb::queryUnfinishedImports()
{
    std::vector<int> ids;
    COpenScope scope(*this);
    if (!scope || !hasImportMarks())
        return ids;
    if (CSqliteStmt stmt;
        prepare(stmt, "queryUnfinishedImports", "SELECT sessId FROM ImportPending ORDER BY sessId ASC;"))
    {
        while (stmt.stepRow())
            ids.push_back(stmt.columnInt(0));
    }
    return ids;
}

std::vector<CString> CSessListDb::filesOfNewSession(const SessList_S& row)
{
    std::vector<CString> files;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    const CString folder = sessionsFolderOf(workspace);
    if (folder.IsEmpty() || row.id <= 0)
        return files;
    CString id;
    id.Format(L"%d", row.id);
    for (const wchar_t* kind : {L"sess_", L"sana_", L"upload_sana_"})
        files.push_back(joinPath(folder, (kind + id + L".db").GetString()));
    files.push_back(joinPath(folder, (L"roadbook_" + id + L".txt").GetString()));
    // Comparison analyses made under its id (sana_<id>_<other>.db).
    CString prefix;
    prefix.Format(L"sana_%d_", row.id);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plat::wideToUtf8(folder.str()), ec), end; !ec && it != end;
         it.increment(ec))
    {
        const CString entry(plat::utf8ToWide(it->path().filename().string()));
        if (entry.Left(prefix.GetLength()) == prefix && entry.Right(3) == L".db")
            files.push_back(joinPath(folder, entry.GetString()));
    }
    // A package's rally session brings its gates and roadbook text under a name picked free for it.
    if (row.raceType == RACE_RALLY && row.sName.Left(7) == L"import_" && isPlainFileName(row.sName))
    {
        const CString rally = getRallyFolder();
        files.push_back(joinPath(rally, (row.sName + L".bcn").GetString()));
        files.push_back(joinPath(rally, (row.sName + L".txt").GetString()));
    }
    return files;
}

int CSessListDb::claimSessionFiles(int id)
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    const CString points = sessDbPath(workspace, id);
    if (points.IsEmpty() || id <= 0)
        return ENOENT;
    createFolder(sessionsFolderOf(workspace));
    // A name that is taken belongs to someone else: the new session stops there and its failure
    // leaves that file alone.
    for (const CString& other :
         {sanaDbPath(workspace, id), points + L"-journal", sanaDbPath(workspace, id) + L"-journal"})
        if (pathTaken(plat::wideToUtf8(other.str())))
            return EEXIST;
    int err = 0;
    return plat::writeNewFile(plat::wideToUtf8(points.str()), {}, &err) ? 0 : err;
}

bool CSessListDb::removeUnfinishedImport(int id, bool withFiles)
{
    COpenScope scope(*this);
    if (!scope || !hasImportMarks())
        return false;
    bool marked = false;
    if (CSqliteStmt stmt;
        prepare(stmt, "removeUnfinishedImport", "SELECT COUNT(*) FROM ImportPending WHERE sessId=?;"))
    {
        stmt.bindInt(1, id);
        marked = stmt.stepRow() && stmt.columnInt(0) > 0;
    }
    if (!marked)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    // The files first: with the row gone nothing would name them any more. A journal beside one
    // goes too, or it would be played back into nothing. Every one of them was made by this
    // change: its id lies above every file that was there before, and its point file was made
    // exclusively.
    if (withFiles && row.id == id)
    {
        for (const CString& file : filesOfNewSession(row))
        {
            const std::string path = plat::wideToUtf8(file.str());
            for (const std::string& name : {path + "-journal", path})
            {
                std::error_code ec;
                std::filesystem::remove(name, ec);
                if (ec)
                    logLine("removeUnfinishedImport", ec.message().c_str());
            }
        }
    }
    CSqliteStmt drop;
    CSqliteStmt mark;
    CSqliteWriteTxn txn(db);
    const bool ok = began("removeUnfinishedImport", txn) &&
                    prepare(drop, "removeUnfinishedImport", "DELETE FROM SessList WHERE id=?;") &&
                    drop.bindInt(1, id).stepDone() &&
                    prepare(mark, "removeUnfinishedImport", "DELETE FROM ImportPending WHERE sessId=?;") &&
                    mark.bindInt(1, id).stepDone();
    if (!ok)
    {
        if (txn.isActive())
            failWrite("removeUnfinishedImport", txn);
        return false;
    }
    drop.reset();
    mark.reset();
    return commit("removeUnfinishedImport", txn);
}

bool CSessListDb::recordIds(const char* where, const char* table, const std::vector<int>& ids)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    // `table` is one of this store's own record names, never outside text.
    const std::string name(table);
    CSqliteWriteTxn txn(db);
    CSqliteStmt add;
    bool ok = began(where, txn) &&
              exec(("CREATE TABLE IF NOT EXISTS " + name + "(sessId INTEGER PRIMARY KEY);").c_str()) &&
              prepare(add, where, ("INSERT OR IGNORE INTO " + name + "(sessId) VALUES(?);").c_str());
    for (size_t i = 0; ok && i < ids.size(); ++i)
    {
        add.reset();
        ok = add.bindInt(1, ids[i]).stepDone();
    }
    if (!ok)
    {
        if (txn.isActive())
            failWrite(where, txn);
        return false;
    }
    add.reset();
    return commit(where, txn);
}

bool CSessListDb::dropRecordedId(const char* where, const char* table, int id)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    if (!CStoreStmt::tableExists(db.get(), table))
        return true;
    const std::string sql = std::string("DELETE FROM ") + table + " WHERE sessId=?;";
    return runWrite(where, sql.c_str(), [id](CSqliteStmt& stmt) { stmt.bindInt(1, id); });
}

std::vector<int> CSessListDb::recordedIds(const char* where, const char* table, bool listedOnly)
{
    std::vector<int> ids;
    COpenScope scope(*this);
    if (!scope || !CStoreStmt::tableExists(db.get(), table))
        return ids;
    const std::string sql = std::string("SELECT sessId FROM ") + table +
                            (listedOnly ? " WHERE sessId IN (SELECT id FROM SessList)" : "") + " ORDER BY sessId;";
    if (CSqliteStmt stmt; prepare(stmt, where, sql.c_str()))
    {
        while (stmt.stepRow())
            ids.push_back(stmt.columnInt(0));
    }
    return ids;
}

bool CSessListDb::beginReanalysis(const std::vector<int>& ids)
{
    return recordIds("beginReanalysis", "ReanalysisPending", ids);
}

bool CSessListDb::endReanalysis(int id)
{
    return dropRecordedId("endReanalysis", "ReanalysisPending", id);
}

std::vector<int> CSessListDb::pendingReanalyses()
{
    // A session removed since has nothing left to analyse.
    return recordedIds("pendingReanalyses", "ReanalysisPending", true);
}

bool CSessListDb::beginRemoval(const std::vector<int>& ids)
{
    return recordIds("beginRemoval", "RemovalPending", ids);
}

bool CSessListDb::endRemoval(int id)
{
    return dropRecordedId("endRemoval", "RemovalPending", id);
}

std::vector<int> CSessListDb::pendingRemovals()
{
    return recordedIds("pendingRemovals", "RemovalPending", false);
}
