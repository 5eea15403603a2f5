/*
 * Keeps local copies of the track map package, the firmware parts and the AGPS file for
 * kWifiModel. The three updates of a pass are independent, so a failure in one does not stop the
 * next. The first two share one database row: whichever finds none inserts it. They write versions
 * only after the files are in place, so a failed download is tried again on the next pass. The
 * AGPS file has no stored version and is requested on each pass that has a storage address.
 */
#include "WifiModelDownloads.h"

#include "DebugLog.h"
#include "DevTrackMapFlow.h"
#include "DeviceUpdateSupport.h"
#include "DeviceFwVersions.h"
#include "Download.h"
#include "ShellHelpers.h"
#include "VersionText.h"
#include "WiFiModelVerDb.h"

#include "Platform/Utf.h"

#include <cwchar>
#include <filesystem>

namespace
{
constexpr int kPassPeriodMs = 3600 * 1000;

void ensureFolder(const std::wstring& folder)
{
    // The error code keeps create_directories from throwing. It is not looked at: an existing
    // folder is no error, and a missing one makes the later file placement fail.
    std::error_code ec;
    std::filesystem::create_directories(plat::wideToUtf8(folder), ec);
}

void updateTrackMapCopy(const WifiModelEnv_S& env)
{
    std::wstring release;
    std::wstring checksum;
    if (!env.queryTrackMap || !env.queryTrackMap(release, checksum))
        return;
    WiFiModelVer_S row;
    const bool found = env.versions->queryModelVersion(CString(kWifiModel), &row);
    // An empty stored track text sorts before any release text, so a row without one still gets
    // the download.
    if (found && !versionIsNewer(release, row.track.str()))
        return;
    const CString staging = makeTempWorkFolder();
    if (staging.IsEmpty())
        return;
    const std::wstring path = staging.str() + L"/TrackMap.zip";
    const bool proven = downloadDevTrackMapZip(kWifiModel, checksum, path, env.device, nullptr) &&
                        placeProvenFile(path, env.folder, L"TrackMap.zip");
    // Cleaned up before the result is examined, so the staging folder goes on success and failure
    // alike.
    std::error_code ec;
    std::filesystem::remove_all(plat::wideToUtf8(staging.str()), ec);
    if (!proven)
    {
        writeDebugLog(L"[downloadWiFiModelFiles] track map package ... [fail]\n");
        return;
    }
    // An existing row may already hold firmware versions, so only its track version is set.
    if (found)
    {
        env.versions->setTrackVersion(CString(release));
        return;
    }
    WiFiModelVer_S fresh;
    fresh.model = kWifiModel;
    fresh.track = CString(release);
    env.versions->insertModelVersion(&fresh);
}

void updateFirmwareCopy(const WifiModelEnv_S& env)
{
    DevFwUpdateInfo online;
    if (!env.queryFirmware || !env.queryFirmware(online))
        return;
    WiFiModelVer_S row;
    const bool found = env.versions->queryModelVersion(CString(kWifiModel), &row);
    // Text without leading digits gives 0, which is not newer than a stored font of 0 or more.
    const int font = static_cast<int>(std::wcstol(online.fontVersion.c_str(), nullptr, 10));
    // One newer part is enough to go on: with equal bl and ap texts, font 12 against a stored 11
    // still downloads.
    if (found && !versionIsNewer(online.blVersion, row.bl.str()) && !versionIsNewer(online.apVersion, row.ap.str()) &&
        font <= row.font)
        return;
    const std::wstring folder = env.folder + L"/" + kWifiModel;
    ensureFolder(folder);
    // No device takes part here, so a default record stands in for its versions.
    const DevFwUpdateInfo none;
    if (!downloadFirmwareParts(&online, &none, kWifiModel, folder, env.device, nullptr))
    {
        writeDebugLog(L"[downloadWiFiModelFiles] firmware parts ... [fail]\n");
        return;
    }
    if (found)
    {
        env.versions->updateFirmwareVersions(CString(kWifiModel), CString(online.blVersion), CString(online.apVersion),
                                             font);
        return;
    }
    WiFiModelVer_S fresh;
    fresh.model = kWifiModel;
    fresh.bl = CString(online.blVersion);
    fresh.ap = CString(online.apVersion);
    fresh.font = font;
    env.versions->insertModelVersion(&fresh);
}

void updateAgpsCopy(const WifiModelEnv_S& env, std::time_t rand)
{
    if (env.device.storage.empty())
        return;
    DownloadOptions_S options;
    options.limits.maxAnswerBytes = kAgpsFileLimit;
    downloadToFile(storageAddress(env.device.storage, L"AGPS/UBX/mgaoffline.ubx", true, rand),
                   env.folder + L"/mgaoffline.ubx", nullptr, env.device.cancel, options);
}
} // namespace

void downloadWiFiModelPass(const WifiModelEnv_S& env)
{
    // A missing networkUp function counts as the network being up.
    if (!env.versions || (env.networkUp && !env.networkUp()))
        return;
    ensureFolder(env.folder);
    const std::time_t rand = timeOf(env.device);
    updateTrackMapCopy(env);
    updateFirmwareCopy(env);
    updateAgpsCopy(env, rand);
}

void downloadWiFiModelFiles(const WifiModelEnv_S& env)
{
    if (!env.versions)
        return;
    // The first pass starts at once, the next after a sleep of 3600000 ms, one hour. The loop ends
    // when sleep answers false or is not set.
    do
    {
        if (env.device.cancel && env.device.cancel->load())
            return;
        downloadWiFiModelPass(env);
    } while (env.sleep && env.sleep(kPassPeriodMs));
}
