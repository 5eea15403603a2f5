/*
 * Turns application notices into session, device and page work, and drives two timers: one
 * refreshes the session grid while a batch analysis runs, the other walks the track-image download
 * through question, progress and end. A notice enters at onAppNotify on the broadcaster's thread,
 * is copied in onNotify and reaches its handler through deliver on the GUI thread. Notice 332 only
 * marks a batch as pending; startSessionBatchCalc must be called to start it. The image worker
 * reports back through an atomic counter that the next tick reads.
 */
#include "TimerNoticeController.h"

#include "DebugLog.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "FrameUi.h"
#include "LangString.h"
#include "LocalTrack.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "TrackMapDb.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <algorithm>

namespace
{
const int kBatchPeriodMs = 500;
const int kTrackImagePeriodMs = 750;
} // namespace

CTimerNoticeController::CTimerNoticeController(frameHost_V& frame, frameSessionWork_V& sessions,
                                               deviceStateSink_V& device, CTrackMapDb* maps)
    : m_frame(frame), m_sessions(sessions), m_device(device), m_pTrackMapDb(maps)
{}

CTimerNoticeController::~CTimerNoticeController()
{
    unsubscribe();
}

void CTimerNoticeController::subscribe()
{
    // The exchange turns a second call into a no-op, so one subscription is held at a time and
    // m_nNotifyId stays the id that unsubscribe needs.
    if (!m_bSubscribed.exchange(true))
        m_nNotifyId = getAppNotifyRegistry().subscribe(&CTimerNoticeController::onAppNotify, this);
}

void CTimerNoticeController::unsubscribe()
{
    if (m_bSubscribed.exchange(false))
        getAppNotifyRegistry().unsubscribe(m_nNotifyId);
}

bool CTimerNoticeController::onTimer(int id)
{
    switch (id)
    {
    case kTimerTrackImages:
        onTrackImageTimer();
        return true;
    case kTimerBatch:
        onBatchTimer();
        return true;
    default:
        return false;
    }
}

int CTimerNoticeController::onAppNotify(int senderId, unsigned code, void* data, void* user)
{
    static_cast<CTimerNoticeController*>(user)->onNotify(senderId, code, data);
    return 0;
}

void CTimerNoticeController::onNotify(int senderId, unsigned code, void* data)
{
    if (senderId == m_nNotifyId)
        return;
    // The frame takes its notices on the GUI thread: at once when broadcast there, else queued in
    // order. The broadcaster's record may be gone once it returns, so what is read is copied here.
    switch (code)
    {
    case NOTIFY_SESSION_SELECTED: {
        const auto* selection = static_cast<const SessionSelection_S*>(data);
        // The record lives in the session list store, which the GUI thread owns: only its
        // address travels.
        SessList_S* session = selection ? selection->session : nullptr;
        if (session)
            deliver([this, session] {
                m_sessions.repairHeadings(session->id);
                LocalTrack_S track{};
                m_sessions.assignTrackToSession(session, &track, true);
            });
        return;
    }
    case NOTIFY_DEVICE_STATE:
        if (data)
            deliver([this, state = *static_cast<const DeviceStateInfo_S*>(data)] {
                m_device.applyDeviceState(state);
            });
        return;
    case NOTIFY_BEACONS_MOVED: {
        // The frame's 332: re-analyse a session, and perhaps queue a batch.
        const auto* request = static_cast<const ReanalyseRequest_S*>(data);
        if (!request)
            return;
        deliver([this, request = *request] {
            m_sessions.reCalculateAndRefresh(request.sessId);
            // A later request does not cancel a waiting batch: batch true followed by batch false
            // leaves the flag true, where a plain assignment would drop the first request.
            if (!m_bBatchCalcPending)
                m_bBatchCalcPending = request.batch;
        });
        return;
    }
    default:
        return;
    }
}

void CTimerNoticeController::deliver(std::function<void()> task)
{
    // Dropped when the frame has unsubscribed (or gone) by the time it runs.
    m_alive.callOnGui([this, task = std::move(task)] {
        if (m_bSubscribed)
            task();
    });
}

void CTimerNoticeController::applyPageNotice(const PageNotice_S& notice, lapMainPageUi_V& page)
{
    // Without hasPage, or with a page outside 0 to kPageCount - 1, the page-choosing notices do
    // nothing; the rotation and pointer notices below do not need a valid page.
    const bool validPage = notice.hasPage && notice.page >= 0 && notice.page < kPageCount;
    switch (notice.code)
    {
    case NOTIFY_TREE_NODE_SELECTED:
        if (!validPage)
            return;
        m_nCurPage = notice.page;
        page.selectPage(notice.page);
        return;
    case NOTIFY_GOTO_MAP:
        // m_nCurPage stays as it was here, so rotation and pointer notices go on following the
        // page set by the other two page notices.
        if (validPage)
            page.selectPage(notice.page);
        return;
    case NOTIFY_SHOW_PAGE:
        if (!validPage)
            return;
        m_nCurPage = notice.page;
        page.selectPage(notice.page);
        if (notice.page >= kPageCharts)
        {
            page.saveRecordListLayout();
            page.preparePage(notice.page);
        }
        return;
    case NOTIFY_TRACK_ROTATION_CHANGED: {
        // Read once, so both repaint tests below compare the same page. Each trace gets the
        // heading, but one on a page not current is not asked to repaint.
        const int cur = m_nCurPage;
        page.setTraceRotation(-1, notice.heading, notice.fromUser);
        page.setTraceRotation(kPageBeacon, notice.heading, cur == kPageBeacon);
        page.setTraceRotation(kPageCharts, notice.heading, cur == kPageCharts);
        return;
    }
    case NOTIFY_MAP_POINTER_MOVED:
        if (m_nCurPage == kPageBeacon || m_nCurPage == kPageCharts)
            page.setTraceCenter(m_nCurPage, notice.lat, notice.lon);
        return;
    default:
        return;
    }
}

