// The frame's shared jobs: the workers its controllers start (the login-status loop, the screen
// captures, timer 2's and 3's downloads, the device model report), the sleep they wake from
// when the frame closes, and the stop that joins them all.

#include "MainFrameCore.h"

#include "BatchReanalysis.h"
#include "CatalogueUpdate.h"
#include "GuiServices.h"
#include "UpdateAdapters.h"

#include <chrono>

bool CMainFrameCore::sleepUnlessClosing(int ms)
{
    std::unique_lock<std::mutex> lock(m_closeMutex);
    return !m_closeCv.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return m_bStopping || g_bAppClosing; });
}

void CMainFrameCore::startJob(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (m_bStopping)
        return;
    m_jobThreads.push_back(guardedThread("CMainFrameCore::startJob", std::move(body)));
}

void CMainFrameCore::startWorkerJob(const FrameWorkerBody& body)
{
    startJob([this, body] { body(*this); });
}

void CMainFrameCore::stopWorkers()
{
    g_bAppClosing = true;
    {
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_bStopping = true;
    }
    m_closeCv.notify_all();
    std::vector<std::thread> jobs;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_bStopping = true;
        jobs.swap(m_jobThreads);
    }
    for (std::thread& t : jobs)
    {
        if (t.joinable())
            t.join();
    }
    // The import and a batch use the frame's state and reach its window: the window is
    // closing, so they no longer enable it.
    m_frameDisable.setWindow(nullptr);
    for (CFrameController* controller : m_controllers)
        controller->stopWorkers();
    if (m_pBatch)
        m_pBatch->wait();
}

// The update controller's worker bodies as FrameWorkers_S holds them.
void CUpdateController::downloadMapImages(frameWorkerParts_V& frame)
{
    CTimerNoticeController& notices = frame.timerNotices();
    CWebFileFetcher fetcher(&g_bAppClosing);
    downloadTrackImages(notices.trackImageUrls(), notices.trackImageNames(), frame.dataFolder(), fetcher,
                        [&notices] { notices.countTrackImageDone(); });
}

void CUpdateController::downloadWiFiModelUpdates(frameWorkerParts_V& frame)
{
    frame.updates().runWiFiModelDownloads();
}
