#pragma once
// The frame's notices and its own timers: the frame's subscription to the application's
// notifications (a session selected, 308, 332), the lap main page's reaction to the page
// notices, the batch re-analysis that 332 queues (timer 5 follows it) and the track-image
// download after a catalogue update (timer 3).
//
// Threads: the notices are broadcast from any thread and taken on the GUI thread (through the GUI
// services); the page and the batch flag are atomic; the batch id list only under its mutex; the
// track-image counters are the download worker's to raise.

#include "FrameController.h"
#include "FrameHost.h"
#include "GuiServices.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CTrackMapDb;

// One page notification (305, 306, 307, 319, 329) reduced to plain values, so it can be handed
// to the frame core; the lap main page makes it from the notice it was handed.
struct PageNotice_S
{
    unsigned code = 0;
    bool hasPage = false;
    int page = 0;
    int heading = 0;
    bool fromUser = false;
    double lat = 0;
    double lon = 0;
};

// The lap main page as the notice handling drives it. Trace owners: -1 the session tree's
// small map, kPageCharts, kPageBeacon.
class lapMainPageUi_V
{
public:
    virtual ~lapMainPageUi_V() = default;
    virtual void selectPage(int index) = 0;
    // The record list keeps its grid's sort order and column layout before another page shows.
    virtual void saveRecordListLayout() = 0;
    // The page's own preparation when shown by 307 (charts, analysis, beacon page).
    virtual void preparePage(int index) = 0;
    virtual void setTraceRotation(int owner, int heading, bool repaint) = 0;
    virtual void setTraceCenter(int owner, double lat, double lon) = 0;
};

class CTimerNoticeController : public CFrameController, public sessionBatchStarter_V, public trackImagePhase_V
{
public:
    // The notices' session work goes to `sessions` and the attached device's state to `device`;
    // timer 3 offers the images of `maps`' tracks.
    CTimerNoticeController(frameHost_V& frame, frameSessionWork_V& sessions, deviceStateSink_V& device,
                           CTrackMapDb* maps);
    ~CTimerNoticeController() override;

    bool onTimer(int id) override;

    // The frame's subscription; its own broadcasts carry notifyId() and do not reach it.
    void subscribe();
    void unsubscribe();
    int notifyId() const { return m_nNotifyId; }

    // The lap main page's reaction to a page notice; GUI thread.
    void applyPageNotice(const PageNotice_S& notice, lapMainPageUi_V& page);
    // Right-hand page of the lap main page last shown by 305 or 307.
    int curPage() const { return m_nCurPage; }

    // A batch re-analysis waits for its start (332 with its batch flag, a recovered track).
    void setBatchCalcPending() { m_bBatchCalcPending = true; }
    bool isBatchCalcPending() const { return m_bBatchCalcPending; }
    // Starts a pending batch re-analysis and timer 5.
    void startSessionBatchCalc() override;
    // Starts a pending batch re-analysis and returns once it has ended, so what is read next
    // holds every session's current summary. GUI thread (the batch hands nothing back that the
    // GUI thread must answer while it runs).
    void finishSessionBatchCalc();
    // The batch's id list, read under its mutex.
    bool isSessionQueued(int sessId);
    bool isBatchListEmpty();

    // The start-up preparation found the track catalogue updated: timer 3 offers the images.
    void setDownloadTrackImages() { m_bDownloadTrackImages = true; }
    // The catalogue update found the pictures not yet fetched: timer 3 offers them again (GUI
    // thread). Ignored (logged) while a picture download runs.
    void startTrackImagePhase() override;
    // Filled before the download worker starts and read only by it; it counts each image done.
    const std::vector<CString>& trackImageUrls() const { return m_trackImageUrls; }
    const std::vector<CString>& trackImageNames() const { return m_trackImageNames; }
    void countTrackImageDone() { ++m_nTrackImageDone; }

private:
    friend class CFrameControllerProbe;

    frameHost_V& m_frame;
    frameSessionWork_V& m_sessions;
    deviceStateSink_V& m_device;
    CTrackMapDb* m_pTrackMapDb;

    static int onAppNotify(int senderId, unsigned code, void* data, void* user);
    void onNotify(int senderId, unsigned code, void* data);
    void deliver(std::function<void()> task);
    void onTrackImageTimer();
    void onBatchTimer();

    std::atomic<bool> m_bSubscribed{false};
    CGuiAlive m_alive;
    int m_nNotifyId = 0;
    std::atomic<int> m_nCurPage{0};

    // Batch re-analysis: the id list only under m_batchMutex.
    std::atomic<bool> m_bBatchCalcPending{false};
    std::atomic<int> m_nJobProgress{0}; // percent; -1 when the job did not start
    std::mutex m_batchMutex;
    std::vector<int> m_batchSessIds;

    // Track images.
    std::atomic<bool> m_bDownloadTrackImages{false};
    std::atomic<int> m_nTrackImageState{0};
    std::atomic<int> m_nTrackImageTotal{0};
    std::atomic<int> m_nTrackImageDone{0};
    std::vector<CString> m_trackImageUrls;
    std::vector<CString> m_trackImageNames;
};
