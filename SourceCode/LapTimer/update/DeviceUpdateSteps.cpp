/*
 * Carries an update context from the mounted drives to a download. scanDeviceVersions has to come
 * first: it sets series, model and root, and gatherVersions then adds the device's versions and
 * the service's answers for that series. The firmware checks compare those fields and pass the
 * result to runCheck, which starts the action only after a yes. A failed query leaves the online
 * fields untouched, so a check then compares whatever they held before.
 */
#include "DeviceUpdateSteps.h"

#include "DebugLog.h"
#include "DeviceFwVersions.h"
#include "DeviceUpdateSupport.h"
#include "GuiServices.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "VersionText.h"
#include "zqJsonReader.h"

#include "Platform/FormatW.h"

namespace
{
constexpr int kQueryTimeoutSeconds = 5;

// The format must take exactly two wide texts, the online one first; being a run-time value, it is
// not checked against them at compile time.
std::wstring line(const wchar_t* format, const std::wstring& online, const std::wstring& device)
{
    return plat::formatWide(plat::runtimeFormat(format), online.c_str(), device.c_str());
}
} // namespace

std::wstring loggerDownloadPage(const std::wstring& site, int displayLanguage)
{
    if (displayLanguage == 1028)
        return site + L"/CH/Download.html";
    if (displayLanguage == 1041)
        return site + L"/Japan/JP-Download.html";
    return site + L"/Download.html";
}

bool queryProductUpdate(const std::wstring& service, const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                        ApiAnswer_S& answer)
{
    std::wstring body;
    // Without a service address, or when the request fails, answer stays as the caller made it.
    if (service.empty() || !postFields(service + L"/API/queryProdUpdate.php", fields, kQueryTimeoutSeconds, &body))
        return false;
    zqJsonReader_C reader;
    answer.root.reset(reader.parseText(body.c_str(), body.size()));
    // The parser can return a tree and still count errors. Such an answer is refused although
    // answer.root already holds it, so callers must go by the return value.
    return answer.root && reader.errorCount() == 0;
}

void CDeviceUpdateSteps::step(UpdateCheckContext& ctx)
{
    if (!ctx.m_pProgress)
        return;
    // gatherVersions sets the count to 0 and the range to 2, and each known series calls this
    // twice, so the window ends at 2 of 2.
    ctx.m_pProgress->setPosition(++m_nPosition);
    if (m_env.wait)
        m_env.wait(500);
}

void CDeviceUpdateSteps::scanDeviceVersions(UpdateCheckContext& ctx)
{
    checkProgress_V* window = ctx.m_pProgress;
    if (window)
    {
        window->setMessage(updateText(872));
        // A provisional range, replaced once the number of drives is known; it stays when there
        // are no drives.
        window->setRange(2);
        window->setPosition(0);
        if (m_env.wait)
            m_env.wait(500);
    }
    const std::vector<CString> roots = m_env.drives ? m_env.drives() : removableDriveRoots();
    if (window && !roots.empty())
        window->setRange(static_cast<int>(roots.size()));
    // Follows the same rule as findAttachedDevice, the last known device wins, but moves the
    // window after each drive.
    DeviceIdentity_S device;
    for (size_t i = 0; i < roots.size(); ++i)
    {
        const DeviceIdentity_S here = identifyDeviceOnDrive(roots[i]);
        if (here.series != 0)
            device = here;
        if (window)
            window->setPosition(static_cast<int>(i + 1));
    }
    // Assigned even when nothing was found, so a repeated scan without a device clears the earlier
    // series, model and root. The version fields are not cleared here.
    ctx.m_nSeries = device.series;
    ctx.m_strModel = device.model;
    ctx.m_strDeviceRoot = device.root;
    if (ctx.m_nSeries != 0)
        gatherVersions(ctx);
}

