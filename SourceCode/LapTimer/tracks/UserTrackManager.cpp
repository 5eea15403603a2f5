/*
 * Carries out the commands of a track list for the current session: assigning, copying, creating,
 * renaming and deleting tracks. reload fills m_entries, and the commands that work on an existing
 * track take the entry at m_nSelected, so that index must fit the list as last loaded. Names and
 * re-analysis come through the caller's hooks, questions and messages go through the GUI services,
 * and CUserTrackChange does the renaming and deleting. A command returns false when it is refused,
 * cancelled or fails, and a failed write shows its reason.
 */
#include "UserTrackManager.h"

#include "BeaconFiles.h"
#include "CatalogueFiles.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "ReplaceTextFile.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"
#include "UserTrackChange.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// "The track "%s" could not be renamed (%s). Nothing was changed."
constexpr int kRenameFailedWithCause = 2491;
// "The track "%s" could not be deleted (%s). Nothing was changed."
constexpr int kDeleteFailedWithCause = 2492;
// "The track "%s" could not be made (%s). Nothing was changed."
constexpr int kCreateFailedWithCause = 2493;
// "The track was not changed: the session list could not be written (%s). ..."
constexpr int kRowNotWrittenText = 2876;

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

fs::path toPath(const CString& path)
{
    return fs::path(std::wstring(path.GetString()));
}

bool fileExists(const CString& path)
{
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    return !path.IsEmpty() && fs::is_regular_file(toPath(path), ec);
}

} // namespace

CString userTrackFailureText(UserTrackChange_E change, const CString& name, CLocalTrackDb& tracks,
                             CSessListDb* sessions, const CString& dataFolder, int fileError)
{
    // The first cause found wins: the caller's file error, then the track store's errno, then the
    // session list's. The more specific one must come first, since the later ones are asked only
    // when it is 0.
    int err = fileError ? fileError : tracks.lastWriteErrno();
    if (err == 0 && sessions)
        err = sessions->lastWriteErrno();
    err = folderWriteCause(dataFolder, err);
    const int plain = change == UserTrackChange_E::renamed ? 2300 : change == UserTrackChange_E::deleted ? 2301 : 1906;
    const int withCause = change == UserTrackChange_E::renamed   ? kRenameFailedWithCause
                          : change == UserTrackChange_E::deleted ? kDeleteFailedWithCause
                                                                 : kCreateFailedWithCause;
    CString text;
    // The plain texts take the track name alone, those with a cause take the name and then the
    // reason, so text and arguments must be switched together.
    if (err == 0)
        text.Format(plat::runtimeFormat(lang(plain).GetString()), name.GetString());
    else
        text.Format(plat::runtimeFormat(lang(withCause).GetString()), name.GetString(),
                    writeFailureReason(err).GetString());
    return text;
}

CUserTrackManager::CUserTrackManager(CSessListDb* sessions, CTrackMapDb& catalogue, CLocalTrackDb& tracks,
                                     const CString& dataFolder, uint16_t language,
                                     UserTrackManagerHooks_S hooks, std::function<std::time_t()> clock)
    : m_pSessions(sessions), m_catalogue(catalogue), m_tracks(tracks), m_strDataFolder(dataFolder),
      m_nLanguage(language), m_hooks(std::move(hooks)), m_clock(std::move(clock))
{}

// Leaves the list empty when there is no session or it is not a circuit session. The selection is
// not touched here, so a command that adds or drops a row resets it before calling.
void CUserTrackManager::reload()
{
    m_entries.clear();
    const SessList_S* session = m_pSessions ? m_pSessions->getCurSession() : nullptr;
    if (!isCircuitSession(session))
        return;
    CSessDb points(session->id);
    m_entries = buildTrackList(m_catalogue, m_tracks, readSessionBoundary(points), m_nLanguage);
}

bool CUserTrackManager::canEditSelected() const
{
    // The range is tested first because m_nSelected is -1 after a copy or a delete and must not
    // reach the vector.
    return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_entries.size()) &&
           !m_entries[m_nSelected].official;
}

bool CUserTrackManager::checkSelection() const
{
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_entries.size()))
        return true;
    guiServices().messageBox(lang(823), kGuiMessageInformation);
    return false;
}