void CTimerNoticeController::startSessionBatchCalc()
{
    if (!m_bBatchCalcPending)
        return;
    // Cleared before the start, so a second call does nothing until a new request sets the flag.
    m_bBatchCalcPending = false;
    m_sessions.startBatchController();
    if (!m_frame.ui()->setTimer(kTimerBatch, kBatchPeriodMs))
        m_frame.ui()->messageBox(L"Error: SetTimer TIMER_SESS_BAT_CALC failed...", L"Lapmira",
                                 kMbOk | kMbIconError);
}

void CTimerNoticeController::finishSessionBatchCalc()
{
    startSessionBatchCalc();
    // Waits even when nothing was pending, which covers a batch that an earlier call started and
    // that still runs.
    if (batchController_V* batch = m_frame.services().batch)
        batch->waitForBatch();
}

bool CTimerNoticeController::isSessionQueued(int sessId)
{
    std::lock_guard<std::mutex> hold(m_batchMutex);
    return std::find(m_batchSessIds.begin(), m_batchSessIds.end(), sessId) != m_batchSessIds.end();
}

bool CTimerNoticeController::isBatchListEmpty()
{
    std::lock_guard<std::mutex> hold(m_batchMutex);
    return m_batchSessIds.empty();
}

void CTimerNoticeController::startTrackImagePhase()
{
    // State 1 alone does not block: with 12 of 40 pictures done the call is ignored, with 40 of 40
    // it begins a new round although no tick has yet moved the state to 2.
    if (m_nTrackImageState == 1 && m_nTrackImageDone < m_nTrackImageTotal)
    {
        writeDebugLog(L"[CTimerNoticeController::startTrackImagePhase] a picture download runs: ignored\n");
        return;
    }
    m_bDownloadTrackImages = true;
    m_nTrackImageState = 0;
    if (!m_frame.ui()->setTimer(kTimerTrackImages, kTrackImagePeriodMs))
        m_frame.ui()->messageBox(L"[thread_partial_update_tracks] Error: SetTimer failed...", L"Lapmira",
                                 kMbOk | kMbIconError);
}

// State 0 asks and starts the worker, state 1 shows progress, state 2 stops the timer with a
// closing message. A state set inside the switch takes effect on the next tick.
void CTimerNoticeController::onTrackImageTimer()
{
    frameUi_V* ui = m_frame.ui();
    webService_V* web = m_frame.services().webService;
    if (web && !web->trackImagesEnabled())
        m_bDownloadTrackImages = false;
    if (!m_bDownloadTrackImages)
        m_nTrackImageState = 2;

    switch (m_nTrackImageState)
    {
    case 0: {
        // Stopped before the modal question, whose message loop would otherwise let further ticks
        // open the same question again. After Cancel the timer stays off, so the offer returns
        // only when the timer is set again.
        ui->killTimer(kTimerTrackImages);
        CString question;
        loadLangString(957, question);
        if (ui->messageBox(question, L"Lapmira", kMbOkCancel | kMbIconInformation) != kIdOk)
            return;
        if (CTrackMapDb* maps = m_pTrackMapDb)
        {
            m_trackImageUrls.clear();
            m_trackImageNames.clear();
            maps->queryTrackImageUrls(&m_trackImageUrls, &m_trackImageNames);
            m_nTrackImageTotal = static_cast<int>(m_trackImageUrls.size());
        }
        // The lists, total and count are set before the worker starts, since it reads the lists
        // and raises the count; a reset after the start could wipe out pictures already counted. A
        // total of 0 ends at the next tick, as 0 equals 0.
        m_nTrackImageDone = 0;
        CString format;
        loadLangString(958, format);
        CString status;
        status.Format(plat::runtimeFormat(format.GetString()), m_nTrackImageTotal.load());
        CSportProjMgr::getInstance()->setStatusText(status);
        setMainProgressPos(0);
        CSportProjMgr::getInstance()->showProgressBar();
        if (const auto& body = m_frame.workers().downloadMapImages)
            m_frame.startWorkerJob(body);
        m_nTrackImageState = 1;
        if (!ui->setTimer(kTimerTrackImages, kTrackImagePeriodMs))
            ui->messageBox(L"Error: SetTimer TIMER_DOWNLOAD_MAP_IMG failed...", L"Lapmira",
                           kMbOk | kMbIconError);
        return;
    }
    case 1: {
        // Each counter is read once, so the bar and the end test use the same pair while the
        // worker goes on counting.
        const int total = m_nTrackImageTotal;
        const int done = m_nTrackImageDone;
        setMainProgressPos(ratioPercent(done, total));
        if (done == total)
        {
            CSportProjMgr::getInstance()->hideProgressBar();
            m_nTrackImageState = 2;
            CRegistrySetting::g_SetTrackMapDownloaded(true);
        }
        return;
    }
    case 2: {
        ui->killTimer(kTimerTrackImages);
        CString text;
        loadLangString(829, text);
        ui->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    default:
        return;
    }
}

void CTimerNoticeController::onBatchTimer()
{
    batchController_V* batch = m_frame.services().batch;
    // The refresh below is posted on this last tick too, so the grid shows what the batch finished
    // since the tick before.
    if (!batch || !batch->isBatchRunning())
        m_frame.ui()->killTimer(kTimerBatch);
    m_frame.ui()->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
}
