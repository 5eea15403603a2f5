// The ticks of the main frame's five timers: device import progress, the start-up web work,
// the track-image download, the legacy conversion and the batch re-analysis. Each runs on the
// GUI thread and reads the fields the workers write.

#include "MainFrameCore.h"

#include "DebugLog.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "TrackMapDb.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <cstdio>

// Cleared by the first tick of timer 2.
std::atomic<bool> g_bNewsCheckPending{true};

namespace
{
// The period the timer gets when it is armed again after the user agreed to the download.
const int kTrackImagePeriodMs = 750;

// index of total in whole percent; a total of 0 shows 0.
int importPercent(int index, int total)
{
    // Whole-number division cuts the fraction: 3 of 8 gives 300 / 8 = 37.
    if (index == total)
        return total == 0 ? 0 : 100;
    return total == 0 ? 0 : index * 100 / total;
}

// done / total * 100 in single precision, cut to a whole number; 0 for a total of 0.
int ratioPercent(int done, int total)
{
    // Tested before dividing, since a float that is infinite or not a number has no defined
    // conversion to int.
    if (total == 0)
        return 0;
    return static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

// The path of a file in the workspace's sessions folder, with a slash added when the workspace
// path does not end in one. The empty test comes first, so the last character is not looked up in
// an empty path.
CString sessionsFile(const wchar_t* name)
{
    CString path = CRegistrySetting::g_GetWorkspaceLocation();
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
        path += L"/";
    return path + L"sessions/" + name;
}

bool writeTextFile(const CString& path, const std::string& text)
{
    FILE* f = std::fopen(plat::wideToUtf8(path.str()).c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write. Closing flushes the buffer, so a failure there
    // also counts as not written.
    return std::fclose(f) == 0 && ok;
}
} // namespace

// Phase 0 means the import has ended: the timer stops, the listeners are told and the frame is
// released. Phases 1 and 2 just show progress, and other phases leave the display as it is.
void CMainFrameCore::onImportTimer()
{
    const int phase = m_nImportPhase;
    if (phase == 0)
    {
        m_pUi->killTimer(kTimerImport);
        m_bImportTimerAlive = false;
        if (m_nLastSessionId > 0)
        {
            SessionSelection_S selection;
            if (m_pSessListDb)
            {
                // The session becomes current before the broadcasts, so the selection sent with
                // the second one already points to it.
                m_pSessListDb->setCurSession(m_nLastSessionId);
                selection.session = m_pSessListDb->getCurSession();
            }
            int raceType = m_nLastRaceType;
            getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_SESSIONS_IMPORTED, &raceType);
            getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_SESSION_SELECTED, &selection);
        }
        // The import's hold goes; a batch or a conversion that still runs keeps the frame
        // disabled.
        if (m_bImportHolds.exchange(false))
            m_frameDisable.release();
        else if (m_frameDisable.count() == 0)
            m_pUi->enableFrame(true);
        return;
    }
    CString base;
    CString text;
    int total = 0;
    if (phase == 1)
    {
        if (!isRaceLoggerType(m_nDeviceType))
            return;
        total = static_cast<int>(m_arrReadLogFiles.size());
        loadLangString(109, base);
        text.Format(L"%s(%d / %d)", base, m_nProgressIndex.load(), total);
    }
    else if (phase == 2)
    {
        total = m_nProgressTotal;
        loadLangString(901, base);
        text.Format(L"%s... (%d / %d)", base, m_nProgressIndex.load(), total);
    }
    else
    {
        return;
    }
    CSportProjMgr::getInstance()->setProgress(importPercent(m_nProgressIndex, total), text);
}

// Works over several ticks: the first does the news check alone, later ones wait until the network
// check has finished, and the one after that does the start-up web work once.
void CMainFrameCore::onAutoUpdateTimer()
{
    webService_V* web = m_services.webService;
    // exchange reads and clears the flag in one step, so the news query runs for one tick.
    if (g_bNewsCheckPending.exchange(false))
    {
        if (queryNewsCount() > 0)
            m_pUi->showNewsIcon();
        return;
    }
    if (!m_bNetworkChecked)
        return;
    // Stopped before the login dialog and the update check, so no further tick starts this work
    // again.
    m_pUi->killTimer(kTimerAutoUpdate);
    WebUser_S user;
    if (web)
        user = web->getLastUser();
    if (web && m_bNetworkAvailable)
    {
        if (web->userLoginEnabled())
        {
            // Without a stored token no renewal is tried. A missing token or a failed renewal
            // clears the saved user id and token before the login dialog opens.
            if (!user.token.IsEmpty() && web->renewToken())
            {
                web->getUserInfo();
            }
            else
            {
                user.uid = 0;
                user.token.Empty();
                web->saveUser(user);
                web->runLoginDialog();
            }
        }
        if (m_services.startUpdateCheck)
            m_services.startUpdateCheck();
    }
    else
    {
        if (web)
        {
            user.uid = 0;
            user.token.Empty();
            web->saveUser(user);
        }
        getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
    }
    m_pUi->updateUserLabel();
    // The job holds its own copy of the function, so it does not depend on m_workers keeping it.
    if (m_workers.downloadWiFiModelUpdates)
        startJob([this, body = m_workers.downloadWiFiModelUpdates] { body(this); });
    startJob([this] { checkUserLoginStatus(); });
}