void CDeviceUpdateSteps::gatherVersions(UpdateCheckContext& ctx)
{
    // Restarted for each gathering, as a leftover count would push the positions past the range.
    m_nPosition = 0;
    if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(updateText(871));
        ctx.m_pProgress->setRange(2);
        ctx.m_pProgress->setPosition(0);
        if (ctx.m_nSeries == 1 && m_env.wait)
            m_env.wait(500);
    }
    const std::wstring& root = ctx.m_strDeviceRoot;
    ApiAnswer_S answer;
    switch (ctx.m_nSeries)
    {
    case 1:
    case 2:
    case 3:
    {
        // Indexed by the series, so the empty entry at 0 must stay to keep 1 to 3 in place.
        static const wchar_t* const products[] = {L"", L"3100", L"3100P", L"3100P2"};
        if (queryProductUpdate(m_env.service, {{L"prod", products[ctx.m_nSeries]}}, answer))
        {
            ctx.m_strOnlineFwVersion = answer.recordText("FW", "ver");
            ctx.m_strOnlineFwChecksum = answer.recordText("FW", "chksum");
            // Series 1 takes no track-map data, neither from the answer nor from the device below.
            if (ctx.m_nSeries != 1)
            {
                ctx.m_strOnlineTrackMapVersion = answer.recordText("trackmap", "release");
                ctx.m_strOnlineTrackMapChecksum = answer.recordText("trackmap", "chksum");
            }
        }
        if (ctx.m_nSeries == 1)
            step(ctx);
        else
        {
            ctx.m_strDevTrackMapRelease = deviceTrackMapRelease(root);
            step(ctx);
        }
        // Read whether or not the query succeeded, so the device's own version is known even
        // without the service.
        ctx.m_strDevFwVersion = singleFirmwareVersion(deviceSysLines(root));
        step(ctx);
        break;
    }
    case 4:
        readLoggerVersions(deviceSysLines(root), ctx.m_devFwVersions);
        step(ctx);
        if (queryProductUpdate(m_env.service, {{L"prod", L"7500RR"}}, answer))
        {
            DevFwVersions& online = ctx.m_onlineFwVersions;
            online.blVersion = answer.text("BL_Ver");
            // The service's FW_ members are the part that the device's file calls VersionAP.
            online.apVersion = answer.text("FW_Ver");
            online.beVersion = answer.text("BE_Ver");
            online.blChecksum = answer.text("BL_Chk");
            online.apChecksum = answer.text("FW_Chk");
            online.beChecksum = answer.text("BE_Chk");
        }
        step(ctx);
        break;
    case 5:
        readPartVersions(deviceSysLines(root), ctx.m_devFwUpdateInfo);
        ctx.m_strDevTrackMapRelease = deviceTrackMapRelease(root);
        step(ctx);
        // Two models share series 5, so the model text goes along with the query to tell them
        // apart.
        if (queryProductUpdate(m_env.service, {{L"prod", L"DevModel"}, {L"model", ctx.m_strModel}}, answer))
        {
            // No wireless or GPS version is taken from the answer; those two online fields keep
            // their earlier value and reach only the log.
            DevFwUpdateInfo& online = ctx.m_onlineFwUpdateInfo;
            online.blVersion = answer.text("BL_Ver");
            online.apVersion = answer.text("AP_Ver");
            online.fontVersion = answer.text("FONT_Ver");
            online.blChecksum = answer.text("BL_Chk");
            online.apChecksum = answer.text("AP_Chk");
            online.fontChecksum = answer.text("FONT_Chk");
        }
        // The same answer object is used again and a new tree replaces the first, so the part
        // texts have to be copied out before this call.
        if (queryProductUpdate(m_env.service, {{L"prod", L"DevTrackMap"}}, answer))
        {
            ctx.m_strOnlineTrackMapVersion = answer.text("trackmap");
            ctx.m_strOnlineTrackMapChecksum = answer.text("trackmap_Chk");
        }
        step(ctx);
        break;
    default:
        break;
    }
}

