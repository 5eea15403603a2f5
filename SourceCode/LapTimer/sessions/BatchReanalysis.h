#pragma once
// Analysing every other session of the current session's track again, in the background: a
// controller thread lists the sessions, loads the track's gates once and hands the ids to
// worker threads through a locked list; each worker runs the single-session re-analysis in
// batch mode. The main window stays disabled meanwhile and the shared progress bar counts the
// sessions. The sessions are under the change record (CReanalysisRecord) until each is analysed.

#include "FrameDisableCount.h"
#include "ReanalysisRecord.h"
#include "SessList.h"
#include "SessionReanalysis.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CTrackAssignment;

class CBatchReanalysis
{
public:
    static constexpr int kMaxWorkers = 64;

    CBatchReanalysis(sessionReanalysis_V& analyser, CBatchBeaconSet& batchBeacons, CTrackAssignment& assignment,
                     CFrameDisableCount& disable);
    // Waits for a running batch.
    ~CBatchReanalysis();
    CBatchReanalysis(const CBatchReanalysis&) = delete;
    CBatchReanalysis& operator=(const CBatchReanalysis&) = delete;

    // Worker threads per batch; 0 = the hardware threads (at most 64).
    void setWorkerCount(int workers) { m_nWorkerSetting = workers; }
    int workerCount() const;

    // Starts the controller thread for the track of `current` (the store's current session, read
    // on the GUI thread; null when there is none). False when a batch still runs.
    bool start(const SessList_S* current);
    // The controller's work on the calling thread.
    void thread_re_calculate_sessions(const SessList_S* current);
    // Waits for the controller started last.
    void wait();

    // True while a batch holds its gates (the frame's refresh timer runs until then).
    bool isRunning() const { return m_bRunning; }
    // Whether the session still waits in the list; false for ids of 0 or below.
    bool isSessionQueued(int sessId);
    // -1 when no batch could start, 0 at its start, then the share done, 100 at its end.
    int getJobProgress() const { return m_nJobProgress; }
    CString getProgressText() const;

private:
    void thread_re_calculate_worker();
    // Writes the share done and its text into the fields and the shared progress bar.
    void publishProgress(int total);

    sessionReanalysis_V& m_analyser;
    CBatchBeaconSet& m_batchBeacons;
    CTrackAssignment& m_assignment;
    CFrameDisableCount& m_disable;
    int m_nWorkerSetting = 0;

    std::mutex m_batchMutex; // the id list and its count
    std::condition_variable m_taken;
    std::deque<int> m_batchSessIds;
    int m_nBatchSessCount = 0;
    // The sessions of this batch whose analysis could not be written, and the first one's errno.
    int m_nFailed = 0;
    int m_nFailCause = 0;

    // The batch's sessions until each is analysed again (set while the workers run).
    std::unique_ptr<CReanalysisRecord> m_pRecord;
    std::thread m_controller;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bControllerBusy{false};
    std::atomic<int> m_nJobProgress{0};
    mutable std::mutex m_textLock;
    CString m_strBaseText;
    CString m_strBatchProgress;
};
