/*
 * Runs the update commands: the track catalogue, the update check, the program's installer, the
 * attached device's firmware and track maps, and the WiFi model's files. The installer and device
 * commands ask the web service in a web job, which returns the step that then questions the user;
 * on OK a frame job does the download. Catalogue, installer and device runs each have an atomic
 * flag that turns away a second start and that CRunFlag clears. The update check instead keeps its
 * job in m_pendingJobs until endCheck takes it on the GUI thread, and unless an installer was
 * started, endCheck goes on to the catalogue update.
 */
#include "UpdateController.h"

#include "CatalogueUpdate.h"
#include "DebugLog.h"
#include "DevTrackMapFlow.h"
#include "DeviceFwVersions.h"
#include "DeviceUpdateSteps.h"
#include "FrameCommands.h"
#include "FrameDisableCount.h"
#include "FrameServices.h"
#include "FrameUi.h"
#include "GuiServices.h"
#include "InstallerDownload.h"
#include "LangString.h"
#include "MessageBoxStyles.h"
#include "RegistrySetting.h"
#include "SessionReanalysis.h"
#include "ShellHelpers.h"
#include "TrackMapDb.h"
#include "UpdateAdapters.h"
#include "UpdateCheck.h"
#include "VersionText.h"
#include "WebService.h"
#include "WiFiModelVerDb.h"
#include "WifiModelDownloads.h"
#include "hxlNotifyRegistry.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// The check and what the frame destroys when it ends.
class CUpdateCheckJob : public CFrameJob
{
public:
    UpdateCheckContext m_context;
    // The windows go before the context that points at them; the progress window on the GUI
    // thread.
    std::unique_ptr<checkProgress_V> m_pWindow;
    std::unique_ptr<checkQuestion_V> m_pQuestion;
    // The menu's check, or a device track-map install of either check, disabled the frame; the
    // end enables it. Set before the job is posted, read once it is taken.
    bool m_bHoldsFrame = false;
};

// The catalogue worker's view of the frame.
class CCatalogueFrame : public catalogueFrame_V
{
public:
    // Lives on the catalogue worker's stack for one update and only borrows its references, so the
    // frame, sessions and track images must outlive the run.
    CCatalogueFrame(frameHost_V& frame, sessionReanalysis_V& sessions, trackImagePhase_V& trackImages,
                    CGuiPost post)
        : m_frame(frame), m_sessions(sessions), m_trackImages(trackImages), m_post(std::move(post))
    {}
    void reCalculateSession(int sessId) override { m_sessions.reCalculateSession(sessId, false); }
    bool reanalyse(int sessId) override { return m_sessions.reanalyse(sessId); }
    sessionReanalysis_V* analyser() override { return &m_sessions; }
    void postRefreshViews() override { m_frame.ui()->postFrameMessage(kMsgRefreshViews, 0, 0); }
    bool startTrackImagePhase() override
    {
        // Timer 3 is the GUI thread's: it reports a timer it cannot set itself. Dropped when the
        // frame's controllers have gone by then.
        frameHost_V* frame = &m_frame;
        // The closure takes the two pointers and not `this`: this object ends with the catalogue
        // worker's job and may be gone before the GUI thread runs the closure.
        trackImagePhase_V* trackImages = &m_trackImages;
        m_post([frame, trackImages] {
            if (!frame->isStopping())
                trackImages->startTrackImagePhase();
        });
        return true;
    }

private:
    frameHost_V& m_frame;
    sessionReanalysis_V& m_sessions;
    trackImagePhase_V& m_trackImages;
    CGuiPost m_post;
};

// "The web service gave no usable answer ..."
const int kStrNoAnswer = 2223;

CString text(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

// Clears a running flag however the worker ends.
class CRunFlag
{
public:
    // Only clears: the flag must already have been set with exchange(true) before the job was
    // handed over, or a second command could start another run before the worker begins.
    explicit CRunFlag(std::atomic<bool>& flag) : m_flag(flag) {}
    ~CRunFlag() { m_flag = false; }
    CRunFlag(const CRunFlag&) = delete;
    CRunFlag& operator=(const CRunFlag&) = delete;

private:
    std::atomic<bool>& m_flag;
};
} // namespace