template <class Action>
void CDeviceUpdateSteps::runCheck(UpdateCheckContext& ctx, const std::vector<std::wstring>& log, bool newer,
                                  Action action)
{
    if (ctx.m_pProgress)
        ctx.m_pProgress->showWindow(false);
    // Used when the caller brought no asker. It lives on this stack frame while ctx points to it,
    // so the action, which may ask for a retry through ctx, has to run before the pointer is taken
    // back below.
    CGuiCheckQuestion ownQuestion;
    if (!ctx.m_pQuestion)
        ctx.m_pQuestion = &ownQuestion;
    for (const std::wstring& entry : log)
        writeDebugLog(entry.c_str());
    if (newer)
    {
        if (ctx.m_pQuestion->askYesNo(updateText(787)))
            action();
    }
    else if (ctx.m_pProgress)
    {
        ctx.m_pProgress->setMessage(updateText(789));
        if (m_env.wait)
            m_env.wait(1000);
    }
    // Only the local asker is withdrawn; one brought by the caller stays set for the next check.
    if (ctx.m_pQuestion == &ownQuestion)
        ctx.m_pQuestion = nullptr;
}

void CDeviceUpdateSteps::doDevTrackMapCheck(UpdateCheckContext& ctx)
{
    // Lends a local asker as runCheck does, around the free function of the same name. The leading
    // :: is needed there, because the plain name would find this method.
    CGuiCheckQuestion ownQuestion;
    if (!ctx.m_pQuestion)
        ctx.m_pQuestion = &ownQuestion;
    ::doDevTrackMapCheck(ctx, m_env);
    if (ctx.m_pQuestion == &ownQuestion)
        ctx.m_pQuestion = nullptr;
}

void CDeviceUpdateSteps::do3100SeriesFwCheck(UpdateCheckContext& ctx)
{
    // The action captures ctx by reference, which holds because runCheck calls it before returning
    // and does not keep it.
    runCheck(ctx,
             {line(L"[do3100SeriesFwCheck] online fw = %s, cur fw = %s\n", ctx.m_strOnlineFwVersion,
                   ctx.m_strDevFwVersion)},
             versionIsNewer(ctx.m_strOnlineFwVersion, ctx.m_strDevFwVersion),
             [&] { download3100SeriesFw(ctx, m_env); });
}

void CDeviceUpdateSteps::do7500RRFwCheck(UpdateCheckContext& ctx)
{
    const DevFwVersions& online = ctx.m_onlineFwVersions;
    const DevFwVersions& device = ctx.m_devFwVersions;
    // One newer part out of the three is enough to ask.
    const bool newer = versionIsNewer(online.apVersion, device.apVersion) ||
                       versionIsNewer(online.blVersion, device.blVersion) ||
                       versionIsNewer(online.beVersion, device.beVersion);
    // This action downloads nothing: a yes opens the maker's page for the display language, and
    // the context stays unchanged.
    runCheck(ctx,
             {line(L"[do7500RRFwCheck] online ap = %s, cur ap = %s\n", online.apVersion, device.apVersion),
              line(L"[do7500RRFwCheck] online bl = %s, cur bl = %s\n", online.blVersion, device.blVersion),
              line(L"[do7500RRFwCheck] online be = %s, cur be = %s\n", online.beVersion, device.beVersion)},
             newer, [&] {
                 guiServices().openWebAddress(
                     CString(loggerDownloadPage(m_env.site, CRegistrySetting::g_GetDisplayLanguage())));
             });
}

void CDeviceUpdateSteps::do5200FwCheck(UpdateCheckContext& ctx)
{
    const DevFwUpdateInfo& online = ctx.m_onlineFwUpdateInfo;
    const DevFwUpdateInfo& device = ctx.m_devFwUpdateInfo;
    // Five pairs are logged, but any() weighs only boot loader, application and font, so a
    // differing wireless or GPS text alone asks nothing. download5200FwParts runs newerParts again
    // on the same two structs and so marks the very parts that led to the question.
    runCheck(ctx,
             {line(L"\n[do5200FwCheck] online bl = %s, cur bl = %s\n", online.blVersion, device.blVersion),
              line(L"[do5200FwCheck] online ap = %s, cur ap = %s\n", online.apVersion, device.apVersion),
              line(L"[do5200FwCheck] online font = %s, cur font = %s\n", online.fontVersion, device.fontVersion),
              line(L"[do5200FwCheck] online wifi = %s, cur wifi = %s\n", online.wifiVersion, device.wifiVersion),
              line(L"[do5200FwCheck] online gps = %s, cur gps = %s\n\n", online.gpsVersion, device.gpsVersion)},
             newerParts(online, device).any(), [&] { download5200FwParts(ctx, m_env); });
}
