#pragma once
// New firmware for the lap timers, fetched from the download storage. The device installs
// whatever image lies in its root folder on its next start, so nothing unproven may ever lie
// there: every file is fetched into a private temporary folder, proven by its MD5 checksum, and
// only then copied beside its target under a hidden name, flushed, renamed into place and the
// drive synced. No checksum, a mismatch or a failed copy places nothing.

#include "UpdateCheck.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// What the device steps of the update check and the Update menu's device commands need.
struct DeviceUpdateEnv_S
{
    // The web service's base address (its /API/ scripts), the download storage's, the maker's site.
    std::wstring service;
    std::wstring storage;
    std::wstring site;
    // The data folder (the track-map working copy lives in its DevAutoMap folder).
    std::wstring dataFolder;
    // The removable drive roots to look at; the system's when unset.
    std::function<std::vector<CString>()> drives;
    // Pauses that keep a step readable; none when unset.
    std::function<void(int ms)> wait;
    // Seconds since 1970 for the "rand" queries; the system clock when unset.
    std::function<std::time_t()> now;
    const std::atomic<bool>* cancel = nullptr;
};

// A firmware file: its path below the storage's "/public/" and its name on the device.
struct FirmwareFile_S
{
    std::wstring storagePath;
    std::wstring fileName;
};

// The single image of series 1 to 3 (the update check chooses by series); false for others.
bool singleImageBySeries(int series, FirmwareFile_S& file);
// The single image by model text (the Update menu chooses by model); false for other models.
bool singleImageByModel(const std::wstring& model, FirmwareFile_S& file);

enum FirmwarePart_E
{
    kPartBl,
    kPartAp,
    kPartFont,
};
// A VX-5200 part: "<model>/firmware/<model without its first three characters>.pbl|.plv", the
// font always "FONT.PLV".
FirmwareFile_S partFile(const std::wstring& model, FirmwarePart_E part);

// Copies a proven file into `folder` as `fileName` (replacing a file of that name in any case):
// a hidden copy first, flushed, then renamed over the target and the drive synced.
bool placeProvenFile(const std::wstring& proven, const std::wstring& folder, const std::wstring& fileName);

// The update check's downloads after a Yes to 787: the check's window, question 907 on a
// mismatch, 1042 or 1043 with 1041 once the files are in place, else 882.
void download3100SeriesFw(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env);
void download5200FwParts(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env);

// The Update menu's downloads: the shared progress, one try each, true when every newer file was
// proven and placed into `folder`.
bool downloadModelFirmware(const std::wstring& model, const std::wstring& checksum, const std::wstring& folder,
                           const DeviceUpdateEnv_S& env, sharedProgress_V* progress);
bool downloadFirmwareParts(const DevFwUpdateInfo* online, const DevFwUpdateInfo* device, const std::wstring& model,
                           const std::wstring& folder, const DeviceUpdateEnv_S& env, sharedProgress_V* progress);
