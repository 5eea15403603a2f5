/*
 * Holds the choice among three track lists for one session and turns it into preview lines or a
 * new session row. load fills the lists, choose keeps at most one of them off its prompt, and
 * previewLines and apply both work from that one choice. The row is changed in the caller's own
 * session object first and then written through writeRow, which restores it when the write fails.
 * A selection of 0 means the prompt, so item n of a list sits at position n - 1.
 */
#include "TrackSelection.h"

#include "BeaconLines.h"
#include "LocalTrackDb.h"
#include "ReanalysisRecord.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionBox.h"
#include "TrackBeaconFiles.h"
#include "TrackList.h"
#include "TrackMapDb.h"

#include <cerrno>

CTrackSelection::CTrackSelection(CSessListDb* sessions, CTrackMapDb& catalogue, CLocalTrackDb& tracks,
                                 const CString& dataFolder, uint16_t language, SessList_S* session)
    : m_pSessions(sessions), m_catalogue(catalogue), m_tracks(tracks), m_strDataFolder(dataFolder),
      m_nLanguage(language), m_pSession(session)
{}

void CTrackSelection::load()
{
    for (auto& list : m_lists)
        list.clear();
    // The selections are positions in the lists just emptied; one kept from before could point
    // past the end of the new list.
    for (int& selection : m_nSelection)
        selection = 0;
    if (!m_pSession)
        return;
    CSessDb points(m_pSession->id);
    double box[4];
    ensureSessionBoundary(points).toQueryBox(box);

    std::vector<TrackMap_S> maps(CTrackMapDb::kBoxCandidates);
    int count = m_catalogue.queryTrackMapsNearBox(box[0], box[1], box[2], box[3], maps.data(), true);
    for (int i = 0; i < count; ++i)
        m_lists[kTrackListOnline].push_back(
            {m_catalogue.getTrackDisplayName(maps[i].mapId, m_nLanguage), maps[i].mapId});
    count = m_catalogue.queryOfflineTrackMapsNearBox(box[0], box[1], box[2], box[3], maps.data());
    for (int i = 0; i < count; ++i)
        m_lists[kTrackListOffline].push_back(
            {m_catalogue.getTrackDisplayName(maps[i].mapId, m_nLanguage), maps[i].mapId});

    // User items carry mapId 0, so the track is found again by its text, the fName.
    forEachListedUserTrack(m_tracks, box, [this](const LocalTrack_S& track, bool) {
        m_lists[kTrackListUser].push_back({track.fName, 0});
    });
}

void CTrackSelection::choose(TrackSelectorList_E list, int index)
{
    const int size = static_cast<int>(m_lists[list].size());
    // The size itself is a valid index because 0 is the prompt: with 3 items, 0 to 3 are kept,
    // while 4 or -1 falls back to 0.
    m_nSelection[list] = index >= 0 && index <= size ? index : 0;
    if (m_nSelection[list] <= 0)
        return;
    for (int other = 0; other < kTrackListCount; ++other)
        if (other != list)
            m_nSelection[other] = 0;
}

bool CTrackSelection::hasChoice() const
{
    for (int selection : m_nSelection)
        if (selection > 0)
            return true;
    return false;
}

int CTrackSelection::chosenMapId() const
{
    if (m_nSelection[kTrackListOnline] > 0)
        return m_lists[kTrackListOnline][m_nSelection[kTrackListOnline] - 1].mapId;
    if (m_nSelection[kTrackListOffline] > 0)
        return m_lists[kTrackListOffline][m_nSelection[kTrackListOffline] - 1].mapId;
    // A 0 can mean a user track as well as no choice, so callers look at the user list's selection
    // next.
    return 0;
}

