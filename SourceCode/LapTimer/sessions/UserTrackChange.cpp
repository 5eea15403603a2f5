#include "UserTrackChange.h"

#include "DebugLog.h"
#include "LocalTrackDb.h"
#include "MyBeaconSets.h"
#include "SessListDb.h"
#include "zqFileSys.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
bool removeIfThere(const CString& path)
{
    std::error_code ec;
    std::filesystem::remove(plat::wideToUtf8(path.str()), ec);
    return !ec;
}

void logLine(const wchar_t* format, const CString& name, bool ok)
{
    CString line;
    line.Format(plat::runtimeFormat(format), name.GetString(), ok ? L"success" : L"fail");
    writeDebugLog(line);
}
} // namespace

CUserTrackChange::CUserTrackChange(CLocalTrackDb& tracks, CSessListDb* sessions, const CString& dataFolder)
    : m_tracks(tracks), m_pSessions(sessions), m_strDataFolder(dataFolder)
{}

bool CUserTrackChange::rename(int trackId, const CString& newName, CString* oldName)
{
    if (!m_pSessions || newName.IsEmpty())
        return false;
    CString before;
    const int change = m_tracks.beginRename(trackId, newName, &before);
    if (change <= 0)
        return false;
    const CMyBeaconSets sets(m_strDataFolder);
    MyBeaconSet_S set;
    const bool hasSet = sets.find(before, &set);
    const bool descriptorDone = !hasSet || sets.rename(set, newName);
    if (!descriptorDone || !m_pSessions->renameUnmappedTrack(before, newName))
    {
        // Back as it was, the descriptor first: a record left behind (the row could not be put
        // back) makes the next start finish the rename instead. A descriptor that keeps the new
        // name leaves the row under it too, or the start would import the descriptor as a
        // second track; the record then finishes the rename forward.
        const bool descriptorBack = !hasSet || !descriptorDone || sets.rename(set, before);
        const bool rowBack = descriptorBack && m_tracks.undoRename(change, trackId, before);
        if (!rowBack)
            logLine(L"[CUserTrackChange::rename] \"%s\" left to the next start ... [%s]\n", before, false);
        logLine(L"[CUserTrackChange::rename] \"%s\" ... [%s]\n", before, false);
        return false;
    }
    // Everything bears the new name; a record that stays only makes the next start check again.
    if (!m_tracks.endChange(change))
        logLine(L"[CUserTrackChange::rename] record of \"%s\" kept for the next start ... [%s]\n", before,
                false);
    if (oldName)
        *oldName = before;
    return true;
}

bool CUserTrackChange::remove(int trackId)
{
    LocalTrack_S removed;
    const int change = m_tracks.beginDelete(trackId, &removed);
    if (change <= 0)
        return false;
    const CMyBeaconSets sets(m_strDataFolder);
    MyBeaconSet_S set;
    // A descriptor that stays would bring the track back at the next start: the row returns.
    if (sets.find(removed.fName, &set) && !sets.remove(removed.fName))
    {
        // A row that cannot come back leaves the record: the next start finishes the delete.
        if (!m_tracks.undoDelete(change, removed))
            logLine(L"[CUserTrackChange::remove] \"%s\" left to the next start ... [%s]\n", removed.fName,
                    false);
        logLine(L"[CUserTrackChange::remove] \"%s\" ... [%s]\n", removed.fName, false);
        return false;
    }
    // The track is gone for the user. A gate file that stays keeps the record, so the next start
    // removes it; dropping the record with it would leave the file for good.
    if (!carryRemove(trackId, removed.fName))
    {
        logLine(L"[CUserTrackChange::remove] gate file of \"%s\" left to the next start ... [%s]\n",
                removed.fName, false);
        return true;
    }
    if (!m_tracks.endChange(change))
        logLine(L"[CUserTrackChange::remove] record of \"%s\" kept for the next start ... [%s]\n",
                removed.fName, false);
    return true;
}

bool CUserTrackChange::carryRename(const CString& oldName, const CString& newName)
{
    const CMyBeaconSets sets(m_strDataFolder);
    MyBeaconSet_S set;
    if (sets.find(oldName, &set) && !sets.rename(set, newName))
        return false;
    return m_pSessions && m_pSessions->renameUnmappedTrack(oldName, newName);
}

bool CUserTrackChange::carryRemove(int trackId, const CString& name)
{
    const CMyBeaconSets sets(m_strDataFolder);
    MyBeaconSet_S set;
    if (sets.find(name, &set) && !sets.remove(name))
        return false;
    // A gate file that stays is named by no row (ids are never given twice): only space is lost.
    return removeIfThere(m_tracks.gateFilePath(trackId));
}

int CUserTrackChange::finishPending()
{
    int done = 0;
    for (const TrackChange_S& change : m_tracks.pendingChanges())
    {
        bool ok = false;
        switch (change.kind)
        {
        case kTrackChangeCreate:
            ok = m_tracks.undoCreate(change);
            logLine(L"[CUserTrackChange::finishPending] unfinished track \"%s\" removed ... [%s]\n",
                    change.newName, ok);
            break;
        case kTrackChangeRename:
        {
            // A track that took the old name since is not the one renamed: its sessions stay.
            LocalTrack_S other;
            ok = m_tracks.queryTrackByName(change.oldName, &other) || carryRename(change.oldName, change.newName);
            ok = ok && m_tracks.endChange(change.id);
            logLine(L"[CUserTrackChange::finishPending] rename of \"%s\" finished ... [%s]\n", change.oldName, ok);
            break;
        }
        case kTrackChangeDelete:
        {
            // A track that took the name since owns the descriptor of that name now.
            LocalTrack_S other;
            ok = m_tracks.queryTrackByName(change.oldName, &other)
                     ? removeIfThere(m_tracks.gateFilePath(change.trackId))
                     : carryRemove(change.trackId, change.oldName);
            ok = ok && m_tracks.endChange(change.id);
            logLine(L"[CUserTrackChange::finishPending] delete of \"%s\" finished ... [%s]\n", change.oldName, ok);
            break;
        }
        case kTrackChangeGates:
            // Rolled forward: the record holds the whole new gate file and the row's part of it,
            // and a recovery of official gates names the session whose trace shift goes with it.
            ok = (change.recoveredFor <= 0 || !m_pSessions ||
                  m_pSessions->clearSessionTraceShift(change.recoveredFor)) &&
                 m_tracks.finishGateChange(change);
            logLine(L"[CUserTrackChange::finishPending] gate change of track \"%s\" finished ... [%s]\n",
                    CString(std::to_wstring(change.trackId).c_str()), ok);
            break;
        default:
            ok = m_tracks.endChange(change.id);
            break;
        }
        if (ok)
            ++done;
    }
    return done;
}
