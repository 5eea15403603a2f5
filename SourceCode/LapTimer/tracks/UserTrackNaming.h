#pragma once
// What the user-track name dialog does with the typed text: every user track's name is the
// text with "*" in front, unique among all local tracks (an exact match, so letter case
// counts). In creating mode the track itself is made: a LocalTracks row of type 3 with no
// position and an empty gate file <data>/maps/bcns/<id>.bcns.

#include "Platform/mfc/CString.h"

#include <ctime>
#include <functional>

class CLocalTrackDb;

enum class UserTrackName_E
{
    accepted,    // the name is handed out (and, creating, the track exists)
    empty,       // nothing typed: the dialog stays open without a word
    exists,      // another local track bears the name (message 782)
    notCreated,  // creating, and the store added no row: nothing handed out
};

class CUserTrackNaming
{
public:
    CUserTrackNaming(CLocalTrackDb& tracks, const CString& dataFolder,
                     std::function<std::time_t()> clock = [] { return std::time(nullptr); });

    // On `accepted` only, `name` becomes "*" + typed (not trimmed) and, creating, `newId` the
    // new track's id; otherwise both are left as they were.
    UserTrackName_E accept(const CString& typed, bool creating, CString* name, int* newId = nullptr);
    // After notCreated: the errno the new track's gate file met (0 when the store refused).
    int writeError() const { return m_nWriteError; }

private:
    CLocalTrackDb& m_tracks;
    CString m_strDataFolder;
    std::function<std::time_t()> m_clock;
    int m_nWriteError = 0;
};
