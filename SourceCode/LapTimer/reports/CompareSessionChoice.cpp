/*
 * Lists the sessions one session can be compared with, lets the caller's dialog pick up to two,
 * and stores the pick. Candidates come from the session list: by condition name for a drag
 * session, otherwise through the tracks near the session's recorded bounds. The choice runs in a
 * fixed order: pending analyses finish, candidates are listed, the pick is stored, summaries are
 * rebuilt, and only then is the notification broadcast. If the list cannot be written, the old
 * pair is put back and nothing is rebuilt or sent.
 */
#include "CompareSessionChoice.h"

#include "GuiServices.h"
#include "LocalTrackDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "hxlNotifyRegistry.h"

#include <algorithm>
#include <set>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;

// Moves the rows into out in their order; insert reports false in second for an id already seen,
// so a later duplicate is dropped.
void append(std::vector<SessList_S>& out, std::set<int>& seen, std::vector<SessList_S>&& rows)
{
    for (SessList_S& row : rows)
    {
        // A session reached through two nearby tracks is offered once.
        if (seen.insert(row.id).second)
            out.push_back(std::move(row));
    }
}
} // namespace

std::vector<SessList_S> findCompareCandidates(const SessList_S& session)
{
    std::vector<SessList_S> out;
    std::set<int> seen;
    CSessListDb* list = CSessListDb::getInstance();
    if (list == nullptr)
        return out;
    if (session.raceType == RACE_DRAG)
    {
        // This count sizes the buffer of the query below, so both calls must get the same filter
        // arguments.
        const int n = list->countDragSessions(session.sName, false, CString());
        if (n > 0)
        {
            std::vector<SessList_S> rows(static_cast<size_t>(n));
            list->queryDragSessions(rows.data(), n, session.sName, false, CString());
            append(out, seen, std::move(rows));
        }
        return out;
    }

    double maxLat = 0, minLat = 0, maxLon = 0, minLon = 0;
    bool hasBoundary = false;
    {
        CSessDb points(session.id);
        // -1000 lies outside the range of latitudes and longitudes, so a bound that still holds it
        // was not written by getBoundary.
        const double unset = -1000.0;
        maxLat = minLat = maxLon = minLon = unset;
        points.getBoundary(&maxLat, &minLat, &maxLon, &minLon);
        hasBoundary = maxLat != unset && minLat != unset && maxLon != unset && minLon != unset;
    }
    // Without an area there is nothing to be near: a search around 0, 0 would only find
    // tracks that happen to lie there.
    if (!hasBoundary)
        return out;
    // The box order is min latitude, min longitude, max latitude, max longitude, unlike the
    // max-first order of getBoundary.
    const double box[4] = {minLat, minLon, maxLat, maxLon};
    std::vector<LocalTrack_S> tracks(CLocalTrackDb::kNearestRows);
    const int found = CLocalTrackDb::getInstance().queryNearestTracks(box, tracks.data());
    for (int t = 0; t < found; ++t)
    {
        const LocalTrack_S& track = tracks[static_cast<size_t>(t)];
        if (track.mapId > 0 && track.trackType == 1)
        {
            const int n = list->countSessionsOfMap(track.mapId);
            if (n <= 0)
                continue;
            std::vector<SessList_S> rows(static_cast<size_t>(n));
            list->querySessionsOfMap(track.mapId, rows.data(), n);
            append(out, seen, std::move(rows));
        }
        else
        {
            const int n = list->countSessionsOfUnmappedTrack(track.fName);
            if (n <= 0)
                continue;
            std::vector<SessList_S> rows(static_cast<size_t>(n));
            list->querySessionsOfUnmappedTrack(rows.data(), n, track.fName);
            append(out, seen, std::move(rows));
        }
    }
    return out;
}

bool selectCompareSessions(SessList_S* session, const CompareChoiceHooks_S& hooks, int sender)
{
    CSessListDb* list = CSessListDb::getInstance();
    if (session == nullptr || list == nullptr)
        return false;
    if (hooks.finishReanalysis)
        hooks.finishReanalysis();
    const std::vector<SessList_S> candidates = findCompareCandidates(*session);
    // The candidates include the session itself, so a single row leaves nothing to compare with.
    if (candidates.size() < 2)
    {
        if (hooks.message)
            hooks.message(985, false);
        return false;
    }
    std::vector<SessList_S> offered;
    for (const SessList_S& row : candidates)
    {
        if (row.id != session->id)
            offered.push_back(row);
    }
    // The dialog works on copies, so a cancel leaves the session's pair untouched.
    int comp1 = session->comp1;
    int comp2 = session->comp2;
    if (!hooks.chooseSessions || !hooks.chooseSessions(offered, comp1, comp2))
        return false;

    if (hooks.busy)
        hooks.busy(true);
    const int before1 = session->comp1;
    const int before2 = session->comp2;
    session->comp1 = comp1;
    session->comp2 = comp2;
    // Through the current session's record when it is that session, so every holder sees it.
    SessList_S* current = list->getCurSession();
    const bool throughCurrent = current != nullptr && current->id == session->id;
    if (!list->updateCompareSessions(comp1, comp2, throughCurrent ? 0 : session->id))
    {
        // The views keep comparing with what the list holds.
        session->comp1 = before1;
        session->comp2 = before2;
        // current may be a different object from session with the same id, so both get the old
        // pair back.
        if (throughCurrent)
        {
            current->comp1 = before1;
            current->comp2 = before2;
        }
        if (hooks.busy)
            hooks.busy(false);
        guiServices().messageBox(sessionListWriteFailureText(kChangeNotSavedText, list->lastWriteErrno()),
                                 kGuiMessageError);
        return false;
    }
    // The warning comes after storing: a comparison with another map or another name is accepted
    // all the same.
    if (isCircuitSession(session) && (comp1 > 0 || comp2 > 0))
    {
        bool otherTrack = false;
        for (int id : {comp1, comp2})
        {
            if (id <= 0)
                continue;
            SessList_S other;
            // The id starts at 0 and is compared after the query, so a row the query did not fill
            // is not judged.
            other.id = 0;
            list->querySessionById(id, &other);
            if (other.id == id && (other.mapId != session->mapId || other.sName != session->sName))
                otherTrack = true;
        }
        if (otherTrack && hooks.message)
            hooks.message(993, true);
    }
    if (hooks.rebuildCompareInfos)
        hooks.rebuildCompareInfos(*session);
    if (hooks.busy)
        hooks.busy(false);
    getAppNotifyRegistry().broadcast(sender, NOTIFY_COMPARE_SESSIONS_CHOSEN, nullptr);
    return true;
}
