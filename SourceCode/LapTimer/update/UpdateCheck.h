#pragma once
// The update check: is there a newer program, newer firmware or a newer device track map? It
// runs on a worker of its own, asks the user through its question box (the GUI thread never
// waits for it), and hands its context back to the main frame when it ends, on every path.

#include "CheckedDownload.h"
#include "FwVersions.h"
#include "InstallerDownload.h"

#include <atomic>
#include <functional>
#include <string>

// Everything the steps of one check share. Made on the GUI thread, used only by the worker while
// the check runs, then handed back to the GUI thread.
class UpdateCheckContext
{
public:
    // The check's progress window; null when the check shows none.
    checkProgress_V* m_pProgress = nullptr;
    // The check's question box; null when it has none (questions then go to guiServices()).
    checkQuestion_V* m_pQuestion = nullptr;
    // Disables the main window until the check ends (its end enables it again); empty: no window.
    std::function<void()> m_fnDisableOwner;
    bool m_bInstallerStarted = false;
    // Series of the attached device: 0 none or not recognised, 1 to 5 by model.
    int m_nSeries = 0;
    std::wstring m_strModel;
    std::wstring m_strAppVersion;
    std::wstring m_strOnlineAppVersion;
    std::wstring m_strOnlineAppChecksum;
    std::wstring m_strDevTrackMapRelease;
    std::wstring m_strOnlineTrackMapVersion;
    std::wstring m_strOnlineTrackMapChecksum;
    std::wstring m_strDevFwVersion;
    std::wstring m_strOnlineFwVersion;
    std::wstring m_strOnlineFwChecksum;
    DevFwVersions m_devFwVersions;
    DevFwVersions m_onlineFwVersions;
    DevFwUpdateInfo m_devFwUpdateInfo;
    DevFwUpdateInfo m_onlineFwUpdateInfo;
    // Root of the attached device's drive, with its trailing separator.
    std::wstring m_strDeviceRoot;
};

// The device side of the check; the firmware and device track-map steps fill it in.
class deviceUpdateSteps_V
{
public:
    virtual ~deviceUpdateSteps_V() = default;
    // Finds the attached device and sets m_nSeries (0 when none).
    virtual void scanDeviceVersions(UpdateCheckContext& ctx) = 0;
    virtual void doDevTrackMapCheck(UpdateCheckContext& ctx) = 0;
    virtual void do3100SeriesFwCheck(UpdateCheckContext& ctx) = 0;
    virtual void do7500RRFwCheck(UpdateCheckContext& ctx) = 0;
    virtual void do5200FwCheck(UpdateCheckContext& ctx) = 0;
};

// Until the device steps exist: no device is found, series 0.
class CNoDeviceSteps : public deviceUpdateSteps_V
{
public:
    void scanDeviceVersions(UpdateCheckContext& ctx) override { ctx.m_nSeries = 0; }
    void doDevTrackMapCheck(UpdateCheckContext&) override {}
    void do3100SeriesFwCheck(UpdateCheckContext&) override {}
    void do7500RRFwCheck(UpdateCheckContext&) override {}
    void do5200FwCheck(UpdateCheckContext&) override {}
};

struct UpdateCheckEnv_S
{
    // The newest program version and its installer checksum (the 5 s query); false when the
    // answer could not be read.
    std::function<bool(std::wstring& version, std::wstring& checksum)> queryApp;
    deviceUpdateSteps_V* device = nullptr;
    installerLauncher_V* launcher = nullptr;
    // The download storage's base address.
    std::wstring storage;
    // The pauses that let the user read the progress window; injectable so tests do not wait.
    std::function<void(int ms)> wait;
    const std::atomic<bool>* cancel = nullptr;
};

// The newest program version from <service>/API/queryProdUpdate.php ("prod" = "LMPC"), 5 s at
// most: "application" -> "ver" and "chksum", the answer's "code" not looked at.
bool queryAppVersion(const std::wstring& serviceAddress, std::wstring& version, std::wstring& checksum);

void checkAppVersion(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env);
// The installer inside the check: shown in the check's window, asked again on a mismatch.
void updateProgram(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env);
// The steps in their order: program version, then (unless the user took the new program) the
// device steps by series. The caller hands the context back however this ends.
void runUpdateCheck(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env);