CUpdateController::CUpdateController(frameHost_V& frame, webJobRunner_V& webAccount, attachedDevice_V& device,
                                     trackImagePhase_V& trackImages, sessionReanalysis_V& sessions,
                                     CTrackMapDb* maps, CLocalTrackDb* localTracks,
                                     CFrameDisableCount& frameDisable)
    : m_frame(frame), m_webAccount(webAccount), m_device(device), m_trackImages(trackImages),
      m_sessions(sessions), m_pTrackMapDb(maps), m_pLocalTrackDb(localTracks), m_frameDisable(frameDisable),
      m_pNotice(std::make_unique<CInstallerNotice>())
{}

// A check still running keeps its job until the controller goes; its end is then dropped.
CUpdateController::~CUpdateController() = default;

void CUpdateController::tellNoAnswer()
{
    m_frame.ui()->messageBox(text(kStrNoAnswer), L"Lapmira", kMbOk | kMbIconInformation);
}

void CUpdateController::updateTrackMaps()
{
    if (m_webAccount.sayIfNoService())
        return;
    m_webAccount.whenOnline([this] {
        m_bManualTrackUpdate = true;
        manualUpdateTrackMaps();
    });
}

// Entered from the menu command and from endCheck. The returns for a missing database, a missing
// service or a stopping frame come before the flag is taken, so they leave nothing to clear.
void CUpdateController::manualUpdateTrackMaps()
{
    CTrackMapDb* maps = m_pTrackMapDb;
    if (!maps)
    {
        writeDebugLog(L"[CMainFrame::manualUpdateTrackMaps] Init track map db ... [fail]\n");
        return;
    }
    webService_V* web = m_frame.services().webService;
    if (!web || m_frame.isStopping())
        return;
    // The exchange sets the flag and tells whether it was set, in one step; a separate test and
    // set could let two callers through. It is taken before the message below, so a command
    // arriving while that box is open is ignored.
    if (m_bCatalogueRunning.exchange(true))
    {
        writeDebugLog(L"[CMainFrame::manualUpdateTrackMaps] an update runs: ignored\n");
        return;
    }
    if (!web->trackImagesEnabled())
    {
        maps->disablePictureDownload();
        m_frame.ui()->messageBox(text(961), L"Lapmira", kMbOk);
    }
    const bool manual = m_bManualTrackUpdate;
    m_frame.startJob([this, web, maps, manual, post = m_alive.post()] {
        CRunFlag running(m_bCatalogueRunning);
        CWebFileFetcher fetcher(&g_bAppClosing);
        CSportProgress progress;
        CCatalogueFrame frame(m_frame, m_sessions, m_trackImages, post);
        CatalogueUpdateInputs_S in;
        in.maps = maps;
        in.localTracks = m_pLocalTrackDb;
        in.sessions = m_frame.sessListDb();
        in.changedTracks = [web](int since) { return web->changedTracks(since); };
        in.fetcher = &fetcher;
        in.progress = &progress;
        in.frameDisable = &m_frameDisable;
        in.closing = &g_bAppClosing;
        runCatalogueUpdate(in, frame, manual);
    });
    // A frame already closing starts nothing: the flag must not stay set.
    if (m_frame.isStopping())
        m_bCatalogueRunning = false;
}

void CUpdateController::checkUpdate()
{
    if (m_webAccount.sayIfNoService())
        return;
    m_webAccount.whenOnline([this] { startUpdateCheck(true); });
}

