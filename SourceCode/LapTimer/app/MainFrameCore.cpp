#include "MainFrameCore.h"

#include "AppStartup.h"
#include "BatchReanalysis.h"
#include "ConditionDb.h"
#include "DbConversion.h"
#include "DebugLog.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "ReanalysisRecord.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "StartupInit.h"
#include "StartupRecovery.h"
#include "StoreWriteFault.h"
#include "TrackAssignment.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"
#include "WebService.h"
#include "WebServiceImpl.h"
#include "WorkspaceCheck.h"
#include "WriteFailure.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <sys/stat.h>

#include <cerrno>
#include <cwctype>

#include <string>

namespace
{
const int kTimerPeriodMs = 500;

// The network probe: timer 2 waits for it before the login and update work.
void thread_check_network(frameWorkerParts_V& frame)
{
    webService_V* web = frame.services().webService;
    if (web && !g_bAppClosing)
        web->loadFeatureSwitches();
    frame.webAccount().setNetworkProbed(web && !g_bAppClosing && web->checkNetwork());
}

// The frame window as the disable count holds it.
class CFrameWindowHold : public frameWindow_V
{
public:
    explicit CFrameWindowHold(frameUi_V& ui) : m_ui(ui) {}
    void enableFrame(bool enable) override { m_ui.enableFrame(enable); }

private:
    frameUi_V& m_ui;
};

// The frame's own batch re-analysis, when no other controller was installed.
class CFrameBatchController : public batchController_V
{
public:
    explicit CFrameBatchController(CBatchReanalysis& batch) : m_batch(batch) {}
    void startBatch(frameHost_V& frame) override
    {
        m_batch.start(frame.sessListDb() ? frame.sessListDb()->getCurSession() : nullptr);
    }
    bool isBatchRunning() override { return m_batch.isRunning(); }
    void waitForBatch() override { m_batch.wait(); }

private:
    CBatchReanalysis& m_batch;
};

// Prepares what the panels read; the client area joins it before any panel exists.
void thread_init(frameWorkerParts_V& frame)
{
    CStartupInit init(frame.dataFolder(), *CSportProjMgr::getInstance(), frame.sessListDb());
    if (init.run())
        frame.timerNotices().setDownloadTrackImages();
    // Without a word the user would only find fewer sessions than the last run showed.
    const CString lost = frame.startupRecoveryText();
    if (!lost.IsEmpty())
        guiServices().messageBox(lost, kGuiMessageInformation);
}

void sayGateFailure(frameUi_V& ui, int stringId, int err)
{
    CString text;
    text.Format(plat::runtimeFormat(langString(stringId)), writeFailureReason(err).GetString());
    ui.messageBox(text, L"Lapmira", kMbOk | kMbIconError);
}

// What a gate change did, said where it is not what the user asked for: a change that wrote
// nothing keeps the old gates (a change there was nothing to write for says nothing), a change
// cut short is finished at the next start.
// Whether this thread's last single re-analysis put its new analysis in place, for the callers
// that reach it through the overridable reCalculateSession and reCalculateAndRefresh.
thread_local bool t_analysisWritten = true;

CReanalysisRecord::Change_E tellGateChange(frameUi_V& ui, CLocalTrackDb::GateWrite_E outcome, int err)
{
    switch (outcome)
    {
    case CLocalTrackDb::GateWrite_E::written:
        return CReanalysisRecord::Change_E::made;
    case CLocalTrackDb::GateWrite_E::unfinished:
        sayGateFailure(ui, 2814, err ? err : EIO);
        return CReanalysisRecord::Change_E::unfinished;
    case CLocalTrackDb::GateWrite_E::unchanged:
        break;
    }
    if (err)
        sayGateFailure(ui, 2453, err);
    return CReanalysisRecord::Change_E::none;
}

// One pass of the legacy data conversion.
void thread_db_convert(frameWorkerParts_V& frame)
{
    CDbConversion conversion(frame);
    conversion.runPass();
}
} // namespace