bool CUserTrackManager::apply()
{
    if (!checkSelection())
        return false;
    SessList_S* session = m_pSessions ? m_pSessions->getCurSession() : nullptr;
    // With no current session there is nothing to assign, and the command counts as done.
    if (!session)
        return true;
    const TrackListEntry_S& entry = m_entries[m_nSelected];
    const SessList_S before = *session;
    // A user track is stored with mapId 0 and its name in sName, even if its entry carries a
    // catalogue link. With the link's id the session would name the catalogue track instead.
    session->mapId = entry.official ? entry.mapId : 0;
    session->sName = entry.official ? entry.sName : entry.name;
    if (!m_pSessions->updateSession(session))
    {
        // Laps of the old track under the new one's name would be wrong: the session keeps both.
        *session = before;
        guiServices().messageBox(
            sessionListWriteFailureText(kRowNotWrittenText, m_pSessions->lastWriteErrno()), kGuiMessageError);
        return false;
    }
    // Run only after the row is stored, so that the analysis finds the new track in it.
    if (m_hooks.reAnalyse)
        m_hooks.reAnalyse(session->id);
    return true;
}

// Fills the row with what a copy inherits from its source and gives the path of the source's gate
// file. Name, track type, status and date are left to copy(). Official tracks come from the
// catalogue and user tracks from the local store, with different gate file formats.
bool CUserTrackManager::copySource(const TrackListEntry_S& entry, LocalTrack_S* row,
                                   CString* sourceFile) const
{
    const CTrackBeaconFiles files(m_strDataFolder, m_tracks, m_catalogue, m_pSessions);
    if (entry.official)
    {
        TrackMap_S map;
        if (!m_catalogue.queryTrackMapById(entry.mapId, &map, false))
        {
            guiServices().debugLog(
                L"[CDlgManageTrackMap::OnBnClickedBeaconClone] get official track ... [fail]\n");
            return false;
        }
        row->mapId = map.mapId;
        row->type = map.type;
        row->countryCode = map.countryCode;
        row->timezone = map.timezone;
        row->sName = map.sName;
        row->lat1 = map.lat;
        row->lon1 = map.lon;
        row->maxBoundaryLat = map.maxLat;
        row->minBoundaryLat = map.minLat;
        row->maxBoundaryLon = map.maxLon;
        row->minBoundaryLon = map.minLon;
        *sourceFile = catalogueBcnxPath(m_strDataFolder, map.sName, map.mapId);
        return true;
    }
    LocalTrack_S source;
    if (!m_tracks.queryTrackById(entry.localId, &source))
        return false;
    // A copy of a copy keeps the catalogue link, so it still shows the catalogue's picture.
    row->mapId = source.mapId;
    row->type = source.type;
    row->countryCode = source.countryCode;
    row->timezone = source.timezone;
    row->sName = source.sName;
    row->lat1 = source.lat1;
    row->lon1 = source.lon1;
    row->maxBoundaryLat = source.maxBoundaryLat;
    row->minBoundaryLat = source.minBoundaryLat;
    row->maxBoundaryLon = source.maxBoundaryLon;
    row->minBoundaryLon = source.minBoundaryLon;
    *sourceFile = files.bcnsPathOf(source.id);
    return true;
}