// With showUi the frame is held from the start; without it the frame is held only if a step asks
// through m_fnDisableOwner.
void CUpdateController::startUpdateCheck(bool showUi)
{
    if (m_frame.isStopping())
        return;
    if (m_bCheckRunning.exchange(true))
    {
        writeDebugLog(L"[startUpdateCheck] a check runs: ignored\n");
        return;
    }
    auto owned = std::make_unique<CUpdateCheckJob>();
    // The raw pointer is for the closures. m_pendingJobs owns the job until endCheck takes it out,
    // so the worker can use it for the whole check.
    CUpdateCheckJob* job = owned.get();
    if (checkWindows_V* windows = m_frame.services().checkWindows)
    {
        job->m_pWindow = windows->makeProgress(showUi);
        job->m_pQuestion = windows->makeQuestion();
    }
    else
    {
        // Without a window service there is no question window, and the context gets a null
        // m_pQuestion.
        job->m_pWindow = std::make_unique<CGuiCheckProgress>(showUi);
    }
    job->m_context.m_pProgress = job->m_pWindow.get();
    job->m_context.m_pQuestion = job->m_pQuestion.get();
    CFrameDisableCount& hold = m_frameDisable;
    if (showUi)
    {
        job->m_bHoldsFrame = true;
        hold.hold();
    }
    // One hold per check, however many steps ask for it.
    job->m_context.m_fnDisableOwner = [job, &hold] {
        // With showUi the flag is already true, so the count rises by one at the start and not
        // again here; endCheck answers with a single release.
        if (!job->m_bHoldsFrame)
        {
            job->m_bHoldsFrame = true;
            hold.hold();
        }
    };
    {
        // The job is in the list before the worker starts: endCheck looks the pointer up there and
        // returns at once if it is missing, which would leave m_bCheckRunning set and the frame
        // held.
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_pendingJobs.push_back(std::move(owned));
    }
    m_frame.startJob([this, job] { runCheck(&job->m_context, job); });
}

void CUpdateController::runCheck(UpdateCheckContext* ctx, CFrameJob* job)
{
    // The end goes to the GUI thread however the steps end, a throwing one included.
    struct PostAtEnd
    {
        // `post` is declared ahead of the other locals, so it is destroyed last: the job goes to
        // endCheck only after env and deviceSteps are gone and nothing in this function uses the
        // context any more.
        CUpdateController* self;
        CFrameJob* job;
        ~PostAtEnd() { self->postJob(job); }
    } post{this, job};

    webService_V* web = m_frame.services().webService;
    CDeviceUpdateSteps deviceSteps(deviceEnv());
    UpdateCheckEnv_S env;
    // A member that is set replaces the default steps, launcher, wait or query. The default steps
    // are a local of this function, so env must not be kept beyond this run.
    env.device = m_pDeviceSteps ? m_pDeviceSteps : &deviceSteps;
    env.launcher = m_pLauncher ? m_pLauncher : m_pNotice.get();
    env.storage = web ? web->storageAddress() : std::wstring();
    env.cancel = &g_bAppClosing;
    env.wait = m_fnWait ? m_fnWait : [this](int ms) { m_frame.sleepUnlessClosing(ms); };
    env.queryApp = m_fnQueryAppForCheck ? m_fnQueryAppForCheck : [web](std::wstring& v, std::wstring& c) {
        return web && queryAppVersion(web->serviceAddress().str(), v, c);
    };
    runUpdateCheck(*ctx, env);
}

void CUpdateController::postJob(CFrameJob* job)
{
    m_alive.callOnGui([this, job] { endCheck(job); });
}

void CUpdateController::endCheck(CFrameJob* job)
{
    std::unique_ptr<CFrameJob> owned;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        const auto it = std::find_if(m_pendingJobs.begin(), m_pendingJobs.end(),
                                     [job](const std::unique_ptr<CFrameJob>& p) { return p.get() == job; });
        if (it == m_pendingJobs.end())
            return;
        // Moved out under the lock and destroyed further down without it, so the windows'
        // destructors do not run while m_jobMutex is held.
        owned = std::move(*it);
        m_pendingJobs.erase(it);
    }
    bool quit = false;
    if (auto* check = dynamic_cast<CUpdateCheckJob*>(owned.get()))
    {
        // Copied now, because owned.reset() destroys the context it is read from.
        quit = check->m_context.m_bInstallerStarted;
        if (check->m_bHoldsFrame)
            m_frameDisable.release();
        m_bCheckRunning = false;
    }
    owned.reset();
    m_frame.ui()->enableFrame(true);
    if (quit)
    {
        guiServices().postQuit();
        return;
    }
    // The frame's notify id marks the sender, so the frame's own subscription leaves this
    // broadcast out.
    getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
    manualUpdateTrackMaps();
}

