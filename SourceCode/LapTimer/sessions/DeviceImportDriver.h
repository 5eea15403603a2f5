#pragma once
// The device import as one run on the import thread: phase 1 turns the chosen logs (a lap
// timer's files, or the receiver's whole memory) into session rows and point files; phase 2
// sets each new session up by race type and device type, gives a circuit session without a
// track the nearest official or user track, and analyses it. The frame's timer polls the
// progress fields while it runs.
//
// A session counts only once phase 2 has done with it: until then its row carries the
// import's mark (CImportedSessionWriter). The first write that fails stops the import: the
// failed session and every one not yet finished are removed, and the failure is reported.

#include "ImportContext.h"
#include "ImportedSessionWriter.h"
#include "SessionReanalysis.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <vector>

// The per-device set-ups of phase 2 (device tracks and gates, drag conditions, rally gates).
class sessionSetup_V
{
public:
    virtual ~sessionSetup_V() = default;
    // Device types 1, 2 and 4; true when the session still needs a track.
    virtual bool setupCircuitSession(int deviceType, int sessId, const CString& headerPath) = 0;
    // Device types 1, 2 and 4.
    virtual void setupDragSession(int deviceType, int sessId, const CString& headerPath) = 0;
    // Device type 2 only.
    virtual void saveRallyBeacons(int sessId, const CString& headerPath) = 0;
};

// What one import reads: the device type copied when it started, the race type, and for the
// lap timers the log files with a racer and a note each (parallel lists).
struct DeviceImportJob_S
{
    int deviceType = -1;
    int raceType = 0;
    std::vector<CString> files;
    std::vector<CString> drivers;
    std::vector<CString> descs;
};

class CDeviceImportDriver
{
public:
    // progressTotal and lastSessionId are the frame's fields of the same meaning; the phase
    // and the progress index are the context's.
    CDeviceImportDriver(ImportContext& context, std::atomic<int>& progressTotal, std::atomic<int>& lastSessionId,
                        sessionReanalysis_V& analyser);

    // Null: no device set-up (circuit sessions look for a track by position, drag and rally
    // sessions are analysed as they are).
    void setSetup(sessionSetup_V* setup) { m_pSetup = setup; }
    // Empties the current track's gates when a circuit session ends without any track.
    void setClearTrackBeacons(std::function<void()> clear) { m_clearTrackBeacons = std::move(clear); }
    // Told the number of logs dropped as already stored, once, before the run returns.
    void setDuplicateReporter(std::function<void(int)> report) { m_reportDuplicates = std::move(report); }
    // Told the write that stopped the import, instead of the duplicates, before the run returns.
    void setFailureReporter(std::function<void(const ImportFailure_S&)> report)
    {
        m_reportFailure = std::move(report);
    }

    // Both phases; the ids of the new, finished sessions in import order (empty when phase 1
    // failed).
    std::vector<CString> importDeviceLogs(const DeviceImportJob_S& job);

private:
    // Phase 2 for one session; false when it is not analysed.
    bool setUpSession(const DeviceImportJob_S& job, int sessId, const CString& headerPath);

    ImportContext& m_context;
    std::atomic<int>& m_progressTotal;
    std::atomic<int>& m_lastSessionId;
    sessionReanalysis_V& m_analyser;
    sessionSetup_V* m_pSetup = nullptr;
    std::function<void()> m_clearTrackBeacons;
    std::function<void(int)> m_reportDuplicates;
    std::function<void(const ImportFailure_S&)> m_reportFailure;
};