// Gathers everything the new track needs before it writes: the name, the source's row and the gate
// bytes. The row and the gates then go to the store in a single call.
bool CUserTrackManager::copy()
{
    if (!checkSelection())
        return false;
    // Taken by value, since a reload while the name is being asked would empty m_entries and leave
    // a reference dangling.
    const TrackListEntry_S entry = m_entries[m_nSelected];
    CString name;
    // A missing hook is treated like a cancelled dialog.
    if (!m_hooks.askName || !m_hooks.askName(&name, false))
        return false;
    LocalTrack_S row;
    CString sourceFile;
    if (!copySource(entry, &row, &sourceFile))
        return false;
    row.trackType = TRACK_USER;
    row.status = 1;
    row.fName = name;
    row.updateDate = static_cast<int32_t>(m_clock());
    const bool official = entry.official;
    // The copy and its gates, or nothing: a track whose gate file was lost on the way would time
    // nothing and, its name taken, could not be made again.
    // A source without gates gives a copy without them, as the source is.
    std::optional<std::string> gates;
    bool readable = true;
    int fileError = 0;
    if (fileExists(sourceFile))
    {
        // The catalogue's gate file has to be converted to the text form of a user track's file,
        // and an empty result counts as unreadable. A user track's file already has that form, so
        // its bytes are copied unchanged and a read error keeps its errno for the message.
        if (official)
        {
            const CString text = bcnsTextOfBcn(sourceFile);
            readable = !text.IsEmpty();
            gates = unicodeTextBytes(text);
        }
        else
        {
            gates = plat::readFileBytes(plat::wideToUtf8(sourceFile.str()), &fileError);
            readable = gates.has_value();
        }
    }
    // An unreadable source skips the store and gives id 0, which leads to the same message as a
    // failed insert. When there is no source file, `readable` stays true and `gates` stays empty,
    // so the track is added without gates.
    const int id = readable ? m_tracks.addTrackWithGates(&row, CLocalTrackDb::NewName_E::given, gates, &fileError) : 0;
    if (id <= 0)
    {
        guiServices().debugLog(
            L"[CDlgManageTrackMap::OnBnClickedBeaconClone] add new local track ... [fail]\n");
        guiServices().messageBox(
            userTrackFailureText(UserTrackChange_E::created, name, m_tracks, m_pSessions, m_strDataFolder, fileError),
            kGuiMessageError);
        return false;
    }
    // The new row can shift the others, and the old index would then select a different track.
    m_nSelected = -1;
    reload();
    return true;
}

bool CUserTrackManager::createNew()
{
    CString name;
    // The name is not used afterwards: with `true` the hook has to have made the track by the time
    // it returns, and only the list is refreshed here.
    if (!m_hooks.askName || !m_hooks.askName(&name, true))
        return false;
    reload();
    return true;
}

bool CUserTrackManager::rename()
{
    if (!checkSelection())
        return false;
    SessList_S* session = m_pSessions ? m_pSessions->getCurSession() : nullptr;
    const TrackListEntry_S entry = m_entries[m_nSelected];
    if (!session || entry.official)
        return false;
    const CString oldName = entry.name;
    // The name is offered for editing without its leading "*", so "*Oval" appears as "Oval". A
    // name without the star starts as an empty field.
    CString newName = oldName.Left(1) == L"*" ? oldName.Mid(1) : CString();
    if (!m_hooks.askName || !m_hooks.askName(&newName, false))
        return false;
    // The track, its descriptor and its sessions take the name together, or none of them does.
    if (!CUserTrackChange(m_tracks, m_pSessions, m_strDataFolder).rename(entry.localId, newName))
    {
        guiServices().messageBox(
            userTrackFailureText(UserTrackChange_E::renamed, oldName, m_tracks, m_pSessions, m_strDataFolder),
            kGuiMessageError);
        return false;
    }
    // The current record still holds the old name; the views read it after the notification.
    m_pSessions->setCurSession(session->id);
    // This list is rebuilt before the broadcast, so a listener that looks at it finds the new
    // name.
    reload();
    getAppNotifyRegistry().broadcast(-1, NOTIFY_USER_TRACKS_CHANGED, nullptr);
    return true;
}

bool CUserTrackManager::remove()
{
    if (!checkSelection())
        return false;
    const TrackListEntry_S entry = m_entries[m_nSelected];
    if (!m_pSessions || entry.official)
        return false;
    // Sessions refer to a user track by name, so deleting one still in use would leave them
    // without their track. This is tested before the question, so the user is not asked to confirm
    // a delete that would be refused.
    if (m_pSessions->countSessionsOfUnmappedTrack(entry.name) > 0)
    {
        guiServices().messageBox(lang(986), kGuiMessageInformation);
        return false;
    }
    if (!guiServices().askYesNo(lang(550)))
        return false;
    if (!CUserTrackChange(m_tracks, m_pSessions, m_strDataFolder).remove(entry.localId))
    {
        guiServices().messageBox(
            userTrackFailureText(UserTrackChange_E::deleted, entry.name, m_tracks, m_pSessions, m_strDataFolder),
            kGuiMessageError);
        return false;
    }
    // The index would now mean the next row or lie past the end: after deleting the last of 5
    // entries, index 4 no longer exists.
    m_nSelected = -1;
    reload();
    return true;
}
