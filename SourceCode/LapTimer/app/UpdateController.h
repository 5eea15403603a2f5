#pragma once
// The frame's online updates: the Update menu's program and track-map commands, Check update,
// the automatic check of timer 2, the end of every check (on the GUI thread), the official track
// catalogue update that follows, and the picture download of timer 3.
//
// One at a time: a second check, catalogue update or program download is ignored (logged)
// while one runs, and its command is disabled. Workers touch no window: they ask through
// guiServices(), report through thread-safe calls and hand their end to the GUI thread; at close (g_bAppClosing) the
// transfers abort and the frame joins them.

#include "FirmwareDownload.h"
#include "FrameController.h"
#include "FrameHost.h"
#include "GuiServices.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

class CFrameDisableCount;
class CFrameJob;
class CLocalTrackDb;
class CTrackMapDb;
class deviceUpdateSteps_V;
class installerLauncher_V;
class sessionReanalysis_V;
class webService_V;


class CUpdateController : public CFrameController
{
public:
    // The commands reach the service through `webAccount` and read the attached device from
    // `device`; the catalogue update re-analyses through `sessions` the sessions of changed
    // tracks in `maps` and `localTracks`, holds `frameDisable`, and has `trackImages` offer the
    // pictures.
    CUpdateController(frameHost_V& frame, webJobRunner_V& webAccount, attachedDevice_V& device,
                      trackImagePhase_V& trackImages, sessionReanalysis_V& sessions, CTrackMapDb* maps,
                      CLocalTrackDb* localTracks, CFrameDisableCount& frameDisable);
    ~CUpdateController() override;

    // Update Track Maps (32974), Check update (32919), Update Lapmira (32992).
    void updateTrackMaps();
    void checkUpdate();
    void updateApplication();
    bool canCheckUpdate() const { return !m_bCheckRunning; }
    bool canUpdateTrackMaps() const { return !m_bCatalogueRunning; }
    bool canUpdateApplication() const { return !m_bInstallerRunning; }

    // Update device firmware (32994) and Update device tracks (32993) for the attached drive
    // device: compare, ask, and download on a worker that ends with one message. Enabled for the
    // models that have such updates, while no run of the same command is going on.
    void updateDeviceFirmware();
    void updateDeviceTracks();
    bool canUpdateDeviceFirmware() const;
    bool canUpdateDeviceTracks() const;

    // Starts the catalogue worker (GUI thread).
    void manualUpdateTrackMaps();
    // Starts an update check on a worker; showUi: its progress window is shown (GUI thread).
    void startUpdateCheck(bool showUi);

    // The picture download's body (FrameWorkers_S::downloadMapImages; with the frame's workers,
    // FrameWorkers.cpp, as it reads the timer and notice controller's lists).
    static void downloadMapImages(frameWorkerParts_V& frame);
    // FrameWorkers_S::downloadWiFiModelUpdates: the frame's runWiFiModelDownloads().
    static void downloadWiFiModelUpdates(frameWorkerParts_V& frame);
    // The WiFi model's copies, a pass an hour until the frame closes (its sleep wakes then).
    void runWiFiModelDownloads();
    // The addresses, folders and pauses of the device updates.
    DeviceUpdateEnv_S deviceEnv() const;

    // What tests replace: the device steps of the check (none: series 0), the installer's
    // launcher (none: the notice that starts nothing), the check's pauses and its version query.
    deviceUpdateSteps_V* m_pDeviceSteps = nullptr;
    installerLauncher_V* m_pLauncher = nullptr;
    std::function<void(int ms)> m_fnWait;
    std::function<bool(std::wstring& version, std::wstring& checksum)> m_fnQueryAppForCheck;
    // The addresses, data folder and drives the device updates use (tests point them at their own).
    std::function<DeviceUpdateEnv_S()> m_fnDeviceEnv;

private:
    friend class CFrameControllerProbe;

    frameHost_V& m_frame;
    webJobRunner_V& m_webAccount;
    attachedDevice_V& m_device;
    trackImagePhase_V& m_trackImages;
    sessionReanalysis_V& m_sessions;
    CTrackMapDb* m_pTrackMapDb;
    CLocalTrackDb* m_pLocalTrackDb;
    CFrameDisableCount& m_frameDisable;

    void runCheck(class UpdateCheckContext* ctx, CFrameJob* job);
    // Hands the check's end to the GUI thread; the job stays here until then, so a job whose end
    // never runs (the controller went first) is still freed.
    void postJob(CFrameJob* job);
    // On the GUI thread: frees the job, enables the frame, then quits (the installer was started)
    // or broadcasts 325 and starts the catalogue update.
    void endCheck(CFrameJob* job);
    // The service answered, but not with what the command needs.
    void tellNoAnswer();
    // The GUI halves of the update commands, once their queries have answered on a worker.
    void offerApplicationUpdate(webService_V& web, const std::wstring& version, const std::wstring& checksum);
    void offerFirmwareUpdate(const std::wstring& model, const std::wstring& root, int series,
                             const FwVersionChecksum& single, const DevFwVersions& logger,
                             const DevFwUpdateInfo& parts);
    void offerDeviceTracks(const std::wstring& model, const std::wstring& root, const std::wstring& version,
                           const std::wstring& checksum);
    // The opening 32994 and 32993 share: the service reachable (else 905), no run of the same
    // command (else logged as `where`), and the attached device. False when the command ends.
    bool openDeviceCommand(const std::atomic<bool>& running, const wchar_t* where, webService_V*& web,
                           std::wstring& model, std::wstring& root);
    // Worker of 32994 and 32993: `work` gives the closing text, shown without an owner.
    void startDeviceJob(std::atomic<bool>& running, std::function<CString()> work);

    std::atomic<bool> m_bCatalogueRunning{false};
    std::atomic<bool> m_bCheckRunning{false};
    std::atomic<bool> m_bInstallerRunning{false};
    std::atomic<bool> m_bManualTrackUpdate{false};
    std::atomic<bool> m_bDeviceFwRunning{false};
    std::atomic<bool> m_bDeviceTracksRunning{false};
    std::mutex m_jobMutex;
    std::vector<std::unique_ptr<CFrameJob>> m_pendingJobs;
    std::unique_ptr<installerLauncher_V> m_pNotice;
    // The catalogue update's GUI-thread work is dropped once the controller has gone (the
    // controllers go before the core, the notice controller after this one).
    CGuiAlive m_alive;
};
