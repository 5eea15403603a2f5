#pragma once
// Local copies of what the WiFi lap timer (VX-5200RR) may need, kept current in the background:
// its track-map package, its firmware parts and the assisted-GPS file. The WiFi windows upload
// them later. WiFiModelVer remembers which versions the copies are, so each is fetched again only
// when the service offers a newer one; a version is stored only once its files were proven, so a
// failed download is tried again on the next pass.

#include "FirmwareDownload.h"
#include "FwVersions.h"

#include <atomic>
#include <functional>
#include <string>

class CWiFiModelVerDb;

inline constexpr const wchar_t* kWifiModel = L"VX-5200RR";
// The assisted-GPS file is small; anything far larger is not it.
inline constexpr size_t kAgpsFileLimit = size_t(8) << 20;

struct WifiModelEnv_S
{
    // The folder of the copies (the application-data folder) and the download storage.
    std::wstring folder;
    DeviceUpdateEnv_S device;
    CWiFiModelVerDb* versions = nullptr;
    std::function<bool()> networkUp;
    std::function<bool(std::wstring& release, std::wstring& checksum)> queryTrackMap;
    std::function<bool(DevFwUpdateInfo& parts)> queryFirmware;
    // Sleeps up to `ms`; false when the program is closing (it wakes at once then).
    std::function<bool(int ms)> sleep;
};

// One pass: the package, the firmware, then the assisted-GPS file, each only when due.
void downloadWiFiModelPass(const WifiModelEnv_S& env);
// Passes an hour apart until closing; nothing without a version store.
void downloadWiFiModelFiles(const WifiModelEnv_S& env);
