#pragma once
// The two ways a device track-map package reaches an attached lap timer: inside the update
// check (its window and question box, a retry question on a mismatch) and from the Update
// menu's "Update device tracks..." (the shared progress bar, one try, one closing message).

#include "DevTrackMapInstall.h"
#include "FirmwareDownload.h"

#include <string>

// The package below the storage's "/public/": by series in the check, by model in the menu (so a
// VX-K3100P configured as a P2 gets the P2 package only from the check).
std::wstring trackMapPackageBySeries(int series);
std::wstring trackMapPackageByModel(const std::wstring& model);

// Question 886 with the date of a release text "YYYYMMDD"; missing parts read 0.
CString trackMapQuestion(const std::wstring& release);

// The check's step for series 2, 3 and 5: asks when the service's release is newer than the
// device's, then downloads, proves and installs.
void doDevTrackMapCheck(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env);
void updateDevTrackMaps(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env);

// The menu's download: true only when the package arrived and matches a non-empty checksum.
bool downloadDevTrackMapZip(const std::wstring& model, const std::wstring& checksum, const std::wstring& path,
                            const DeviceUpdateEnv_S& env, sharedProgress_V* progress);
// The menu's worker: download, install, and the one text to show (908 with the count, 906, 876).
CString updateDeviceTracks(const std::wstring& model, const std::wstring& root, const std::wstring& checksum,
                           const DeviceUpdateEnv_S& env, sharedProgress_V* progress);
