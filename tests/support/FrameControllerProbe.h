#pragma once
// The frame controllers' private state, for tests that put a controller into the state a worker
// or a device would have left it in (an import in phase 2, a probe that has not answered) before
// they run a tick. Read what a controller shows through its own interface wherever it has one.

#include "MainFrameCore.h"

#include <atomic>
#include <vector>

class CFrameControllerProbe
{
public:
    // The device import.
    static std::atomic<int>& importPhase(CMainFrameCore& f)
    {
        return f.deviceImport().m_importContext.importPhase;
    }
    static std::atomic<int>& importIndex(CMainFrameCore& f)
    {
        return f.deviceImport().m_importContext.progressIndex;
    }
    static std::atomic<int>& importTotal(CMainFrameCore& f) { return f.deviceImport().m_nProgressTotal; }
    static std::vector<CString>& readLogFiles(CMainFrameCore& f)
    {
        return f.deviceImport().m_importContext.readLogFiles;
    }
    static std::atomic<int>& readDeviceType(CMainFrameCore& f)
    {
        return f.deviceImport().m_importContext.readDeviceType;
    }
    static std::atomic<int>& lastRaceType(CMainFrameCore& f)
    {
        return f.deviceImport().m_importContext.lastRaceType;
    }
    static std::atomic<int>& lastSessionId(CMainFrameCore& f) { return f.deviceImport().m_nLastSessionId; }
    static std::atomic<int>& deviceType(CMainFrameCore& f) { return f.deviceImport().m_nDeviceType; }
    static CSharedText& deviceName(CMainFrameCore& f) { return f.deviceImport().m_strDeviceName; }

    // The core's current gate set.
    static CCurrentBeaconSet& currentBeacons(CMainFrameCore& f) { return f.m_currentBeacons; }

    // The web account.
    static std::atomic<bool>& networkChecked(CMainFrameCore& f) { return networkChecked(f.webAccount()); }
    static std::atomic<bool>& networkChecked(CWebAccountController& account) { return account.m_bNetworkChecked; }
    static std::atomic<bool>& networkAvailable(CMainFrameCore& f)
    {
        return f.webAccount().m_bNetworkAvailable;
    }

    // Capture and export.
    static std::atomic<int>& kmlProgress(CMainFrameCore& f) { return f.captureExport().m_nKmlProgress; }
    static std::vector<CString>& exportSessionIds(CMainFrameCore& f)
    {
        return f.captureExport().m_exportSessionIds;
    }

    // Timers and notices.
    static std::atomic<int>& curPage(CMainFrameCore& f) { return f.timerNotices().m_nCurPage; }
    static std::atomic<bool>& batchCalcPending(CMainFrameCore& f)
    {
        return f.timerNotices().m_bBatchCalcPending;
    }
    static std::atomic<int>& jobProgress(CMainFrameCore& f) { return f.timerNotices().m_nJobProgress; }
    static std::atomic<bool>& downloadTrackImages(CMainFrameCore& f)
    {
        return f.timerNotices().m_bDownloadTrackImages;
    }
    static std::atomic<int>& trackImageState(CMainFrameCore& f)
    {
        return f.timerNotices().m_nTrackImageState;
    }
    static std::atomic<int>& trackImageTotal(CMainFrameCore& f)
    {
        return f.timerNotices().m_nTrackImageTotal;
    }
    static std::atomic<int>& trackImageDone(CMainFrameCore& f) { return f.timerNotices().m_nTrackImageDone; }
    static std::vector<CString>& trackImageUrls(CMainFrameCore& f)
    {
        return f.timerNotices().m_trackImageUrls;
    }
    static std::vector<CString>& trackImageNames(CMainFrameCore& f)
    {
        return f.timerNotices().m_trackImageNames;
    }
};
