#pragma once
// The synchronisation worker: every session of the logged-in user downloaded, a page of 50 at a
// time, into <folder>/sessions (its own session list). The window that runs it reads the
// counters from a timer; they are atomics, so it may read them while the worker writes.
//
// The worker ends when every session counted was handled, at the first page that handles none
// (a failed request or download, an empty page), after total / 50 + 2 pages whatever the pages
// held, or when asked to stop (before its next session). Its owner joins it: stop() or the
// destructor, so it never outlives what it uses. One run at a time.

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <thread>

class CWebApiClient;

class CSessionSyncJob
{
public:
    static constexpr int kPageSize = 50;

    // dataFolder: the program's data folder (the tracks downloaded sessions bring go there).
    CSessionSyncJob(CWebApiClient& client, const CString& dataFolder);
    ~CSessionSyncJob();
    CSessionSyncJob(const CSessionSyncJob&) = delete;
    CSessionSyncJob& operator=(const CSessionSyncJob&) = delete;

    // Makes the folder and its sessions folder (one level each) and starts the worker; false
    // (nothing started) for an empty folder or while a run is going.
    bool start(const CString& folder);
    // Asks the worker to stop and waits for it.
    void stop();

    bool started() const { return m_thread.joinable(); }
    bool finished() const { return m_bFinished.load(); }
    bool stopRequested() const { return m_bStop.load(); }
    // Once finished: the count could not be read, or not every session counted arrived.
    bool failed() const { return m_bFailed.load(); }
    int total() const { return m_nTotal.load(); }
    int done() const { return m_nDone.load(); }
    const CString& folder() const { return m_strFolder; }
    // The progress bar's position: 1 until sessions are done, then their share up to 100; 0 for a
    // count of 0.
    int progressPosition() const;

    // Tests: called on the worker after each page with its offset.
    std::function<void(int offset)> onPageDone;

private:
    void thread_sync_user_sessions();

    CWebApiClient& m_client;
    CString m_strDataFolder;
    CString m_strFolder;
    std::thread m_thread;
    std::atomic<int> m_nTotal{-1};
    std::atomic<int> m_nDone{0};
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFailed{false};
};
