#pragma once
// Whether the files a session is shown from can be read: its point store (sess_<id>.db), its
// analysis store (sana_<id>.db) and, for a circuit session, its track's gate file. A store is
// damaged when SQLite says it is not a database or is corrupt, or its quick check fails; a listed
// session's point store is also damaged when it is missing or empty (it holds the session: made
// anew it would hold nothing). A missing or empty analysis store is not damaged: it holds only
// what an analysis of the points writes, and the next analysis makes it. A gate file is damaged
// when it holds text that is not whole gate lines, or whose last line has no line end (the file
// was cut); a missing or empty one is a track without gates yet. A store SQLite cannot look at
// for another reason (busy, rights) counts as readable: only what the file itself says counts.
//
// Only read: a damaged file is never opened for writing, so nothing is ever written over it.
// A file is read whole once per change of its size and change time. Any thread.

#include "DamagedStore.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CLocalTrackDb;

class CSessionFileDamage
{
public:
    enum class Kind_E
    {
        kPoints,
        kAnalysis,
        kGates,
    };
    struct Damaged_S
    {
        Kind_E kind = Kind_E::kPoints;
        CString path;
        // SQLite's words, for the debug log only (the user reads "damaged" in the display
        // language); empty for a gate file and a missing or empty store.
        CString reason;
        bool missing = false; // the point store is missing or empty
    };

    // `dataFolder` is the program's data folder (the gate files' home) and `tracks` the track
    // store that finds a session's track; either empty: no gate file is looked at.
    CSessionFileDamage(const CString& dataFolder, CLocalTrackDb* tracks)
        : m_strDataFolder(dataFolder), m_pTracks(tracks)
    {}

    // The session's damaged files in `workspace`, points first.
    std::vector<Damaged_S> check(const SessList_S& session, const CString& workspace);
    // As check, from what earlier looks found alone: false, reading nothing, when a file of the
    // session was never read or changed since (a look that can take long: check it off the GUI
    // thread).
    bool checkSeen(const SessList_S& session, const CString& workspace, std::vector<Damaged_S>* damaged);
    // Only the stores of the listed session `sessId`: its point store, and its analysis store
    // when `analysis` (a reader of points and laps that never looks at the gates).
    std::vector<Damaged_S> checkStores(int sessId, const CString& workspace, bool analysis);

    // One SQLite file read without writing: false with SQLite's words (for the debug log) when it
    // is damaged. Another program's lock, waited for, or a file the system will not let the
    // program read, say nothing of its content: such a file counts as readable.
    static bool storeReadable(const CString& path, CString* reason);
    // Called with a file's path on the thread about to read it whole (tests hold a look there).
    void setBeforeRead(std::function<void(const CString& path)> hook);
    // One gate file: false when it holds text but is not whole gate lines.
    static bool gateFileReadable(const CString& path);

    // The gate file of the session's track, as the track assignment finds it; empty for a
    // session without a circuit track.
    CString gateFileOf(const SessList_S& session) const;

    // check() on a thread of the checker's own, `done` called there with what it found. A look
    // asked for while one runs starts once that one has ended. The checker's end waits for its
    // look: a window that asked and went, or a checker that ends first, never has the look read
    // through what is gone.
    void checkInBackground(const SessList_S& session, const CString& workspace,
                           std::function<void(std::vector<Damaged_S>)> done);
    ~CSessionFileDamage();
    CSessionFileDamage(const CSessionFileDamage&) = delete;
    CSessionFileDamage& operator=(const CSessionFileDamage&) = delete;

private:
    // What reading the store found (storeReadable's look), *reason set when it is damaged.
    static StoreLook_S storeLook(const CString& path, CString* reason);

    enum class Look_E
    {
        kStore,
        kListedStore, // missing or empty is damaged too
        kGates,
    };
    // Whether the file can be read; with `seenOnly`, *unseen instead of a read when the file was
    // never read or changed since.
    bool cachedReadable(const CString& path, Look_E look, CString* reason, bool* missing, bool seenOnly,
                        bool* unseen);
    // nullopt when seenOnly and a file is unseen.
    std::optional<std::vector<Damaged_S>> checkFiles(const std::vector<std::pair<Kind_E, CString>>& files,
                                                     bool seenOnly);
    std::vector<std::pair<Kind_E, CString>> filesOf(const SessList_S& session, const CString& workspace) const;

    CString m_strDataFolder;
    CLocalTrackDb* m_pTracks;
    struct Seen_S
    {
        long long size = -1;
        long long changed = 0;
        bool readable = true;
        CString reason;
    };
    std::mutex m_lock; // guards m_seen and m_beforeRead
    std::map<std::wstring, Seen_S> m_seen;
    std::function<void(const CString& path)> m_beforeRead;
    std::thread m_look; // checkInBackground's; GUI thread only
};

// The message that says it, in the display language: what is damaged, and what the user can do.
CString sessionFileDamageText(const CSessionFileDamage::Damaged_S& damaged);

// What a command over several sessions says once of those it left for damaged files (session id,
// file): one session's files each in its own words; several sessions counted, every file named
// once. Empty when there are none.
CString damagedSessionsText(const std::vector<std::pair<int, CSessionFileDamage::Damaged_S>>& refused);

// The damaged stores of these listed sessions in the workspace, said one file a paragraph, as a
// reader that must write nothing of them (an export) tells it; empty when every one can be read.
CString damagedStoresText(const std::vector<int>& sessionIds, bool analysis);
