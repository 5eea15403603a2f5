#pragma once
// Installs a device track-map package on a lap timer mounted as a drive. The package is unpacked
// into the data folder's DevAutoMap working copy; when the device keeps its own track list, only
// the tracks the package has newer are replaced, else the device's track-map folder is emptied
// and refilled. The device is changed file by file; the order keeps a stopped run safe to
// repeat: track files first, the device's list last.
//
// Two callers report differently: the Update menu on the shared progress bar (menu), and the
// update check on its progress window and question box (check).

#include "CatalogueFetch.h"
#include "CheckedDownload.h"

#include <functional>
#include <string>
#include <vector>

enum TrackMapInstall_E
{
    kInstallDone,
    kInstallRefused,              // the package holds an entry that would leave its folder
    kInstallNoPackageList,        // nothing to install: no list after unpacking
    kInstallPackageListUnreadable,
    kInstallDeviceListUnreadable,
    kInstallDeleteFailed,         // the full copy could not empty the device folder
    kInstallCopyFailed,           // the full copy could not (or would not be able to) copy a file
};

struct TrackMapInstallEnv_S
{
    std::wstring zipPath;
    // The working copy (the data folder's DevAutoMap).
    std::wstring workFolder;
    // The device's drive root, with its trailing separator.
    std::wstring deviceRoot;
    // Check flow when set: progress in `window`, outcome boxes through `question`.
    bool checkFlow = false;
    sharedProgress_V* shared = nullptr;
    checkProgress_V* window = nullptr;
    checkQuestion_V* question = nullptr;
    // The pauses that keep the check's window readable; none when unset.
    std::function<void(int ms)> wait;
    // Clear: the working copy is unpacked already and zipPath is not read.
    bool unpack = true;
};

struct TrackMapInstallResult_S
{
    TrackMapInstall_E outcome = kInstallNoPackageList;
    bool fullCopy = false;
    // Tracks installed: the changed tracks by comparison, (files - 3) / 2 by full copy.
    int count = 0;
    // By comparison: the changed tracks in the order they were installed.
    std::vector<std::wstring> changed;
};

TrackMapInstallResult_S installDevTrackMaps(const TrackMapInstallEnv_S& env);

// The check flow's word on an installation: 908 with the details of UpdateTrackList.txt, the
// package's PDF after a full copy, 876 or 906 for the failures.
void reportCheckInstall(const TrackMapInstallResult_S& result, const TrackMapInstallEnv_S& env);

// UpdateTrackList.txt for `names`: each padded to eight characters, five to a line, separated
// by commas, in the ANSI code page without a byte-order mark or a last line end.
std::string formatUpdateTrackList(const std::vector<std::wstring>& names);

// A list name may become part of a path only when it is one plain file name: no separator, not
// "." or "..". The empty name is no file name either (its entry is counted, nothing is touched).
bool isPlainTrackName(const std::wstring& name);

// Longest pause sum of one installation, however many tracks it has.
constexpr int kInstallPauseBudgetMs = 10000;