// A small state machine: 0 asks and starts the download, 1 follows the worker's counters, 2 shows
// the closing text and stops the timer.
void CMainFrameCore::onTrackImageTimer()
{
    webService_V* web = m_services.webService;
    if (web && !web->trackImagesEnabled())
        m_bDownloadTrackImages = false;
    // With the download switched off the state is forced to 2, so the question is skipped and this
    // tick ends the timer.
    if (!m_bDownloadTrackImages)
        m_nTrackImageState = 2;

    switch (m_nTrackImageState)
    {
    case 0: {
        // The question box is modal and timer ticks can arrive while it is open. Without this stop
        // they would ask again.
        m_pUi->killTimer(kTimerTrackImages);
        CString question;
        loadLangString(957, question);
        if (m_pUi->messageBox(question, L"Lapmira", kMbOkCancel | kMbIconInformation) != kIdOk)
            return;
        if (m_pTrackMapDb)
        {
            m_trackImageUrls.clear();
            m_trackImageNames.clear();
            m_pTrackMapDb->queryTrackImageUrls(&m_trackImageUrls, &m_trackImageNames);
            m_nTrackImageTotal = static_cast<int>(m_trackImageUrls.size());
        }
        // Reset before the worker starts, or the reset could wipe out images it had already
        // counted.
        m_nTrackImageDone = 0;
        CString format;
        loadLangString(958, format);
        CString status;
        status.Format(plat::runtimeFormat(format.GetString()), m_nTrackImageTotal.load());
        CSportProjMgr::getInstance()->setStatusText(status);
        setMainProgressPos(0);
        CSportProjMgr::getInstance()->showProgressBar();
        if (m_workers.downloadMapImages)
            startJob([this, body = m_workers.downloadMapImages] { body(this); });
        m_nTrackImageState = 1;
        if (!m_pUi->setTimer(kTimerTrackImages, kTrackImagePeriodMs))
            m_pUi->messageBox(L"Error: SetTimer TIMER_DOWNLOAD_MAP_IMG failed...", L"Lapmira",
                              kMbOk | kMbIconError);
        return;
    }
    case 1: {
        const int total = m_nTrackImageTotal;
        const int done = m_nTrackImageDone;
        // 30 of 120 images shows 25. With no images the bar shows 0, but 0 == 0 still ends the
        // download on this tick.
        setMainProgressPos(ratioPercent(done, total));
        if (done == total)
        {
            CSportProjMgr::getInstance()->hideProgressBar();
            // The timer keeps running, so the next tick enters state 2 and shows the closing text.
            m_nTrackImageState = 2;
            CRegistrySetting::g_SetTrackMapDownloaded(true);
        }
        return;
    }
    case 2: {
        m_pUi->killTimer(kTimerTrackImages);
        CString text;
        loadLangString(829, text);
        m_pUi->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    default:
        return;
    }
}

// Acts on the state the conversion reached: 2 shows progress, 3 restarts the program to go on, 4
// restarts it after the finished conversion, and 5 shows a text and stays open. Each but 2 stops
// the timer first.
void CMainFrameCore::onDbConvertTimer()
{
    switch (m_nDbConvertState)
    {
    case 2:
        // The item being worked on counts as done: index 4 of 10 shows 50.
        setMainProgressPos(ratioPercent(m_nProgressIndex + 1, m_nProgressTotal));
        return;
    case 3: {
        m_pUi->killTimer(kTimerDbConvert);
        // The next start resumes with this pass.
        const CString path = sessionsFile(L"conversion_continue.txt");
        // A failed write is logged and the restart still goes ahead.
        if (!writeTextFile(path, std::to_string(m_nConvertStep.load())))
            writeDebugLog(L"[CMainFrame::OnTimer] cannot write " + path + L"\n");
        m_pUi->runDbConvertRestartDialog();
        // Set before the frame closes, so the flag already stands while the close runs.
        m_bRestart = true;
        m_pUi->closeFrame();
        return;
    }
    case 4: {
        m_pUi->killTimer(kTimerDbConvert);
        setMainProgressPos(100);
        const CString path = sessionsFile(L"conversion_done.txt");
        if (!writeTextFile(path, std::string()))
            writeDebugLog(L"[CMainFrame::OnTimer] cannot write " + path + L"\n");
        // The pass marked itself as running when it began; it ended, so nothing is left to do.
        std::remove(plat::wideToUtf8(sessionsFile(L"conversion_continue.txt").str()).c_str());
        CRegistrySetting::g_SetAppVer(kAppVersionText);
        m_bRestart = true;
        m_pUi->closeFrame();
        return;
    }
    case 5: {
        m_pUi->killTimer(kTimerDbConvert);
        CString text;
        loadLangString(963, text);
        m_pUi->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
        return;
    }
    default:
        return;
    }
}

void CMainFrameCore::onBatchTimer()
{
    batchController_V* batch = m_services.batch;
    if (!batch || !batch->isBatchRunning())
        m_pUi->killTimer(kTimerBatch);
    // Also posted on the tick that stops the timer, so the grid is refreshed once more after the
    // batch has ended.
    m_pUi->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
}