std::vector<CString> CTrackSelection::previewLines(int* mapId) const
{
    *mapId = 0;
    if (!m_pSession || !hasChoice())
        return {};
    *mapId = chosenMapId();
    if (*mapId > 0)
        return loadTrackBeaconLines(mapId, CString());
    // The call goes in with *mapId 0, which selects the lookup by name, and brings back the
    // track's catalogue link if it has one.
    if (m_nSelection[kTrackListUser] > 0)
        return loadTrackBeaconLines(mapId, m_lists[kTrackListUser][m_nSelection[kTrackListUser] - 1].text);
    return {};
}

std::vector<CString> CTrackSelection::loadTrackBeaconLines(int* mapId, const CString& name) const
{
    std::vector<CString> lines;
    if (*mapId <= 0 && name.Left(1) != L"*")
        return lines;
    CTrackBeaconFiles files(m_strDataFolder, m_tracks, m_catalogue, m_pSessions);
    CString path;
    LocalTrack_S track;
    if (*mapId <= 0)
    {
        if (!m_tracks.queryTrackByName(name, &track))
            return lines;
        *mapId = track.mapId;
        path = files.bcnsPathOf(track.id);
    }
    else
    {
        // A catalogue track without a local row has no lines to show, but *mapId stays set, so its
        // picture can still be used.
        if (!m_tracks.queryTrackByMapId(*mapId, &track))
            return lines;
        files.prepareTrackBcnsFile(&track, &path);
    }
    readTextLines(path, &lines);
    return lines;
}

bool CTrackSelection::apply(bool* changed)
{
    *changed = false;
    if (!hasChoice())
        return false;
    if (!m_pSession)
        return true;
    // Copied before a field changes, so that a failed write can restore the whole row.
    const SessList_S before = *m_pSession;
    const int mapId = chosenMapId();
    if (mapId > 0)
    {
        TrackMap_S row;
        // Choosing the track the session already has, say mapId 7 on a session with 7, writes
        // nothing: the result is true with `changed` false. The same holds when the catalogue has
        // no row for the id.
        if (m_catalogue.queryTrackMapById(mapId, &row, false) && row.mapId != m_pSession->mapId)
        {
            m_pSession->mapId = row.mapId;
            m_pSession->sName = row.sName;
            *changed = true;
        }
    }
    else if (m_nSelection[kTrackListUser] > 0)
    {
        m_pSession->mapId = 0;
        m_pSession->sName = m_lists[kTrackListUser][m_nSelection[kTrackListUser] - 1].text;
        *changed = true;
    }
    if (*changed)
    {
        // The comparison sessions were picked for the old track, so they leave with it in the same
        // write. The session list's compare infos are cleared only after the write has succeeded.
        m_pSession->comp1 = 0;
        m_pSession->comp2 = 0;
        if (!writeRow(before))
        {
            *changed = false;
            return false;
        }
        if (m_pSessions)
            m_pSessions->clearCompareInfos();
    }
    return true;
}

bool CTrackSelection::assignCreated(const CString& name)
{
    if (!m_pSession)
        return true;
    const SessList_S before = *m_pSession;
    m_pSession->mapId = 0;
    m_pSession->sName = name;
    return writeRow(before);
}

bool CTrackSelection::writeRow(const SessList_S& before)
{
    m_nWriteErrno = 0;
    // Without a session list the change stays in the caller's object and counts as done.
    if (!m_pSessions)
        return true;
    // Noted for its re-analysis before the row names the other track: a stop before the analysis
    // is in place leaves it to the next start, never laps of one track under the name of another.
    if (m_pSessions->beginReanalysis({m_pSession->id}) && m_pSessions->updateSession(m_pSession))
        return true;
    // Read before the record is cleared through the same store. EIO stands in when the store gives
    // no cause, so writeErrno() is not 0 after a failure.
    m_nWriteErrno = m_pSessions->lastWriteErrno() ? m_pSessions->lastWriteErrno() : EIO;
    // The row still names its track: a record left only costs one more analysis at the next start.
    CReanalysisRecord(*m_pSessions).done(m_pSession->id);
    *m_pSession = before;
    return false;
}
