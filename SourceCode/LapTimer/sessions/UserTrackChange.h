#pragma once
// Renaming and deleting a user track reach three stores besides the track's row: the sessions
// that name it (the session list has no track id for a user track, only its name), the track's
// gate file and the MyBeacon descriptor the track was imported from (the start imports every
// descriptor whose name no track bears, so one left with an old name would come back as a second
// track). The row's change goes in with a record of the whole change (see CLocalTrackDb), the
// other stores follow, and the record goes last: whatever stops the program in between, the
// next start finishes the change before the MyBeacon import, so every session names a track that
// exists with its gates. A step that fails puts back what the earlier ones did.

#include "Platform/mfc/CString.h"

class CLocalTrackDb;
class CSessListDb;

class CUserTrackChange
{
public:
    // `sessions` may be null (no session list): a rename is then refused.
    CUserTrackChange(CLocalTrackDb& tracks, CSessListDb* sessions, const CString& dataFolder);

    // The track's new name, its descriptor's, and its sessions' (those without a track id under
    // its old name). False when nothing was changed; `oldName`, when given, gets the name the
    // track had.
    bool rename(int trackId, const CString& newName, CString* oldName = nullptr);
    // The track's row, its descriptor, then its gate files. False when nothing was changed. The
    // caller checks first that no session uses the track.
    bool remove(int trackId);
    // Finishes the renames, deletes and gate changes a stop cut short and undoes the creations it
    // cut short; the number of records dealt with. Run at start, before the MyBeacon import.
    int finishPending();

private:
    // The steps after the row's change, which a start repeats; false when one failed.
    bool carryRename(const CString& oldName, const CString& newName);
    bool carryRemove(int trackId, const CString& name);

    CLocalTrackDb& m_tracks;
    CSessListDb* m_pSessions;
    CString m_strDataFolder;
};