FrameWorkers_S defaultFrameWorkers()
{
    FrameWorkers_S workers;
    workers.checkNetwork = thread_check_network;
    workers.init = thread_init;
    workers.dbConvert = thread_db_convert;
    workers.downloadMapImages = &CUpdateController::downloadMapImages;
    workers.downloadWiFiModelUpdates = &CUpdateController::downloadWiFiModelUpdates;
    return workers;
}

OpenTargetKind_E classifyOpenTarget(const CString& target)
{
    const std::wstring& t = target.str();
    auto startsWithNoCase = [&t](const std::wstring& prefix) {
        if (t.size() <= prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
        {
            if (static_cast<wchar_t>(std::towlower(t[i])) != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWithNoCase(L"http://") || startsWithNoCase(L"https://"))
        return kOpenWebAddress;
    // Anything else must name a file that is there: no other scheme, nothing relative.
    if (t.empty() || t[0] != L'/')
        return kOpenRefused;
    struct stat st
    {
    };
    return ::stat(plat::wideToUtf8(t).c_str(), &st) == 0 ? kOpenLocalFile : kOpenRefused;
}

CMainFrameCore::CMainFrameCore(frameUi_V* ui, const ProgramServices_S& services)
    : m_pUi(ui ? ui : &m_noWindow), m_workers(services.workers), m_services(services.frame), m_program(services)
{
    writeDebugLog(L"[CMainFrame::CMainFrame] init db ... track map (official)\n");
    m_pTrackMapDb = &CTrackMapDb::getInstance();
    writeDebugLog(L"[CMainFrame::CMainFrame] init db ... local track\n");
    m_pLocalTrackDb = &CLocalTrackDb::getInstance();
    writeDebugLog(L"[CMainFrame::CMainFrame] init db ... session list\n");
    m_pSessListDb = CSessListDb::getInstance();
    writeDebugLog(L"[CMainFrame::CMainFrame] init db ... drag condition\n\n");
    m_pConditionDb = CConditionDb::getInstance();

    m_strDataFolder = m_services.dataFolder.IsEmpty() ? getHxlLib().getDataFolder() : m_services.dataFolder;
    m_pBeaconFiles =
        std::make_unique<CTrackBeaconFiles>(m_strDataFolder, *m_pLocalTrackDb, *m_pTrackMapDb, m_pSessListDb);
    m_pAssignment = std::make_unique<CTrackAssignment>(*m_pBeaconFiles, m_currentBeacons);
    m_pReanalysis = std::make_unique<CSessionReanalysis>(*m_pAssignment, *m_pBeaconFiles);
    m_pWindowHold = std::make_unique<CFrameWindowHold>(*m_pUi);
    m_frameDisable.setWindow(m_pWindowHold.get());
    // Through the frame, whose analysis ends each session's record of a gate change.
    m_pBatch = std::make_unique<CBatchReanalysis>(*this, m_pReanalysis->batchBeacons(), *m_pAssignment,
                                                  m_frameDisable);
    if (!m_services.batch)
    {
        m_pBatchController = std::make_unique<CFrameBatchController>(*m_pBatch);
        m_services.batch = m_pBatchController.get();
    }
    m_nGridFontLevel = CRegistrySetting::g_GetGridFontLevel();

    deviceStateSink_V& deviceState = *this;
    m_pTimerNotices = std::make_unique<CTimerNoticeController>(*this, *this, deviceState, m_pTrackMapDb);
    m_pDeviceImport = std::make_unique<CDeviceImportController>(
        *this, *m_pTimerNotices, *this, *m_pReanalysis, *m_pBeaconFiles, m_currentBeacons, m_frameDisable);
    m_pWebAccount = std::make_unique<CWebAccountController>(*this);
    m_pCaptureExport = std::make_unique<CCaptureExportController>(*this, *m_pTimerNotices);
    m_pDbConversion = std::make_unique<CDbConversionController>(*this);
    m_pUpdates =
        std::make_unique<CUpdateController>(*this, *m_pWebAccount, *m_pDeviceImport, *m_pTimerNotices, *this,
                                            m_pTrackMapDb, m_pLocalTrackDb, m_frameDisable);
    // Only the real web client checks by itself: frames over a scripted one stay quiet.
    if (!m_services.startUpdateCheck && dynamic_cast<CWebServiceImpl*>(m_services.webService))
        m_services.startUpdateCheck = [this] { m_pUpdates->startUpdateCheck(false); };
    // The KML worker is joined before the import, as the frame has always stopped them.
    for (CFrameController* controller : std::initializer_list<CFrameController*>{
             m_pTimerNotices.get(), m_pCaptureExport.get(), m_pDeviceImport.get(), m_pWebAccount.get(),
             m_pDbConversion.get(), m_pUpdates.get()})
        addController(controller);
    m_pTimerNotices->subscribe();
}

CMainFrameCore::~CMainFrameCore()
{
    m_pTimerNotices->unsubscribe();
    // Workers use the frame's state: none may outlive it.
    stopWorkers();
    if (m_initThread.joinable())
        m_initThread.join();
    for (CFrameController* controller : m_controllers)
        controller->joinWorkers();
}

void CMainFrameCore::startWorker(std::thread& slot, const FrameWorkerBody& body)
{
    if (body)
        slot = guardedThread("CMainFrameCore::startWorker", [this, body] { body(*this); });
}

CString CMainFrameCore::frameTitle()
{
    return CString(kAppTitle) + L" (" + CRegistrySetting::g_GetWorkspaceLocation() + L")";
}

bool CMainFrameCore::checkWorkspace()
{
    return checkWorkspaceAtStart(CRegistrySetting::g_GetWorkspaceLocation(), m_strDataFolder);
}

void CMainFrameCore::beginCreate()
{
    writeDebugLog(kAppVersionText);
    writeDebugLog(L"\n\n[CMainFrame][OnCreate] +++++\n");
    m_pDbConversion->checkAppVersion();
    m_pWebAccount->startNetworkProbe();
    recoverAtStart();
    importMyBeaconTracks();
    writeDebugLog(L"[CMainFrame][OnCreate] convert \"MyBeacon\" into local track db\n");
    startWorker(m_initThread, m_workers.init);
}

void CMainFrameCore::joinInitThread()
{
    // The panels read the stores the init thread prepares.
    if (m_initThread.joinable())
        m_initThread.join();
}

void CMainFrameCore::finishCreate()
{
    if (!m_pDbConversion->startAtCreate())
        return;
    if (m_pDbConversion->state() == 0)
    {
        CRegistrySetting::g_SetAppVer(kAppVersionText);
        writeDebugLog(L"[CMainFrame][OnCreate] SetTimer: TIMER_AUTO_UPDATE\n");
        if (!m_pUi->setTimer(kTimerAutoUpdate, kTimerPeriodMs))
        {
            m_pUi->messageBox(L"Error: SetTimer TIMER_AUTO_UPDATE failed...", L"Lapmira",
                              kMbOk | kMbIconError);
            return;
        }
    }
    writeDebugLog(L"[CMainFrame][OnCreate] -----\n\n");
}

void CMainFrameCore::onTimer(int id)
{
    for (CFrameController* controller : m_controllers)
    {
        if (controller->onTimer(id))
            return;
    }
}

void CMainFrameCore::onFrameMessage(unsigned message, intptr_t, intptr_t)
{
    switch (message)
    {
    case kMsgRefreshSessionGrid:
        OnRefreshSessionGrid();
        break;
    case kMsgRefreshViews:
        OnRefreshViews();
        break;
    case kMsgQuitRequest:
        OnQuitRequest();
        break;
    default:
        break;
    }
}

void CMainFrameCore::recoverAtStart()
{
    // Before the MyBeacon import and before the init thread and the panels read the stores.
    if (!m_pSessListDb)
        return;
    CRefusalsSaidOnce refusals(*m_pReanalysis);
    // A conversion pass about to run writes the points of sessions an earlier pass recorded and
    // could not finish: analysed before it, they would be said missing when they are only not
    // converted yet. They stay recorded; the pass, or a start without one, analyses them.
    const bool conversionRuns = m_pDbConversion && m_pDbConversion->state() == 1;
    const CStartupRecovery::Report_S report =
        CStartupRecovery(*m_pSessListDb, CLocalTrackDb::getInstance(), m_strDataFolder,
                         conversionRuns ? nullptr : m_pReanalysis.get(), m_pTrackMapDb)
            .run();
    // Without a word the user would only find fewer sessions than the last run showed; the
    // sessions left recorded for their damaged files are said with it, once.
    CString text = CStartupRecovery::lostText(report);
    const CString refused = refusals.take();
    if (!refused.IsEmpty())
        text = text.IsEmpty() ? refused : text + L"\n\n" + refused;
    if (text.IsEmpty())
        return;
    writeDebugLog(L"[CMainFrame][OnCreate] " + text + L"\n");
    // Said by the init thread: a modal box here would hold the window's creation.
    m_strRecoveryText = text;
}

void CMainFrameCore::importMyBeaconTracks()
{
    // Before the init thread and the panels read the track store, so they find the tracks.
    const CTrackBeaconFiles::MyBeaconImport_S done = m_pBeaconFiles->importMyBeaconTracks();
    CString line;
    line.Format(L"[CMainFrame][OnCreate] MyBeacon: %d track(s) added, %d already there, %d not usable\n",
                done.added, done.existing, done.unusable);
    writeDebugLog(line.GetString());
}

void CMainFrameCore::repairHeadings(int sessId)
{
    m_pReanalysis->repairHeadings(sessId);
}

void CMainFrameCore::assignTrackToSession(SessList_S* session, LocalTrack_S* track, bool refresh)
{
    const BeaconSet_S set = m_pAssignment->assignTrackToSession(session, track, refresh);
    // A selection's assignment: its gates are the current track's.
    const SessList_S* current = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (refresh && session && current && current->id == session->id)
        takeTrackGates(set.lines);
}

void CMainFrameCore::loadTrackGates()
{
    const SessList_S* current = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (!current)
    {
        takeTrackGates({});
        return;
    }
    // The assignment reads the track's gate file as it is now (and may rename the record).
    SessList_S session = *current;
    LocalTrack_S track{};
    takeTrackGates(m_pAssignment->assignTrackToSession(&session, &track, false).lines);
}

void CMainFrameCore::takeTrackGates(const std::vector<CString>& lines)
{
    if (lines == m_arrTrackBeaconLines)
        return;
    m_arrTrackBeaconLines = lines;
    m_pUi->reloadTrackGates();
}

bool CMainFrameCore::saveTrackGates(const SessList_S* session, bool reorder, std::vector<CString>* lines)
{
    if (!m_pSessListDb || !session)
        return false;
    const std::vector<int> ids = sessionsOfTrack(*session);
    if (!m_pSessListDb->beginReanalysis(ids))
    {
        errno = m_pSessListDb->lastWriteErrno() ? m_pSessListDb->lastWriteErrno() : EIO;
        return false;
    }
    CLocalTrackDb::GateWrite_E outcome = CLocalTrackDb::GateWrite_E::unchanged;
    const bool written = m_pBeaconFiles->saveTrackGateLines(session, reorder, &m_currentBeacons, lines, &outcome);
    const int err = errno;
    if (outcome == CLocalTrackDb::GateWrite_E::unchanged)
    {
        for (int id : ids)
            CReanalysisRecord(*m_pSessListDb).done(id);
    }
    else if (outcome == CLocalTrackDb::GateWrite_E::unfinished)
    {
        m_bGateChangeUnfinished = true;
        tellGateChange(*m_pUi, outcome, err);
        // Said already, and not undone: the view must not say the old gates stay.
        return true;
    }
    errno = err;
    return written;
}

CReanalysisRecord::Change_E
CMainFrameCore::replaceTrackGates(const LocalTrack_S& track, const std::optional<std::string>& gates,
                                  const std::vector<std::pair<std::string, std::string>>& sideFiles)
{
    int err = 0;
    const CLocalTrackDb::GateWrite_E outcome =
        m_pLocalTrackDb->replaceTrackGates(track, gates, &err, sideFiles);
    if (outcome == CLocalTrackDb::GateWrite_E::unfinished)
        m_bGateChangeUnfinished = true;
    return tellGateChange(*m_pUi, outcome, err);
}

CReanalysisRecord::Change_E CMainFrameCore::recoverOfficialGates(const LocalTrack_S& track,
                                                                 const std::optional<std::string>& gates,
                                                                 int sessId)
{
    int err = 0;
    const CLocalTrackDb::GateWrite_E outcome = m_pLocalTrackDb->recoverOfficialGates(
        track, gates, sessId,
        [this](int id) {
            if (m_pSessListDb && m_pSessListDb->clearSessionTraceShift(id))
                return true;
            errno = m_pSessListDb && m_pSessListDb->lastWriteErrno() ? m_pSessListDb->lastWriteErrno() : EIO;
            return false;
        },
        &err);
    if (outcome == CLocalTrackDb::GateWrite_E::unfinished)
        m_bGateChangeUnfinished = true;
    return tellGateChange(*m_pUi, outcome, err);
}

CReanalysisRecord::Change_E CMainFrameCore::changeTrackGates(const SessList_S* session, bool reorder,
                                                             std::vector<CString>* lines)
{
    CLocalTrackDb::GateWrite_E outcome = CLocalTrackDb::GateWrite_E::unchanged;
    m_pBeaconFiles->saveTrackGateLines(session, reorder, &m_currentBeacons, lines, &outcome);
    const int err = errno;
    if (outcome == CLocalTrackDb::GateWrite_E::unfinished)
        m_bGateChangeUnfinished = true;
    return tellGateChange(*m_pUi, outcome, err);
}

void CMainFrameCore::setTrackViews(beaconViews_V* views)
{
    m_pAssignment->setViews(views);
}

void CMainFrameCore::startBatchController()
{
    if (batchController_V* batch = m_services.batch)
        batch->startBatch(*this);
}

void CMainFrameCore::reCalculateSession(int sessId, bool batch)
{
    if (batch)
    {
        m_pReanalysis->reCalculateSession(sessId, true);
        if (m_pSessListDb && !m_bGateChangeUnfinished)
            CReanalysisRecord(*m_pSessListDb).done(sessId);
        return;
    }
    reanalyse(sessId);
}

int CMainFrameCore::reanalyseInBatch(int sessId)
{
    return m_pReanalysis->reanalyseInBatch(sessId);
}

bool CMainFrameCore::wasRefused(int sessId)
{
    return m_pReanalysis->wasRefused(sessId);
}

void CMainFrameCore::beginGathering()
{
    m_pReanalysis->beginGathering();
}

CString CMainFrameCore::endGathering()
{
    return m_pReanalysis->endGathering();
}

bool CMainFrameCore::reanalyse(int sessId)
{
    const bool analysed = m_pReanalysis->reanalyse(sessId);
    t_analysisWritten = analysed;
    // Analysed against the gates as they now are: a record of it is done, unless the change
    // itself waits for the next start. An analysis that could not be written stays recorded.
    if (analysed && m_pSessListDb && !m_bGateChangeUnfinished)
        CReanalysisRecord(*m_pSessListDb).done(sessId);
    return analysed;
}

void CMainFrameCore::reCalculateAndRefresh(int sessId)
{
    reCalculateSession(sessId, false);
    // The analysis has just assigned the session's track from its gate file as it is now: the
    // list of the current session follows it, whatever an edit that could not be saved left in
    // it.
    const SessList_S* current = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    if (current && current->id == sessId)
        takeTrackGates(m_currentBeacons.get().lines);
    getAppNotifyRegistry().broadcast(notifyId(), NOTIFY_SESSION_REANALYSED, nullptr);
    m_pUi->reloadAllPages();
    m_pUi->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
}

std::vector<int> CMainFrameCore::sessionsOfTrack(const SessList_S& session)
{
    // The record may be the current session, which the analyses refresh.
    const int sessId = session.id;
    const int mapId = session.mapId;
    const CString trackName = session.sName;
    std::vector<SessList_S> sessions;
    {
        CSessListDb::COpenScope scope(*m_pSessListDb);
        const int count =
            mapId < 1 ? m_pSessListDb->countSessionsOfUnmappedTrack(trackName) : m_pSessListDb->countSessionsOfMap(mapId);
        if (count > 0)
        {
            sessions.resize(static_cast<size_t>(count));
            if (mapId < 1)
                m_pSessListDb->querySessionsOfUnmappedTrack(sessions.data(), count, trackName);
            else
                m_pSessListDb->querySessionsOfMap(mapId, sessions.data(), count);
        }
    }
    std::vector<int> ids;
    for (const SessList_S& s : sessions)
    {
        if (s.id > 0 && s.id != sessId)
            ids.push_back(s.id);
    }
    ids.push_back(sessId);
    return ids;
}

void CMainFrameCore::reCalculateSessionsOfTrack(const SessList_S* session,
                                                const std::function<CReanalysisRecord::Change_E()>& change)
{
    if (!m_pSessListDb || !session)
        return;
    const int sessId = session->id;
    // The session the change was made from last, with the views refreshed after it.
    const std::vector<int> ids = sessionsOfTrack(*session);
    CRefusalsSaidOnce refusals(*m_pReanalysis);
    const bool recorded = CReanalysisRecord(*m_pSessListDb, *m_pReanalysis).run(ids, change, [&](int id) {
        t_analysisWritten = true;
        if (id == sessId)
            reCalculateAndRefresh(id);
        else
            reCalculateSession(id, false);
        return t_analysisWritten;
    });
    if (!recorded)
        m_pUi->messageBox(sessionListWriteFailureText(2813, m_pSessListDb->lastWriteErrno()), L"Lapmira",
                          kMbOk | kMbIconError);
}

void CMainFrameCore::reCalculateTrackInBackground(const SessList_S* session,
                                                  const std::function<CReanalysisRecord::Change_E()>& change)
{
    if (!m_pSessListDb || !session)
        return;
    const int sessId = session->id;
    const std::vector<int> ids = sessionsOfTrack(*session);
    CReanalysisRecord record(*m_pSessListDb);
    if (!record.begin(ids))
    {
        m_pUi->messageBox(sessionListWriteFailureText(2813, m_pSessListDb->lastWriteErrno()), L"Lapmira",
                          kMbOk | kMbIconError);
        return;
    }
    const CReanalysisRecord::Change_E changed = change();
    if (changed == CReanalysisRecord::Change_E::unfinished)
        return;
    if (changed == CReanalysisRecord::Change_E::none)
    {
        for (int id : ids)
            record.done(id);
        return;
    }
    reCalculateAndRefresh(sessId);
    m_pTimerNotices->setBatchCalcPending();
    m_pTimerNotices->startSessionBatchCalc();
}

void CMainFrameCore::OnRefreshSessionGrid()
{
    m_pUi->reloadRecordList();
}

void CMainFrameCore::OnRefreshViews()
{
    m_pUi->reloadAllPages();
}

void CMainFrameCore::OnQuitRequest()
{
    m_pUi->closeFrame();
}

