#include "RecordListActions.h"

#include "DebugLog.h"
#include "LangString.h"
#include "MessageBoxStyles.h"
#include "RoadbookDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessionGridRows.h"
#include "StorePath.h"

#include <filesystem>

namespace
{
CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

int box(const RecordListUi_S& ui, const CString& text, unsigned style)
{
    return ui.messageBox ? ui.messageBox(text, style) : kIdCancel;
}

// False when the user stopped the work.
bool runRequests(const RecordListUi_S& ui, const std::function<void()>& work)
{
    if (ui.runBlocking)
        return ui.runBlocking(work);
    work();
    return true;
}
} // namespace

CString uploadAnalysisPath(int sessId)
{
    CString path;
    path.Format(L"%s/upload_sana_%d.db", workspaceSessionsFolder(), sessId);
    return path;
}

int removeSessions(CSessListDb& store, const std::vector<int>& ids)
{
    std::vector<int> chosen;
    for (int id : ids)
        if (id > 0)
            chosen.push_back(id);
    // The record before the first row or file goes: whatever stops this, the next start finishes
    // each session's removal, so none stays half removed.
    if (chosen.empty() || !store.beginRemoval(chosen))
        return 0;
    int removed = 0;
    for (int id : chosen)
        removed += finishRemoval(store, id) ? 1 : 0;
    return removed;
}

bool finishRemoval(CSessListDb& store, int id)
{
    SessList_S session;
    session.raceType = -1;
    store.querySessionById(id, &session);
    if (session.raceType == RACE_RALLY)
    {
        if (CRoadbookDb* roadbook = CRoadbookDb::getInstance())
            roadbook->deleteRoadbookOfSession(id);
    }
    const bool deleted = store.deleteSession(id);
    // Also when the row stayed: the user was told, and a later start must not remove behind
    // their back what they then kept. A record that cannot go is all the store can leave; the log
    // names it for whoever wonders at a session gone after a start.
    if (!store.endRemoval(id))
    {
        CString line;
        line.Format(L"[RecordListActions] removal record of session %d stays (the row %s)\n", id,
                    deleted ? L"went" : L"stayed");
        writeDebugLog(line);
    }
    return deleted;
}

int currentWebUid(const BrowserServices_S& services)
{
    if (!services.lastUser)
        return 0;
    const BrowserWebUser_S user = services.lastUser();
    return user.hasToken ? user.uid : 0;
}

bool allSessionsUploadable(CSessListDb& store, const std::vector<int>& ids, int userUid)
{
    CSessListDb::COpenScope scope(store);
    for (int id : ids)
    {
        if (id < 1)
            continue;
        SessList_S s;
        s.raceType = -1;
        store.querySessionById(id, &s);
        if (s.id != id || !isUploadEligible(s, userUid))
            return false;
    }
    return true;
}

bool uploadSessions(CSessListDb& store, browserFrame_V& frame, const BrowserServices_S& services,
                    const std::vector<int>& ids, const RecordListUi_S& ui)
{
    if (!services.webClientPresent || !services.webClientPresent())
        return false;
    if (frame.sayIfNoService())
        return false;
    if (!services.userLoginEnabled || !services.userLoginEnabled())
        return false;
    bool online = false;
    if (!runRequests(ui, [&frame, &online] { online = frame.isNetworkAvailable(); }))
        return false;
    if (!online)
    {
        box(ui, langText(905), kMbOk | kMbIconInformation);
        return false;
    }
    BrowserWebUser_S user = services.lastUser ? services.lastUser() : BrowserWebUser_S{};
    if (!user.hasToken)
    {
        if (!services.runLoginDialog || !services.runLoginDialog())
            return false;
        user = services.lastUser ? services.lastUser() : BrowserWebUser_S{};
        if (ui.updateUserLabel)
            ui.updateUserLabel();
        if (!user.hasToken)
            return false;
    }
    if (ids.empty())
        return false;
    const CString terms = langText(981);
    if (ids.size() == 1)
    {
        SessList_S s;
        store.querySessionById(ids[0], &s);
        if (s.bestLapNo <= 0)
            return false;
    }
    else if (box(ui, terms, kMbOkCancel | kMbIconInformation) != kIdOk)
        return false;

    bool anyDone = false;
    for (int id : ids)
    {
        if (id <= 0)
            continue;
        SessList_S stored;
        stored.raceType = -1;
        store.querySessionById(id, &stored);
        if (stored.id != id || !isUploadEligible(stored, user.uid))
            continue;
        if (ids.size() == 1 && box(ui, terms, kMbOkCancel | kMbIconInformation) != kIdOk)
            break;
        SessList_S copy = stored;
        // A session whose files are damaged is said by the analysis and not sent; the others go on.
        if (!frame.prepareUploadAnalysis(&copy))
            continue;
        bool stopped = false;
        if (copy.laps < 1 || copy.bestLapNo < 1)
        {
            CString text;
            text.Format(L"%s %s", copy.startDateTime, langText(1072));
            box(ui, text, kMbOk);
        }
        else if (services.uploadSession)
        {
            int answer = -1;
            int http = -1;
            int webId = 0;
            stopped = !runRequests(ui, [&] { webId = services.uploadSession(copy, answer, http); });
            if (webId > 0)
            {
                stored.gid = webId;
                stored.uid = user.uid;
                stored.userName = user.name;
                stored.respCode = answer;
                // The session is on the service either way; a row that does not say so only
                // offers it for sending again.
                if (!store.updateSession(&stored))
                {
                    CString line;
                    line.Format(L"[RecordListActions] session %d sent as %d, not noted in the list\n", id,
                                webId);
                    writeDebugLog(line);
                }
                anyDone = true;
            }
            else if (http == 413)
                box(ui, langText(1073) + L"\n(http err = 413)", kMbOk);
        }
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(uploadAnalysisPath(id).str()), ec);
        // Stopped by the user: the sessions after it are not sent either.
        if (stopped)
            break;
    }
    if (anyDone)
    {
        if (ui.sessionsChanged)
            ui.sessionsChanged();
        box(ui, langText(982), kMbOk);
    }
    return anyDone;
}
