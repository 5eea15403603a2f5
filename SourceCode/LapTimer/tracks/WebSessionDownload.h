#pragma once
// The user's sessions brought from the web service into local stores: a page of them into the
// session list of a chosen folder (the synchronisation), or one by its id into the workspace
// (the developer options). The client asks and reads the answers; this completes each row (the
// centre from the point store's box, the track name) and brings a web-kept track into the local
// track store. A downloaded session is not analysed again.
//
// A session whose files do not arrive whole, or are not usable stores of their kind, is removed
// again (row and files); it ends the page. One object serves one run: the local tracks' gate
// files are read once for all its sessions.

#include "LazyWorkFolder.h"
#include "SessionTransfer.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <map>
#include <vector>

class CWebApiClient;

// The local tracks' gate lines by track id, read once; the lookups and the tracks a run adds
// keep it current.
class CBcnsLookupCache
{
public:
    explicit CBcnsLookupCache(const CString& bcnsFolder) : m_strFolder(bcnsFolder) {}
    // The lowest id of a local track whose gate file holds exactly these lines; 0 when none.
    int find(const std::vector<CString>& lines);
    void add(int trackId, const std::vector<CString>& lines);

private:
    void load();

    CString m_strFolder;
    bool m_bLoaded = false;
    std::map<int, std::vector<CString>> m_lines;
};

class CWebSessionDownload
{
public:
    // dataFolder: the program's data folder (the local tracks' gate files go to its maps/bcns).
    CWebSessionDownload(CWebApiClient& client, const CString& dataFolder);
    ~CWebSessionDownload();
    CWebSessionDownload(const CWebSessionDownload&) = delete;
    CWebSessionDownload& operator=(const CWebSessionDownload&) = delete;

    // One page (offset, limit) of the stored user's sessions into <root>/sessions and its
    // sessionList.db. *progress rises by one for each session handled to its end; `stop`, once
    // set, ends the page before its next session. The number of sessions handled.
    int downloadUserSessions(const CString& root, int offset, int limit, std::atomic<int>* progress,
                             const std::atomic<bool>* stop = nullptr);
    // One session by its service id into the workspace's session list, marked "Dev. Option",
    // with the given race type and credentials; true (and its new id) when its row and stores
    // are complete.
    bool downloadSessionById(int sessId, int raceType, const CString& userId, const CString& accessToken,
                             int* newId = nullptr);

    // Where one session's row lives while it is handled.
    struct RowStore_S
    {
        CString sessionsFolder;
        std::function<int(SessList_S&)> insert;        // the new id, 0 on failure
        std::function<bool(const SessList_S&)> update; // false when the row was not written
        // The session is whole: its change's record goes; false when that could not be written.
        std::function<bool(int id)> finish;
        std::function<void(int id)> remove;
    };

private:
    bool handleSession(DownloadedSession_S& session, const RowStore_S& store);
    // The track name of a "Simple Lap" row, a web-kept track for "My-" and "S0" rows; false
    // when the track's gate file could not be fetched or the row could not take the name.
    bool resolveTrack(SessList_S& row, const CString& anaPath, const RowStore_S& store);
    bool resolveSimpleLap(SessList_S& row, const CString& anaPath, const RowStore_S& store);
    bool resolveWebTrack(SessList_S& row, const RowStore_S& store);

    CWebApiClient& m_client;
    CString m_strDataFolder;
    CLazyWorkFolder m_workFolder;
    CBcnsLookupCache m_lookup;
};
