#pragma once
// What the track selector decides for one session: three lists (online catalogue tracks near
// the session, offline ones, and every user track, nearby ones first), one choice among them,
// the gates the preview shows for it, and the session row that Apply or Create new writes.
// The caller re-analyses when the row changed.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CLocalTrackDb;
class CSessListDb;
class CTrackMapDb;
struct SessList_S;

enum TrackSelectorList_E
{
    kTrackListOnline,
    kTrackListOffline,
    kTrackListUser,
    kTrackListCount,
};

struct TrackChoice_S
{
    CString text;  // display name, or a user track's fName
    int mapId = 0; // catalogue rows only
};

class CTrackSelection
{
public:
    // `session` (may be null: empty lists) belongs to the caller and is written on Apply.
    CTrackSelection(CSessListDb* sessions, CTrackMapDb& catalogue, CLocalTrackDb& tracks,
                    const CString& dataFolder, uint16_t language, SessList_S* session);

    // Fills the three lists; a session whose point store keeps no boundary gets one from its
    // points first (stored).
    void load();
    // The items of a list, without its prompt; a list index counts the prompt as 0.
    const std::vector<TrackChoice_S>& items(TrackSelectorList_E list) const { return m_lists[list]; }
    int selection(TrackSelectorList_E list) const { return m_nSelection[list]; }
    // Choosing an item (index above 0) puts the other two lists back on their prompt.
    void choose(TrackSelectorList_E list, int index);
    bool hasChoice() const;

    // The gate lines of the choice for the preview, and the catalogue track whose picture goes
    // under it (0 for none).
    std::vector<CString> previewLines(int* mapId) const;

    // False when nothing is chosen (the dialog stays open), or when the row could not be written
    // (writeErrno() then says why, and the session is as it was). Otherwise the session takes the
    // choice: an official track only when it is not the session's track already, a user track
    // always, both with the comparison sessions dropped. `changed` tells whether the row was
    // written. A changed row is noted for its re-analysis first, which the caller runs.
    bool apply(bool* changed);
    // The track Create new made becomes the session's; the comparison sessions stay. False as
    // for apply.
    bool assignCreated(const CString& name);
    // Why the last row write failed (an errno); 0 when it went through.
    int writeErrno() const { return m_nWriteErrno; }

    // A track's gate lines: by catalogue mapId (its local copy's .bcns, written from the
    // catalogue's gate file when missing), else by a user track's name, which must begin with
    // "*". `mapId` becomes a named user track's catalogue link.
    std::vector<CString> loadTrackBeaconLines(int* mapId, const CString& name) const;

private:
    int chosenMapId() const;
    // The session's row written under its re-analysis record; `before` is put back on failure.
    bool writeRow(const SessList_S& before);

    CSessListDb* m_pSessions;
    CTrackMapDb& m_catalogue;
    CLocalTrackDb& m_tracks;
    CString m_strDataFolder;
    uint16_t m_nLanguage;
    SessList_S* m_pSession;
    std::vector<TrackChoice_S> m_lists[kTrackListCount];
    int m_nSelection[kTrackListCount] = {0, 0, 0};
    int m_nWriteErrno = 0;
};
