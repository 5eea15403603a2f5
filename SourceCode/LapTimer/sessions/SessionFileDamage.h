#pragma once
// Whether the files a session is shown from can be read: its point store (sess_<id>.db), its
// analysis store (sana_<id>.db) and, for a circuit session, its track's gate file. A store is
// damaged when SQLite says it is not a database or is corrupt, or its quick check fails; a gate
// file is damaged when it holds text but no readable gate. A missing file is not damaged (it is
// made when first needed), nor is an empty gate file (a new track has one), nor a store SQLite
// cannot look at for another reason (busy, rights): only what the file itself says counts.
//
// Only read: a damaged file is never opened for writing, so nothing is ever written over it.

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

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
        CString reason; // SQLite's words; empty for a gate file
    };

    // `dataFolder` is the program's data folder (the gate files' home); empty: no gate file is
    // looked at.
    explicit CSessionFileDamage(const CString& dataFolder) : m_strDataFolder(dataFolder) {}

    // The session's damaged files, points first. A file is read whole once while its size and
    // change time stay the same.
    std::vector<Damaged_S> check(const SessList_S& session);

    // One SQLite file read without writing: false with SQLite's reason when it is damaged.
    static bool storeReadable(const CString& path, CString* reason);
    // One gate file: false when it holds text but no readable gate.
    static bool gateFileReadable(const CString& path);

    // The gate file of the session's track, as the track assignment finds it; empty for a
    // session without a circuit track.
    CString gateFileOf(const SessList_S& session) const;

private:
    bool cachedReadable(const CString& path, bool store, CString* reason);

    CString m_strDataFolder;
    struct Seen_S
    {
        long long size = -1;
        long long changed = 0;
        bool readable = true;
        CString reason;
    };
    std::map<std::wstring, Seen_S> m_seen;
};

// The message that says it, in the display language: what is damaged, and what the user can do.
CString sessionFileDamageText(const CSessionFileDamage::Damaged_S& damaged);
