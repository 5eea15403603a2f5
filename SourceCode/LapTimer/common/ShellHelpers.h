#pragma once
// Small helpers many commands share: the device-model table and its tests, a fresh
// temporary work folder, the used share of a drive, the data folder and the split collector of
// the lap engine.

#include "LapRecords.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CLapGearMgr;

// The folder temporary work folders are made in: the user's own runtime folder
// ($XDG_RUNTIME_DIR), else the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), never a
// folder every user shares. Empty when neither is usable.
CString tempWorkBaseFolder();
// A new empty folder of this process's own in tempWorkBaseFolder() with mode 0700, under an
// unpredictable name nobody can have prepared, locked (flock) while the process lives; empty
// when none can be made. What is left of it is removed at the
// program's end (removeTempWorkFolders), or at a later start when the process was killed
// (removeEndedTempWorkFolders). Its name starts with `prefix` ("lapmira-...").
CString makeTempWorkFolder(const char* prefix = "lapmira-work-");
// True when `path` names something inside a folder that makeTempWorkFolder made in this run.
bool isInsideTempWorkFolder(const CString& path);
// Removes every folder makeTempWorkFolder made in this run (also run at the process's normal
// end).
void removeTempWorkFolders();
// Removes the work folders of processes that have ended without removing theirs (killed, or
// ended by a power loss), in the runtime and the cache folder; a running process's folders
// stay. Returns how many were removed. Run at start.
int removeEndedTempWorkFolders();

// Model name of device type 0 to 6; empty for any other type.
CString getDeviceModelName(int type);
// Types 1 to 5 go through the lap-timer log converter.
bool isRaceLoggerType(int type);
bool isType5200RR(int type);
bool isK2700MZModelName(const CString& name);
bool isMainModelName(const CString& name);
bool isK3100OrK5200ModelName(const CString& name);

// "Lapmira" in the user's documents folder, created when missing, without a trailing separator:
// the data folder of the maps, the tracks and the projects. Any thread may call it.
CString documentsDataFolder();

// Used share of the drive holding `folder`, in whole percent (0 when its size reads 0).
int getDiskUsedPercent(const CString& folder);
// (total - available) / total as whole percent, rounded as "%3.0f" rounds.
int usedPercentOf(uint64_t totalBytes, uint64_t availableBytes);

// The frame-wide list of the split collection; the GUI thread only.
std::vector<SplitRecord_S>& getCollectedSplits();
// The lap engine's split callback for the split collection: keeps the splits of lap 1 and
// drops the others.
void collectSplitCallback(SplitRecord_S split, CLapGearMgr* mgr = nullptr);
