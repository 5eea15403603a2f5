/*
 * Brings a track-map package from the download storage to the attached lap timer and tells the
 * user how it went. Both routes build the storage address, download into a fresh temporary folder
 * and hand a verified file to installDevTrackMaps. The update check enters at doDevTrackMapCheck,
 * which compares releases and asks before updateDevTrackMaps does the work and shows its own
 * boxes. The menu enters at updateDeviceTracks, which returns its closing text to the caller. On
 * both routes a package that fails its checksum does not get as far as the installer.
 */
#include "DevTrackMapFlow.h"

#include "DeviceUpdateSupport.h"
#include "GuiServices.h"
#include "ShellHelpers.h"
#include "VersionText.h"

#include "Platform/FormatW.h"

#include <cwchar>

namespace
{
// Every run downloads into a new private folder; the package stays there for the run.
std::wstring newPackagePath()
{
    // Without a temporary folder the path is empty, which both callers turn into a failed download
    // before any transfer starts.
    const CString folder = makeTempWorkFolder();
    return folder.IsEmpty() ? std::wstring() : folder.str() + L"/tmpTrackMap.zip";
}

std::wstring workFolder(const DeviceUpdateEnv_S& env)
{
    return env.dataFolder + L"/DevAutoMap";
}
} // namespace

std::wstring trackMapPackageBySeries(int series)
{
    if (series == 2)
        return L"3100P/TrackMap3KP.zip";
    if (series == 3)
        return L"3100P2/TrackMap3KP.zip";
    // Series 5 ends up here, as does any number other than 2 and 3.
    return L"DevTrackMap/TrackMap.zip";
}

std::wstring trackMapPackageByModel(const std::wstring& model)
{
    if (model == L"VX-K3100P")
        return trackMapPackageBySeries(2);
    if (model == L"VX-K3100P2")
        return trackMapPackageBySeries(3);
    return trackMapPackageBySeries(5);
}

CString trackMapQuestion(const std::wstring& release)
{
    // The length check comes first because substr throws when the start lies beyond the end.
    // "20240315" gives 2024, 3 and 15; "2024" gives 2024, 0 and 0.
    const auto part = [&release](size_t at, size_t length) {
        return at < release.size() ? static_cast<int>(std::wcstol(release.substr(at, length).c_str(), nullptr, 10)) : 0;
    };
    return CString(plat::formatWide(plat::runtimeFormat(updateText(886).GetString()), part(0, 4), part(4, 2), part(6, 2)));
}

void doDevTrackMapCheck(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env)
{
    if (ctx.m_nSeries != 2 && ctx.m_nSeries != 3 && ctx.m_nSeries != 5)
        return;
    if (ctx.m_pProgress)
        ctx.m_pProgress->showWindow(false);
    if (versionIsNewer(ctx.m_strOnlineTrackMapVersion, ctx.m_strDevTrackMapRelease))
    {
        if (checkAsker(ctx.m_pQuestion).askYesNo(trackMapQuestion(ctx.m_strOnlineTrackMapVersion)))
        {
            // The device must not change under the user: the check's end enables the window.
            if (ctx.m_fnDisableOwner)
                ctx.m_fnDisableOwner();
            if (ctx.m_pProgress)
                ctx.m_pProgress->showWindow(true);
            updateDevTrackMaps(ctx, env);
        }
    }
    else if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(updateText(887));
        pauseFor(env, 1000);
    }
}

void updateDevTrackMaps(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env)
{
    checkProgress_V* window = ctx.m_pProgress;
    const CString downloadText = updateText(883);
    if (window)
    {
        window->setMessage(downloadText);
        // Two steps in all: position 1 once the package is verified, 2 when the installation is
        // over.
        window->setPosition(0);
        window->setRange(2);
        pauseFor(env, 500);
    }
    const std::wstring path = newPackagePath();
    const DownloadOutcome_E outcome =
        path.empty() || env.storage.empty()
            ? kDownloadFailed
            : downloadVerifiedWithRetry(
                  storageAddress(env.storage, trackMapPackageBySeries(ctx.m_nSeries), true, timeOf(env)), path,
                  ctx.m_strOnlineTrackMapChecksum, window, ctx.m_pQuestion, downloadText, env.cancel);
    // An unverified package gets no box here: the user has already answered No to the retry
    // question.
    if (outcome == kDownloadFailed)
        guiServices().messageBox(updateText(876), kGuiMessageInformation);
    if (outcome == kDownloadVerified)
    {
        if (window)
        {
            window->setPosition(1);
            pauseFor(env, 500);
        }
        // checkFlow routes the progress to the window and the questions to the question box; the
        // shared progress bar stays unset.
        TrackMapInstallEnv_S install;
        install.zipPath = path;
        install.workFolder = workFolder(env);
        install.deviceRoot = ctx.m_strDeviceRoot;
        install.checkFlow = true;
        install.window = window;
        install.question = ctx.m_pQuestion;
        install.wait = env.wait;
        const TrackMapInstallResult_S result = installDevTrackMaps(install);
        reportCheckInstall(result, install);
        // reportCheckInstall has already told the user, so the closing "complete" position is not
        // shown after a failure.
        if (result.outcome != kInstallDone)
            return;
    }
    if (window)
    {
        // The installer sets the range to its own number of tracks or files, so it must go back to
        // 2 before position 2 means full.
        window->setRange(2);
        window->setPosition(2);
        pauseFor(env, 1000);
    }
}

bool downloadDevTrackMapZip(const std::wstring& model, const std::wstring& checksum, const std::wstring& path,
                            const DeviceUpdateEnv_S& env, sharedProgress_V* progress)
{
    if (env.storage.empty() || path.empty())
        return false;
    // A failed transfer and a checksum mismatch both come back as false; the menu shows the same
    // text for either.
    return downloadVerified(storageAddress(env.storage, trackMapPackageByModel(model), true, timeOf(env)), path,
                            checksum, progress, env.cancel) == kDownloadVerified;
}

CString updateDeviceTracks(const std::wstring& model, const std::wstring& root, const std::wstring& checksum,
                           const DeviceUpdateEnv_S& env, sharedProgress_V* progress)
{
    const std::wstring path = newPackagePath();
    if (!downloadDevTrackMapZip(model, checksum, path, env, progress))
        return updateText(876);
    // checkFlow keeps its default of false, so progress goes to the shared bar and no pauses are
    // made.
    TrackMapInstallEnv_S install;
    install.zipPath = path;
    install.workFolder = workFolder(env);
    install.deviceRoot = root;
    install.shared = progress;
    const TrackMapInstallResult_S result = installDevTrackMaps(install);
    if (result.outcome == kInstallDone)
        return CString(plat::formatWide(plat::runtimeFormat(updateText(908).GetString()), result.count));
    // A refused package never reached the device: what came down was not a package.
    return updateText(result.outcome == kInstallRefused ? 876 : 906);
}
