/*
 * Drives the GUI side of the conversion as a set of numbered states polled by a timer.
 * setStartState() must come before startAtCreate(), which turns state 1 into 2, starts the worker
 * and sets the timer. The worker reports through the progress and step members and finishes with
 * state 3 or 4, on which a tick closes the frame with m_bRestart set. State 5 only tells the user
 * and broadcasts the change.
 */
#include "DbConversionController.h"

#include "AppStartup.h"
#include "DebugLog.h"
#include "FrameCommands.h"
#include "FrameUi.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "hxlNotifyRegistry.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <string>

namespace
{
const int kConvertTimerMs = 500;

CString sessionsFile(const wchar_t* name)
{
    // Accepts the workspace with or without a final slash: "/data" and "/data/" both give
    // "/data/sessions/" and the name. The empty test comes first because the index would otherwise
    // be -1.
    CString path = CRegistrySetting::g_GetWorkspaceLocation();
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
        path += L"/";
    return path + L"sessions/" + name;
}

bool writeTextFile(const CString& path, const std::string& text)
{
    return plat::replaceFile(plat::wideToUtf8(path.str()), text);
}
} // namespace

CDbConversionController::CDbConversionController(frameHost_V& frame) : m_frame(frame) {}

CDbConversionController::~CDbConversionController()
{
    // A std::thread destroyed while still joinable terminates the program, so this waits for the
    // running pass to end.
    joinWorkers();
}

bool CDbConversionController::onTimer(int id)
{
    if (id != kTimerDbConvert)
        return false;
    onDbConvertTimer();
    return true;
}

void CDbConversionController::joinWorkers()
{
    if (m_convertThread.joinable())
        m_convertThread.join();
}

void CDbConversionController::setStartState(int state, int step)
{
    m_nDbConvertState = state;
    m_nConvertStep = step;
}

bool CDbConversionController::isOldAppVersion(const CString& appVer)
{
    // Beacon files written before this version need converting on track assignment; compared as
    // text, as the versions have always been compared.
    static const std::wstring beaconFormatVersion = L"3.99.000";
    // "3.98.120" counts as old, "3.99.000" itself does not; an empty version sorts first and
    // counts as old.
    return appVer.str() < beaconFormatVersion;
}

void CDbConversionController::checkAppVersion()
{
    m_bOldAppVersion = isOldAppVersion(CRegistrySetting::g_GetAppVer());
}

bool CDbConversionController::isRunning() const
{
    // Read once, so both comparisons see one value even if the worker changes the state in
    // between.
    const int state = m_nDbConvertState;
    return state >= 1 && state <= 4;
}

bool CDbConversionController::startAtCreate()
{
    frameUi_V* ui = m_frame.ui();
    if (m_nDbConvertState == 1)
    {
        ui->enableFrame(false);
        setMainProgressPos(0);
        CString text;
        loadLangString(962, text);
        CSportProjMgr::getInstance()->setStatusText(text);
        CSportProjMgr::getInstance()->showProgressBar();
        // Set before the worker starts: set afterwards, it could overwrite the 3 or 4 of a worker
        // that had already finished.
        m_nDbConvertState = 2;
        m_frame.startWorker(m_convertThread, m_frame.workers().dbConvert);
    }
    const int state = m_nDbConvertState;
    if (state == 2 || state == 5)
    {
        writeDebugLog(L"SetTimer: TIMER_DB_CONVERT\n");
        if (!ui->setTimer(kTimerDbConvert, kConvertTimerMs))
        {
            ui->messageBox(L"Error: SetTimer TIMER_DB_CONVERT failed...", L"Lapmira", kMbOk | kMbIconError);
            return false;
        }
    }
    return true;
}

void CDbConversionController::onDbConvertTimer()
{
    frameUi_V* ui = m_frame.ui();
    switch (m_nDbConvertState)
    {
    case 2:
        // The worker is still busy, so the timer keeps running.
        setMainProgressPos(ratioPercent(m_nProgressIndex + 1, m_nProgressTotal));
        return;
    case 3: {
        // The state stays 3, so another tick would enter this case again; the timer therefore goes
        // before the dialog opens.
        ui->killTimer(kTimerDbConvert);
        // The next start resumes with this pass.
        const CString path = sessionsFile(L"conversion_continue.txt");
        // A failure is only logged: the file still holds the number the pass wrote when it began,
        // so the next start repeats that pass.
        if (!writeTextFile(path, std::to_string(m_nConvertStep.load())))
            writeDebugLog(L"[CMainFrame::OnTimer] cannot write " + path + L"\n");
        ui->runDbConvertRestartDialog();
        // Set before closeFrame(), so that it already holds while the frame closes.
        m_bRestart = true;
        ui->closeFrame();
        return;
    }
    case 4: {
        ui->killTimer(kTimerDbConvert);
        setMainProgressPos(100);
        // The version before the files: a stop before the continue file goes runs the last pass
        // again, whereas a stop after it would keep the older version for good.
        CRegistrySetting::g_SetAppVer(kAppVersionText);
        const CString path = sessionsFile(L"conversion_done.txt");
        if (!writeTextFile(path, std::string()))
            writeDebugLog(L"[CMainFrame::OnTimer] cannot write " + path + L"\n");
        // The pass marked itself as running when it began; it ended, so nothing is left to do.
        std::remove(plat::wideToUtf8(sessionsFile(L"conversion_continue.txt").str()).c_str());
        m_bRestart = true;
        ui->closeFrame();
        return;
    }
    case 5: {
        // Killed first, so the message is shown once; the frame stays open.
        ui->killTimer(kTimerDbConvert);
        CString text;
        loadLangString(963, text);
        ui->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
        return;
    }
    default:
        return;
    }
}