void CUpdateController::updateApplication()
{
    if (m_webAccount.sayIfNoService())
        return;
    // An early look only: the query and the question come before offerApplicationUpdate takes the
    // flag, so two commands can both pass here, and the exchange there lets one of them go on.
    if (m_bInstallerRunning)
    {
        writeDebugLog(L"[CMainFrame::OnUpdateApplication] a download runs: ignored\n");
        return;
    }
    webService_V* web = m_frame.services().webService;
    // The lambda does the network calls and returns the follow-up: message 905 without a network,
    // message 2223 without a usable answer, otherwise the offer.
    m_webAccount.runWebJob([this, web]() -> std::function<void()> {
        if (!m_webAccount.isNetworkAvailable())
            return [this] { m_frame.ui()->messageBox(text(905), L"Lapmira", kMbOk | kMbIconInformation); };
        std::wstring version;
        std::wstring checksum;
        // An empty version counts as no answer even when the query reports success, since there is
        // nothing to compare with kProgramVersion.
        if (!web->queryAppUpdate(version, checksum) || version.empty())
            return [this] { tellNoAnswer(); };
        return [this, web, version, checksum] { offerApplicationUpdate(*web, version, checksum); };
    });
}

void CUpdateController::offerApplicationUpdate(webService_V& web, const std::wstring& version,
                                               const std::wstring& checksum)
{
    if (!versionIsNewer(version, kProgramVersion))
    {
        m_frame.ui()->messageBox(text(792), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (m_frame.ui()->messageBox(text(790), L"Lapmira", kMbOkCancel | kMbIconInformation) != kIdOk)
        return;
    if (m_bInstallerRunning.exchange(true))
        return;
    // Copied out of the service here, so the worker holds strings and no reference to `web`.
    const std::wstring storage = web.storageAddress();
    m_frame.startJob([this, storage, checksum, version] {
        CRunFlag running(m_bInstallerRunning);
        CSportProgress progress;
        installerLauncher_V& launcher = m_pLauncher ? *m_pLauncher : *m_pNotice;
        const InstallerRun_S run =
            downloadInstaller(storage, checksum, version, &progress, launcher, &g_bAppClosing);
        // Message 876 is for a download that was not verified; a verified installer that was not
        // started gives no message from this code.
        if (run.started)
            m_frame.ui()->postFrameMessage(kMsgQuitRequest, 0, 0);
        else if (run.outcome != kDownloadVerified)
            guiServices().messageBox(text(876), kGuiMessageInformation);
    });
    if (m_frame.isStopping())
        m_bInstallerRunning = false;
}

DeviceUpdateEnv_S CUpdateController::deviceEnv() const
{
    // A set m_fnDeviceEnv replaces the whole environment; nothing below is mixed into it.
    if (m_fnDeviceEnv)
        return m_fnDeviceEnv();
    webService_V* web = m_frame.services().webService;
    DeviceUpdateEnv_S env;
    if (web)
    {
        env.service = web->serviceAddress().str();
        env.storage = web->storageAddress();
    }
    env.site = CRegistrySetting::g_GetWebSiteAddress().str();
    // Removes as many trailing slashes as there are: an address ending in two loses both, and one
    // made of slashes alone ends empty, which stops the loop before back() is called on it.
    while (!env.site.empty() && env.site.back() == L'/')
        env.site.pop_back();
    env.dataFolder = documentsDataFolder().str();
    // The default wait captures this controller, so the copies of the environment that workers
    // hold must not be used after it is gone.
    env.wait = m_fnWait ? m_fnWait : [this](int ms) { m_frame.sleepUnlessClosing(ms); };
    env.cancel = &g_bAppClosing;
    return env;
}

bool CUpdateController::canUpdateDeviceFirmware() const
{
    return !m_bDeviceFwRunning && isMainModelName(m_device.deviceFields().model);
}

bool CUpdateController::canUpdateDeviceTracks() const
{
    return !m_bDeviceTracksRunning && isK3100OrK5200ModelName(m_device.deviceFields().model);
}

// `work` runs in the job and returns the text to show. `running` is captured by reference and must
// outlive the job; the callers pass members of the controller.
void CUpdateController::startDeviceJob(std::atomic<bool>& running, std::function<CString()> work)
{
    if (running.exchange(true))
        return;
    m_frame.startJob([&running, work = std::move(work)] {
        CRunFlag clear(running);
        const CString closing = work();
        if (!g_bAppClosing)
            guiServices().messageBox(closing, kGuiMessageInformation);
    });
    // The same release as in manualUpdateTrackMaps: a job that was not started has no CRunFlag to
    // clear the flag.
    if (m_frame.isStopping())
        running = false;
}

// The common opening of both device commands. On false, model and root are left untouched and the
// caller must stop. On true they hold copies of the device's fields, so the later query, question
// and download speak of the same model and drive even if another device is attached meanwhile.
bool CUpdateController::openDeviceCommand(const std::atomic<bool>& running, const wchar_t* where,
                                          webService_V*& web, std::wstring& model, std::wstring& root)
{
    web = m_frame.services().webService;
    if (m_webAccount.sayIfNoService())
        return false;
    if (running)
    {
        writeDebugLog((std::wstring(where) + L" a run is going on: ignored\n").c_str());
        return false;
    }
    const auto device = m_device.deviceFields();
    model = device.model.str();
    root = device.drive.str();
    return true;
}

void CUpdateController::updateDeviceFirmware()
{
    webService_V* web = nullptr;
    std::wstring model;
    std::wstring root;
    if (!openDeviceCommand(m_bDeviceFwRunning, L"[CMainFrame::OnUpdateDeviceFirmware]", web, model, root))
        return;
    // The series decides which answer counts: up to 3 the single version, 4 the logger's three
    // versions, above that the list of parts. With 0 the web job returns an empty step and nothing
    // is shown.
    const int series = seriesOfModel(model);
    m_webAccount.runWebJob([this, web, model, root, series]() -> std::function<void()> {
        if (!m_webAccount.isNetworkAvailable())
            return [this] { m_frame.ui()->messageBox(text(905), L"Lapmira", kMbOk | kMbIconInformation); };
        // A model without firmware updates (the command is disabled for it) asks nothing.
        if (series == 0)
            return {};
        FwVersionChecksum single;
        DevFwVersions logger;
        DevFwUpdateInfo parts;
        if (!web->queryDevFirmwareUpdate(model, &single, &logger, &parts))
            return [this] { tellNoAnswer(); };
        return [this, model, root, series, single, logger, parts] {
            offerFirmwareUpdate(model, root, series, single, logger, parts);
        };
    });
}

void CUpdateController::offerFirmwareUpdate(const std::wstring& model, const std::wstring& root, int series,
                                            const FwVersionChecksum& single, const DevFwVersions& logger,
                                            const DevFwUpdateInfo& parts)
{
    const std::vector<CString> lines = deviceSysLines(root);
    // The records go to the worker by value: a later command cannot change what it reads.
    DevFwVersions devLogger;
    DevFwUpdateInfo devParts;
    bool newer = false;
    // Series 0 was already turned away in the web job, so it does not reach this branch although
    // it would pass the test.
    if (series <= 3)
    {
        newer = versionIsNewer(single.version, singleFirmwareVersion(lines));
    }
    else if (series == 4)
    {
        readLoggerVersions(lines, devLogger);
        // One newer version is enough: equal apVersion and beVersion with a newer blVersion still
        // lead to an offer.
        newer = versionIsNewer(logger.apVersion, devLogger.apVersion) ||
                versionIsNewer(logger.blVersion, devLogger.blVersion) ||
                versionIsNewer(logger.beVersion, devLogger.beVersion);
    }
    else
    {
        readPartVersions(lines, devParts);
        newer = newerParts(parts, devParts).any();
    }
    if (!newer)
    {
        m_frame.ui()->messageBox(text(789), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (m_frame.ui()->messageBox(text(787), L"Lapmira", kMbOkCancel | kMbIconInformation) != kIdOk)
        return;
    const DeviceUpdateEnv_S env = deviceEnv();
    // Series 4 gets no download here: OK opens its web page, no job starts and m_bDeviceFwRunning
    // is not taken.
    if (series == 4)
    {
        guiServices().openWebAddress(CString(loggerDownloadPage(env.site, CRegistrySetting::g_GetDisplayLanguage())));
        return;
    }
    const CString after = text(1041);
    if (series <= 3)
    {
        startDeviceJob(m_bDeviceFwRunning, [env, model, root, checksum = single.checksum, after] {
            CSportProgress progress;
            // Success gives text 1042, a blank line and text 1041; failure gives text 882 alone.
            // startDeviceJob shows the result unless the program is closing.
            return downloadModelFirmware(model, checksum, root, env, &progress)
                       ? text(1042) + CString(L"\n\n") + after
                       : text(882);
        });
        return;
    }
    startDeviceJob(m_bDeviceFwRunning, [env, model, root, parts, devParts, after] {
        CSportProgress progress;
        return downloadFirmwareParts(&parts, &devParts, model, root, env, &progress)
                   ? text(1043) + CString(L"\n\n") + after
                   : text(882);
    });
}

void CUpdateController::updateDeviceTracks()
{
    webService_V* web = nullptr;
    std::wstring model;
    std::wstring root;
    if (!openDeviceCommand(m_bDeviceTracksRunning, L"[CMainFrame::OnUpdateDeviceTracks]", web, model, root))
        return;
    m_webAccount.runWebJob([this, web, model, root]() -> std::function<void()> {
        if (!m_webAccount.isNetworkAvailable())
            return [this] { m_frame.ui()->messageBox(text(905), L"Lapmira", kMbOk | kMbIconInformation); };
        // A model without track maps (the command is disabled for it) asks nothing.
        if (!isK3100OrK5200ModelName(CString(model)))
            return {};
        std::wstring version;
        std::wstring checksum;
        if (!web->queryDevTrackMapUpdate(version, checksum, model) || version.empty())
            return [this] { tellNoAnswer(); };
        return [this, model, root, version, checksum] { offerDeviceTracks(model, root, version, checksum); };
    });
}

void CUpdateController::offerDeviceTracks(const std::wstring& model, const std::wstring& root,
                                          const std::wstring& version, const std::wstring& checksum)
{
    if (!versionIsNewer(version, deviceTrackMapRelease(root)))
    {
        m_frame.ui()->messageBox(text(887), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (m_frame.ui()->messageBox(trackMapQuestion(version), L"Lapmira", kMbOkCancel | kMbIconInformation) != kIdOk)
        return;
    const DeviceUpdateEnv_S env = deviceEnv();
    startDeviceJob(m_bDeviceTracksRunning, [env, model, root, checksum] {
        CSportProgress progress;
        // The :: picks the free function: inside the class the plain name finds the member of the
        // same name, which takes no arguments.
        return ::updateDeviceTracks(model, root, checksum, env, &progress);
    });
}

// Works on the calling thread and returns when downloadWiFiModelFiles does, so that thread is held
// through its queries and waits. The closures use `web` and this controller, which must both last
// until then.
void CUpdateController::runWiFiModelDownloads()
{
    webService_V* web = m_frame.services().webService;
    CWiFiModelVerDb* versions = CWiFiModelVerDb::getInstance();
    if (!web || !versions)
        return;
    WifiModelEnv_S env;
    env.folder = plat::utf8ToWide(plat::localAppDataFolder() + "/Lapmira");
    env.device = deviceEnv();
    env.versions = versions;
    // Closing is tested first, so a closing program makes no further network test.
    env.networkUp = [web] { return !g_bAppClosing && web->checkNetwork(); };
    env.queryTrackMap = [web](std::wstring& release, std::wstring& checksum) {
        return web->queryDevTrackMapUpdate(release, checksum, kWifiModel);
    };
    env.queryFirmware = [web](DevFwUpdateInfo& parts) {
        // The query needs all three records, but only `parts` goes back to the caller.
        FwVersionChecksum single;
        DevFwVersions logger;
        return web->queryDevFirmwareUpdate(kWifiModel, &single, &logger, &parts);
    };
    env.sleep = [this](int ms) { return m_frame.sleepUnlessClosing(ms); };
    downloadWiFiModelFiles(env);
}
