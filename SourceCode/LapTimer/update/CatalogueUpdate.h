#pragma once
// One run of the official track catalogue update, on a worker: the service's changed tracks go
// into the catalogue with their files, the unedited local copies of those tracks go, every
// session recorded on one of them is analysed again (all of them under the change record,
// CReanalysisRecord, from before the catalogue changes), and the user hears the outcome. Until the
// track pictures have once been fetched, the run ends by handing over to the picture phase.

#include "CatalogueFetch.h"
#include "TrackMap.h"

#include <atomic>
#include <functional>
#include <vector>

class CFrameDisableCount;
class CLocalTrackDb;
class CSessListDb;
class CTrackMapDb;
class sessionReanalysis_V;

// What the run needs from the main frame.
class catalogueFrame_V
{
public:
    virtual ~catalogueFrame_V() = default;
    // On the worker: the session's track assigned anew, laps, splits and sectors recomputed.
    virtual void reCalculateSession(int sessId) = 0;
    // The same, true once the new analysis is in place: a session refused for a damaged file or
    // whose analysis could not be written stays recorded for the next start.
    virtual bool reanalyse(int sessId)
    {
        reCalculateSession(sessId);
        return true;
    }
    // The analysis whose refusals the run says once at its end; null: each is said as it comes.
    virtual sessionReanalysis_V* analyser() { return nullptr; }
    // Message 1125: the session list and every analysis view read again.
    virtual void postRefreshViews() = 0;
    // Marks the picture phase due and sets timer 3; false when the timer could not be set.
    virtual bool startTrackImagePhase() = 0;
};

struct CatalogueUpdateInputs_S
{
    CTrackMapDb* maps = nullptr;
    CLocalTrackDb* localTracks = nullptr;
    CSessListDb* sessions = nullptr;
    // The official tracks changed since the date; empty on any failure.
    std::function<std::vector<TrackMap_S>(int sinceDate)> changedTracks;
    trackFileFetcher_V* fetcher = nullptr;
    sharedProgress_V* progress = nullptr;
    // Held (the frame disabled) while the stores change.
    CFrameDisableCount* frameDisable = nullptr;
    // Set while the program closes: the fetches it cuts short leave the catalogue as it was
    // without a word.
    const std::atomic<bool>* closing = nullptr;
};

// The worker's body. `manual`: the update was once asked for from the menu, so "nothing new" is
// told too. Messages 829, 959, 2860, 2862-2864 and the timer error go through guiServices().
// True when the catalogue was brought up to what the service reported (nothing new included).
bool runCatalogueUpdate(const CatalogueUpdateInputs_S& in, catalogueFrame_V& frame, bool manual);

// The picture download's body: each address into <dataFolder>/maps/png/<name>, counted tried
// (`countDone`) whether it arrived or not; a failure is logged with its address.
void downloadTrackImages(const std::vector<CString>& urls, const std::vector<CString>& names,
                         const CString& dataFolder, trackFileFetcher_V& fetcher,
                         const std::function<void()>& countDone);
