#pragma once
// What the user track manager does for the current session: the list of tracks it may use,
// assigning one of them, copying one into a new user track, making an empty one, and renaming
// or deleting a user track. A user track's name travels: renaming it carries the sessions that
// use it and its imported beacon set along; a track that sessions use cannot be deleted.
//
// Messages, questions and debug lines go through guiServices(); the name dialog and the
// re-analysis are the caller's.

#include "TrackList.h"

#include "Platform/mfc/CString.h"

#include <ctime>
#include <functional>
#include <vector>

class CLocalTrackDb;
class CSessListDb;
class CTrackMapDb;
struct LocalTrack_S;

// A change of a user track that could not be made, said in the display language with the cause
// its failed write met: the errno a file of the change met (`fileError`, its gate file), the
// track store's, the session list's, or what stops the data folder from being written (a full
// disk); without a known cause the plain message.
enum class UserTrackChange_E
{
    created,
    renamed,
    deleted,
};
CString userTrackFailureText(UserTrackChange_E change, const CString& name, CLocalTrackDb& tracks,
                             CSessListDb* sessions, const CString& dataFolder, int fileError = 0);

struct UserTrackManagerHooks_S
{
    // The user-track name dialog: `name` holds the initial text and, on true, the accepted name
    // (with its "*"). Creating, the dialog has also made the track. Empty counts as Cancel.
    std::function<bool(CString* name, bool creating)> askName;
    // Re-analyses the session and refreshes what shows it.
    std::function<void(int sessId)> reAnalyse;
};

class CUserTrackManager
{
public:
    // `sessions` may be null (no session list store): Apply and Rename then do nothing.
    CUserTrackManager(
        CSessListDb* sessions, CTrackMapDb& catalogue, CLocalTrackDb& tracks, const CString& dataFolder,
        uint16_t language, UserTrackManagerHooks_S hooks,
        std::function<std::time_t()> clock = [] { return std::time(nullptr); });

    // Rebuilds the list from the stores around the current session; a session that is not a
    // circuit session (or none) lists nothing.
    void reload();
    const std::vector<TrackListEntry_S>& entries() const { return m_entries; }
    int selected() const { return m_nSelected; }
    void select(int index) { m_nSelected = index; }
    // Rename and Delete are offered for a chosen user track only.
    bool canEditSelected() const;

    // Each action on the chosen entry first says "Please select one TrackMap." (823) without one.
    // Apply: true when the dialog closes (always, but for a missing choice or a session row that
    // could not take the track, said to the user, the session keeping its track).
    bool apply();
    // True when a track was added (the list is then rebuilt and the choice dropped).
    bool copy();
    bool createNew();
    bool rename();
    bool remove();

private:
    bool checkSelection() const;
    bool copySource(const TrackListEntry_S& entry, LocalTrack_S* row, CString* sourceFile) const;

    CSessListDb* m_pSessions;
    CTrackMapDb& m_catalogue;
    CLocalTrackDb& m_tracks;
    CString m_strDataFolder;
    uint16_t m_nLanguage;
    UserTrackManagerHooks_S m_hooks;
    std::function<std::time_t()> m_clock;
    std::vector<TrackListEntry_S> m_entries;
    int m_nSelected = -1;
};
