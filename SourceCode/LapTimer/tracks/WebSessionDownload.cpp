/*
 * Copies sessions from the web service into a local session list, each with its two database files
 * and a track name. Both public entries wrap their list in a RowStore_S of callbacks for
 * handleSession, which inserts the row, downloads the files under the new id, sets centre and
 * track name, then finishes the row or removes it with its files. Gate lines decide whether a
 * track is already known locally; the lookup cache is shared by one object's sessions, so it must
 * be told of tracks added here.
 */
#include "WebSessionDownload.h"

#include "BeaconFiles.h"
#include "DebugLog.h"
#include "Download.h"
#include "LocalTrackDb.h"
#include "NewSessListDb.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "TrackBeaconFiles.h"
#include "UserInfoDb.h"
#include "WebApiClient.h"
#include "WebUserTracks.h"
#include "WorkFiles.h"

#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace fs = std::filesystem;
using workfile::pathOf;
using workfile::removeFile;

namespace
{
// At most nine digits, so std::stoi in load cannot overflow an int: 999999999 still fits. "12"
// passes, "bcns" and an empty stem do not.
bool isIndexName(const std::string& stem)
{
    return !stem.empty() && stem.size() < 10 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// A downloaded store is used only when it is a sound database of its kind: read without
// trusting its schema, checked whole, and holding the tables its readers need.
bool isUsableStore(const CString& path, std::initializer_list<const char*> tables)
{
    if (!isSafePackageDatabase(path))
        return false;
    CSqliteDb db;
    if (!db.open(path.str(), CSqliteDb::modeReadOnly, CSqliteDb::flagUntrusted))
        return false;
    for (const char* table : tables)
    {
        // A view of the same name does not count, and the comparison is case-sensitive, so the
        // names passed in must match the schema's spelling.
        CSqliteStmt st(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?;");
        st.bindTextA(1, table);
        if (!st.stepRow() || st.columnInt(0) != 1)
            return false;
    }
    return true;
}

// The conditions run left to right: address, download, then the check of what arrived. Failing one
// deletes the path, so a partial or unfit file is not left under a session's name.
bool fetchStore(const std::wstring& url, const CString& path, std::initializer_list<const char*> tables)
{
    if (url.empty() || !downloadToFile(url, path.str(), {}, nullptr) || !isUsableStore(path, tables))
    {
        removeFile(path);
        return false;
    }
    return true;
}

CString sessionFile(const CString& folder, const wchar_t* prefix, int id)
{
    CString path;
    path.Format(L"%s/%s%d.db", folder.GetString(), prefix, id);
    return path;
}

bool startsWith(const CString& text, const wchar_t* head)
{
    return text.str().rfind(head, 0) == 0;
}
} // namespace

void CBcnsLookupCache::load()
{
    // Set before reading, so a missing or unreadable folder counts as an empty cache and is not
    // tried again at each lookup.
    m_bLoaded = true;
    std::error_code ec;
    fs::directory_iterator it(pathOf(m_strFolder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const fs::path& file = it->path();
        if (file.extension() != ".bcns" || !isIndexName(file.stem().string()))
            continue;
        std::vector<CString> lines;
        if (readTextLines(CString(plat::utf8ToWide(file.string()).c_str()), lines))
            m_lines[std::stoi(file.stem().string())] = std::move(lines);
    }
}

int CBcnsLookupCache::find(const std::vector<CString>& lines)
{
    // An empty list would match a track whose gate file is empty, so it names no track.
    if (lines.empty())
        return 0;
    if (!m_bLoaded)
        load();
    // The map is ordered by id, so the first match is the lowest. With equal lines under 5 and 9
    // and no row for 5, the result is 9.
    for (const auto& [id, theirs] : m_lines)
    {
        // A gate file whose track row is gone names no track.
        LocalTrack_S track;
        if (theirs == lines && CLocalTrackDb::getInstance().queryTrackById(id, &track))
            return id;
    }
    return 0;
}

void CBcnsLookupCache::add(int trackId, const std::vector<CString>& lines)
{
    if (!m_bLoaded)
        load();
    m_lines[trackId] = lines;
}

CWebSessionDownload::CWebSessionDownload(CWebApiClient& client, const CString& dataFolder)
    : m_client(client), m_strDataFolder(dataFolder),
      m_lookup(CTrackBeaconFiles(dataFolder, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                 CSessListDb::getInstance())
                   .bcnsFolder())
{}

CWebSessionDownload::~CWebSessionDownload() = default;

int CWebSessionDownload::downloadUserSessions(const CString& root, int offset, int limit,
                                              std::atomic<int>* progress, const std::atomic<bool>* stop)
{
    std::vector<DownloadedSession_S> sessions;
    if (root.IsEmpty() || !m_client.requestSessionPage(offset, limit, sessions))
        return 0;
    UserInfo_S user;
    m_client.users().getLastUser(&user);
    CNewSessListDb db(root);
    RowStore_S store;
    store.sessionsFolder = root + L"/sessions";
    store.insert = [&db](SessList_S& row) { return db.insertSession(&row) ? row.id : 0; };
    store.update = [&db](const SessList_S& row) { return db.updateSession(&row); };
    store.finish = [](int) { return true; };
    store.remove = [&db](int id) {
        // A row left in the new list is a session of its own there, shown and removable.
        if (!db.deleteSession(id))
            writeDebugLog(L"[CWebSessionDownload] an unfinished session's row stays in the new list\n");
    };
    int handled = 0;
    for (DownloadedSession_S& session : sessions)
    {
        // Checked between sessions, so one already begun is completed or removed, not cut off.
        if (stop && stop->load())
            break;
        session.row.gid = parsePackageInt(CString(session.serviceId.c_str()));
        session.row.userName = user.name;
        session.row.driver = user.name;
        // The first failure ends the page uncounted: when the fourth of ten fails, the result is 3
        // and progress has risen by 3.
        if (!handleSession(session, store))
            break;
        ++handled;
        if (progress)
            ++*progress;
    }
    return handled;
}

bool CWebSessionDownload::downloadSessionById(int sessId, int raceType, const CString& userId,
                                              const CString& accessToken, int* newId)
{
    CSessListDb* db = CSessListDb::getInstance();
    DownloadedSession_S session;
    if (!db || !m_client.requestSessionById(sessId, userId, accessToken, session))
        return false;
    SessList_S& row = session.row;
    row.raceType = raceType;
    row.mark = 1;
    row.markName = L"Dev. Option";
    row.driver = CString(session.serviceId.c_str());
    row.gid = 0;
    row.uid = 0;
    row.userName = CString();
    RowStore_S store;
    store.sessionsFolder = getSessionsFolder();
    // Made as an import makes a session: marked until whole, its files its own, so a stop leaves
    // nothing the next start does not remove.
    store.insert = [db](SessList_S& r) {
        const int id = db->insertImportedSession(r, nullptr);
        // On a failed claim the row must be taken back here: handleSession does not call remove
        // when insert returns 0.
        if (id > 0 && db->claimSessionFiles(id) != 0)
        {
            // Left marked, the row goes at the next start.
            if (!db->removeUnfinishedImport(id, false))
                writeDebugLog(L"[CWebSessionDownload] an unfinished session is left to the next start\n");
            return 0;
        }
        return id;
    };
    store.update = [db](const SessList_S& r) { return db->updateSession(&r); };
    store.finish = [db](int id) { return db->finishImportedSession(id, nullptr); };
    store.remove = [db](int id) {
        // Left marked, the row and its files go at the next start.
        if (!db->removeUnfinishedImport(id))
            writeDebugLog(L"[CWebSessionDownload] an unfinished session is left to the next start\n");
    };
    if (!handleSession(session, store))
        return false;
    if (newId)
        *newId = row.id;
    return true;
}

// The row comes first because both file names contain its id. From then on a failure in any step
// leads to the one clean-up at the end.
bool CWebSessionDownload::handleSession(DownloadedSession_S& session, const RowStore_S& store)
{
    SessList_S& row = session.row;
    const int id = store.insert(row);
    if (id <= 0)
        return false;
    row.id = id;
    const CString sessPath = sessionFile(store.sessionsFolder, L"sess_", id);
    const CString anaPath = sessionFile(store.sessionsFolder, L"sana_", id);
    bool ok = fetchStore(session.sessUrl, sessPath, {"WayPoints", "info"}) &&
              fetchStore(session.anaUrl, anaPath, {"beacon", "condition", "info", "lap"});
    if (ok)
    {
        // A point store without a box leaves the centre at 0, 0.
        double nw[2] = {0, 0};
        double se[2] = {0, 0};
        CSessDb(sessPath).getBoundaryCorners(nw, se);
        // The centre is the midpoint of the two corners: latitudes 48 and 46 give 47.
        row.centerLat = (nw[0] + se[0]) / 2;
        row.centerLon = (nw[1] + se[1]) / 2;
        // The centre is saved before the track is resolved, since resolveTrack can succeed without
        // writing the row. finish comes last, so a session is not declared whole before its row
        // and track are settled.
        ok = store.update(row) && resolveTrack(row, anaPath, store) && store.finish(id);
    }
    if (!ok)
    {
        // Nothing of a session that did not arrive whole stays behind.
        removeFile(sessPath);
        removeFile(anaPath);
        store.remove(id);
    }
    return ok;
}

// The downloaded name chooses the path, with case counting: "My-Home" and "S01" go to the web
// track, "Simple Lap" must match whole, and other names are kept as they are.
bool CWebSessionDownload::resolveTrack(SessList_S& row, const CString& anaPath, const RowStore_S& store)
{
    if (row.sName == L"Simple Lap")
        return resolveSimpleLap(row, anaPath, store);
    if (startsWith(row.sName, L"My-") || startsWith(row.sName, L"S0"))
        return resolveWebTrack(row, store);
    return true;
}

// Names the row after a local track with the same first gate, adding one if none matches. False
// means that the row could not be written; a missing gate or a track that could not be added keeps
// the downloaded name and the session.
bool CWebSessionDownload::resolveSimpleLap(SessList_S& row, const CString& anaPath, const RowStore_S& store)
{
    Beacon_S beacon{};
    {
        CSessAnaDb ana(anaPath);
        // An analysis without a gate keeps the downloaded name.
        if (ana.countBeacons() < 1)
            return true;
        ana.getBeaconAt(0, &beacon);
    }
    // The gate as the device keeps it, in single precision.
    const float lat = static_cast<float>(beacon.lat);
    const float lon = static_cast<float>(beacon.lon);
    const float heading = static_cast<float>(beacon.heading);
    // The lookup compares text, so this line and the new track are both built from the rounded
    // values; full precision in one of them could make the same gate look different.
    const CString line = CTrackBeaconFiles::simpleLapGateLine(lat, lon, heading, beacon.width);
    if (line.IsEmpty())
        return true;
    const std::vector<CString> lines{line};
    LocalTrack_S track;
    const int found = m_lookup.find(lines);
    if (found > 0 && CLocalTrackDb::getInstance().queryTrackById(found, &track))
        row.sName = track.fName;
    else
    {
        CString name;
        const int id = CTrackBeaconFiles(m_strDataFolder, CLocalTrackDb::getInstance(),
                                         CTrackMapDb::getInstance(), CSessListDb::getInstance())
                           .addSimpleLapTrack(lat, lon, heading, beacon.width, &name);
        if (id < 1)
            return true;
        // A later session of this run with the same gate then finds this track instead of adding a
        // second one.
        m_lookup.add(id, lines);
        row.sName = name;
    }
    return store.update(row);
}

// Takes the track's name from the service and adds the track locally if its gates are unknown.
// After a failed download it returns false and handleSession removes the session; a file without
// gates or a track that could not be added does not cost the session.
bool CWebSessionDownload::resolveWebTrack(SessList_S& row, const RowStore_S& store)
{
    TrackMap_S web;
    // A track the service does not give back leaves the row's name.
    if (!m_client.getTrackById(row.mapId, web))
        return true;
    row.sName = web.fName;
    if (!store.update(row))
        return false;
    const CString folder = m_workFolder.path();
    if (folder.IsEmpty())
        return false;
    CString bcnx;
    bcnx.Format(L"%s/%d.bcnx", folder.GetString(), web.mapId);
    const CString bcns = folder + L"/bcns.bcns";
    const bool fetched = downloadToFile(web.bcnxUrl.str(), bcnx.str(), {}, nullptr);
    if (fetched)
    {
        convertBcnToBcns(bcnx, bcns);
        std::vector<CString> lines;
        readTextLines(bcns, lines);
        // A file without gates is no track.
        if (!lines.empty() && m_lookup.find(lines) <= 0)
        {
            const int id = addWebTrackLocally(web, bcns);
            if (id > 0)
                m_lookup.add(id, lines);
        }
    }
    // The name bcns.bcns is the same for each track, so the file must go before the next one, or
    // its old gates could be read as that track's.
    removeFile(bcnx);
    removeFile(bcns);
    return fetched;
}
