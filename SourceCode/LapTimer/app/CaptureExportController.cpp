#include "CaptureExportController.h"

#include "DebugLog.h"
#include "DesktopOpen.h"
#include "FrameCommands.h"
#include "GuiServices.h"
#include "LangString.h"
#include "FrameUi.h"
#include "FrameServices.h"
#include "RegistrySetting.h"
#include "ScreenCaptureFile.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "WriteFailure.h"

#include <ctime>

namespace
{
const int kCaptureDelayMs = 500;
const int kGoogleEarthPollMs = 500;
const int kStrCaptureSaved = 2104;
} // namespace

CCaptureExportController::CCaptureExportController(frameHost_V& frame, sessionBatchStarter_V& batch)
    : m_frame(frame), m_batch(batch)
{
}

CCaptureExportController::~CCaptureExportController()
{
    stopWorkers();
}

bool CCaptureExportController::onTimer(int id)
{
    if (id != kTimerGoogleEarth)
        return false;
    onGoogleEarthTimer();
    return true;
}

void CCaptureExportController::stopWorkers()
{
    if (m_kmlThread.joinable())
        m_kmlThread.join();
}

void CCaptureExportController::startScreenCapture(bool inverse)
{
    m_frame.startJob([this, inverse] { screenCapture(inverse); });
}

void CCaptureExportController::screenCapture(bool inverse)
{
    // Lets the menu or the key that started it leave the screen first.
    if (!m_frame.sleepUnlessClosing(kCaptureDelayMs))
        return;
    const FrameServices_S& services = m_frame.services();
    const std::time_t now = services.clock ? services.clock() : std::time(nullptr);
    const CString wanted = captureFileName(CRegistrySetting::g_GetWorkspaceLocation(), now);
    CapturedImage_S image;
    CString path;
    int err = 0;
    if (m_frame.ui()->capturePage(image))
        path = writeNewCaptureBmp(wanted, image, &err);
    else if (g_bAppClosing)
        return;
    if (path.IsEmpty())
    {
        m_frame.ui()->messageBox(fileWriteFailureText(wanted, err), L"Lapmira", kMbOk | kMbIconInformation);
        path = wanted;
    }
    else if (inverse && !invertBmpFile(path, &err))
    {
        // The plain capture stays whole: the inverted one could not take its place.
        m_frame.ui()->messageBox(fileWriteFailureText(path, err), L"Lapmira", kMbOk | kMbIconInformation);
    }
    else
    {
        // Where the picture went, without a box the next capture would have to wait behind.
        CString format;
        loadLangString(kStrCaptureSaved, format);
        CString text;
        text.Format(plat::runtimeFormat(format.GetString()), path.GetString());
        CSportProjMgr::getInstance()->showStatusText(text);
    }
    guiServices().openFile(path);
}

void CCaptureExportController::startViewInGoogleEarth()
{
    if (m_kmlThread.joinable())
        m_kmlThread.join();
    m_nKmlProgress = 0;
    m_strKmlPath.set(CString());
    // The current session belongs to the GUI thread: the worker gets its id.
    CSessListDb* sessions = m_frame.sessListDb();
    const SessList_S* current = sessions ? sessions->getCurSession() : nullptr;
    const int sessId = current ? current->id : 0;
    if (m_frame.isStopping())
        return;
    m_kmlThread = guardedThread("CMainFrameCore::startViewInGoogleEarth", [this, sessId] {
        const auto& writeSessionKml = m_frame.services().writeSessionKml;
        if (sessId <= 0 || !writeSessionKml)
        {
            m_nKmlProgress = -1;
            return;
        }
        try
        {
            m_strKmlPath.set(writeSessionKml(sessId, &m_nKmlProgress));
        }
        catch (...)
        {
            // The timer waits for an end: without one it would poll, and refuse views, forever.
            m_nKmlProgress = -1;
            throw;
        }
    });
}

CString CCaptureExportController::finishViewInGoogleEarth()
{
    if (m_kmlThread.joinable())
        m_kmlThread.join();
    return m_strKmlPath.get();
}

void CCaptureExportController::viewInGoogleEarth()
{
    // One view at a time: starting another would wait for this worker on the GUI thread.
    if (m_bKmlPolling)
    {
        writeDebugLog(L"[CMainFrame::OnViewInGoogleEarth] a view is being written => refused\n");
        return;
    }
    startViewInGoogleEarth();
    setMainProgressPos(0);
    CSportProjMgr::getInstance()->showProgressBar();
    m_bKmlPolling = true;
    if (!m_frame.ui()->setTimer(kTimerGoogleEarth, kGoogleEarthPollMs))
    {
        m_bKmlPolling = false;
        m_frame.ui()->messageBox(L"Error: SetTimer TIMER_GOOGLE_EARTH failed...", L"Lapmira",
                                 kMbOk | kMbIconError);
    }
}

void CCaptureExportController::onGoogleEarthTimer()
{
    if (!m_bKmlPolling)
    {
        m_frame.ui()->killTimer(kTimerGoogleEarth);
        return;
    }
    const int progress = m_nKmlProgress;
    if (progress >= 0 && progress < 100)
    {
        setMainProgressPos(progress);
        return;
    }
    m_frame.ui()->killTimer(kTimerGoogleEarth);
    m_bKmlPolling = false;
    // Both ends are the worker's last writes: the join only lets it return.
    const CString path = finishViewInGoogleEarth();
    // On failure the status text and the bar stay as they are.
    if (progress < 0)
        return;
    CSportProjMgr::getInstance()->hideProgressBar();
    if (!path.IsEmpty())
        m_frame.ui()->openFileOrAddress(path);
}

void CCaptureExportController::setExportSessionIds(const std::vector<CString>* ids)
{
    if (ids)
        m_exportSessionIds = *ids;
}

void CCaptureExportController::openExportWizard()
{
    m_batch.startSessionBatchCalc();
    m_frame.ui()->runExportWizard(m_exportSessionIds);
    m_exportSessionIds.clear();
}
