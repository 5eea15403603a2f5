#include "UserTrackNaming.h"

#include "LocalTrackDb.h"
#include "TrackBeaconFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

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
        const int id = m_tracks.addTrack(&track);
        // Handing out the name of a track that was never written would leave sessions pointing
        // at nothing.
        if (id <= 0)
            return UserTrackName_E::notCreated;
        const CTrackBeaconFiles files(m_strDataFolder);
        std::error_code ec;
        fs::create_directories(fs::path(std::wstring(files.bcnsFolder().GetString())), ec);
        std::ofstream(fs::path(std::wstring(files.bcnsPathOf(id).GetString())), std::ios::binary);
        if (newId)
            *newId = id;
    }
    *name = candidate;
    return UserTrackName_E::accepted;
}
