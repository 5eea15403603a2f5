#pragma once
// The work behind the web user-track dialog: the logged-in user's tracks as the web client
// listed them, downloaded one by one (each track's binary gate file) into a private work folder,
// added to the local track store as user tracks unless a local track has exactly the same gates,
// and optionally written to the attached lap timer as device beacon files. GUI thread; messages
// through the GUI services.

#include "Beacon.h"
#include "LazyWorkFolder.h"
#include "TrackMap.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

// Fetches an address into a file; true when the whole file is there.
using TrackFileDownload_F = std::function<bool(const CString& url, const CString& path)>;
// The web layer's download (certificate checks on, written under a temporary name).
TrackFileDownload_F webTrackFileDownload();

// Writes gates to the attached device; the written file's name, "" when nothing was written.
using TrackDeviceExport_F = std::function<CString(const std::vector<Beacon_S>& gates)>;

// Adds a track the service gave as a local track (status 1, its box from the boundary text, now
// as its date) with the gate file `bcnsPath` copied to the store's <data>/maps/bcns/<new id>.bcns;
// the new id, 0 when nothing was added (the row goes again when the copy fails).
int addWebTrackLocally(const TrackMap_S& web, const CString& bcnsPath);

enum WebTrackResult_E
{
    kWebTracksAdded = 0,      // at least one track added
    kWebTracksFailed = 1,     // a download failed (or nothing added and duplicates not told)
    kWebTracksAllPresent = 2, // every downloaded track was already there (and told)
    kWebTracksNothingTicked = 3,
};

class CWebUserTracks
{
public:
    // dataFolder: the program's data folder (the new tracks' gate files go to its maps/bcns).
    CWebUserTracks(std::vector<TrackMap_S> tracks, const CString& dataFolder,
                   TrackFileDownload_F download = webTrackFileDownload());
    ~CWebUserTracks();
    CWebUserTracks(const CWebUserTracks&) = delete;
    CWebUserTracks& operator=(const CWebUserTracks&) = delete;

    const std::vector<TrackMap_S>& tracks() const { return m_tracks; }

    // Downloads the ticked tracks (ticks by row; missing ones count as unticked) in row order and
    // adds the new ones. A failed download ends the loop (tracks added before stay). With
    // showDuplicates, a track whose gates a local track already has is named in a box.
    int downloadChecked(const std::vector<bool>& ticked, bool showDuplicates);
    // "Download": the loop with duplicates told, then "Download ... [success]" or "[fail]".
    void runDownload(const std::vector<bool>& ticked);
    // "To device": each ticked track downloaded once, added like the download does (silently),
    // and written to the device; one box lists the written files. A failed download or export
    // stops there and says "Download ... [fail]". False on such a failure.
    bool runToDevice(const std::vector<bool>& ticked, const TrackDeviceExport_F& exportGates);

    // Only a track's gates: its gate file fetched into the work folder, read and removed again;
    // false when it could not be fetched.
    bool fetchGates(const TrackMap_S& track, std::vector<Beacon_S>& gates);

    // The text of the duplicate box.
    static CString duplicateText(int mapId, const CString& existingName);

private:
    enum Step_E
    {
        kStepFailed,
        kStepAdded,
        kStepDuplicate,
    };
    // Downloads one track to its work file and adds it; the gates read from the file when asked.
    Step_E fetchAndAdd(const TrackMap_S& track, bool showDuplicates, std::vector<Beacon_S>* gates);
    int addTrack(const TrackMap_S& track, const CString& bcnsPath) const;

    std::vector<TrackMap_S> m_tracks;
    CString m_strDataFolder;
    TrackFileDownload_F m_download;
    CLazyWorkFolder m_workFolder;
};
