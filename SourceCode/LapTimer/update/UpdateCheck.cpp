/*
 * Runs one update check: the program version first, then the device steps chosen by series. The
 * context carries the results along: checkAppVersion stores the version texts and the checksum,
 * runUpdateCheck compares the versions, and updateProgram proves the installer against that
 * checksum. Agreeing to the new program ends the check, so the device steps run only when nothing
 * newer was found or the user declined.
 */
#include "UpdateCheck.h"

#include "LangString.h"
#include "VersionText.h"
#include "WebApiClient.h"

namespace
{
constexpr int kQueryTimeoutSeconds = 5;

void pause(const UpdateCheckEnv_S& env, int ms)
{
    if (env.wait)
        env.wait(ms);
}

CString text(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}
} // namespace

bool queryAppVersion(const std::wstring& serviceAddress, std::wstring& version, std::wstring& checksum)
{
    // Cleared ahead of the first exit, so a failed query leaves no earlier answer in the caller's
    // strings.
    version.clear();
    checksum.clear();
    std::wstring answerText;
    if (serviceAddress.empty() || !postFields(serviceAddress + L"/API/queryProdUpdate.php",
                                              {{L"prod", L"LMPC"}}, kQueryTimeoutSeconds, &answerText))
        return false;
    ApiAnswer_S answer;
    if (!readApiAnswer(answerText, false, answer))
        return false;
    version = answer.recordText("application", "ver");
    checksum = answer.recordText("application", "chksum");
    return true;
}

void checkAppVersion(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env)
{
    if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(text(870));
        ctx.m_pProgress->setRange(2);
        ctx.m_pProgress->setPosition(0);
        pause(env, 500);
    }
    ctx.m_strAppVersion = kProgramVersion;
    if (!env.queryApp || !env.queryApp(ctx.m_strOnlineAppVersion, ctx.m_strOnlineAppChecksum))
    {
        // With an empty online version versionIsNewer answers false, so a failed query is treated
        // like an up-to-date program and the device steps still run.
        ctx.m_strOnlineAppVersion.clear();
        ctx.m_strOnlineAppChecksum.clear();
    }
    if (ctx.m_pProgress)
    {
        for (int step = 1; step <= 2; ++step)
        {
            ctx.m_pProgress->setPosition(step);
            pause(env, 500);
        }
    }
}

void updateProgram(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env)
{
    const CString downloadText = text(875);
    if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(downloadText);
        ctx.m_pProgress->setRange(2);
        ctx.m_pProgress->setPosition(0);
        pause(env, 500);
    }
    const std::wstring path = makeInstallerPath();
    // Without a storage address or a temporary folder nothing is tried, and the case joins the
    // ordinary failure path below.
    const DownloadOutcome_E outcome =
        env.storage.empty() || path.empty()
            ? kDownloadFailed
            : downloadVerifiedWithRetry(storageAddress(env.storage, kInstallerOnStorage, false, 0), path,
                                        ctx.m_strOnlineAppChecksum, ctx.m_pProgress, ctx.m_pQuestion,
                                        downloadText, env.cancel);
    if (outcome == kDownloadFailed && ctx.m_pProgress)
        ctx.m_pProgress->setMessage(text(876));
    if (outcome == kDownloadVerified && env.launcher)
    {
        if (ctx.m_pProgress)
            ctx.m_pProgress->setPosition(1);
        // Stays false with CInstallerNotice, which only tells the user where the file is.
        ctx.m_bInstallerStarted = env.launcher->startInstaller(path, ctx.m_strOnlineAppVersion);
    }
    if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setPosition(2);
        pause(env, 500);
    }
}

void runUpdateCheck(UpdateCheckContext& ctx, const UpdateCheckEnv_S& env)
{
    checkAppVersion(ctx, env);
    // A user who declines goes straight on to the device steps; string 792 is shown only when no
    // newer version was found.
    if (versionIsNewer(ctx.m_strOnlineAppVersion, ctx.m_strAppVersion))
    {
        if (checkAsker(ctx.m_pQuestion).askYesNo(text(790)))
        {
            if (ctx.m_pProgress)
                ctx.m_pProgress->showWindow(true);
            // The check ends after this even if the download failed or the launcher started
            // nothing.
            updateProgram(ctx, env);
            return;
        }
    }
    else if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(text(792));
        pause(env, 1000);
    }
    if (!env.device)
        return;
    // Must precede the switch, since the scan sets m_nSeries; a value outside 1 to 5 runs no
    // further device step.
    env.device->scanDeviceVersions(ctx);
    switch (ctx.m_nSeries)
    {
    case 1:
        env.device->do3100SeriesFwCheck(ctx);
        break;
    case 2:
    case 3:
        env.device->doDevTrackMapCheck(ctx);
        env.device->do3100SeriesFwCheck(ctx);
        break;
    case 4:
        env.device->do7500RRFwCheck(ctx);
        break;
    case 5:
        env.device->doDevTrackMapCheck(ctx);
        env.device->do5200FwCheck(ctx);
        break;
    default:
        break;
    }
}
