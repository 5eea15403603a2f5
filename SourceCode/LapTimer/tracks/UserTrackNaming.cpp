#include "UserTrackNaming.h"

#include "LocalTrackDb.h"

#include <string>

CUserTrackNaming::CUserTrackNaming(CLocalTrackDb& tracks, const CString& dataFolder,
                                   std::function<std::time_t()> clock)
    : m_tracks(tracks), m_strDataFolder(dataFolder), m_clock(std::move(clock))
{
}

UserTrackName_E CUserTrackNaming::accept(const CString& typed, bool creating, CString* name, int* newId)
{
    if (typed.IsEmpty())
        return UserTrackName_E::empty;
    const CString candidate = L"*" + typed;
    LocalTrack_S existing;
    if (m_tracks.queryTrackByName(candidate, &existing))
        return UserTrackName_E::exists;
    if (creating)
    {
        LocalTrack_S track;
        track.mapId = 0;
        track.trackType = TRACK_USER;
        track.status = 1;
        track.fName = candidate;
        track.updateDate = static_cast<int32_t>(m_clock());
        // The row and its (empty) gate file together: a track without the file could never be
        // given gates, and its name would be taken.
        m_nWriteError = 0;
        const int id =
            m_tracks.addTrackWithGates(&track, CLocalTrackDb::NewName_E::given, std::string(), &m_nWriteError);
        // Handing out the name of a track that was never written would leave sessions pointing
        // at nothing.
        if (id <= 0)
            return UserTrackName_E::notCreated;
        if (newId)
            *newId = id;
    }
    *name = candidate;
    return UserTrackName_E::accepted;
}
