#pragma once
// Small helpers many commands share: the device-model table and its tests, a fresh
// temporary work folder, the used share of a drive, and the shared progress bar.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>

// A new empty folder under the system's temporary folder (its subfolder 1, 2, ... whichever
// is free first); the temporary folder itself when none can be made, empty when there is none.
CString makeTempWorkFolder();

// Model name of device type 0 to 6; empty for any other type.
CString getDeviceModelName(int type);
// Types 1 to 5 go through the lap-timer log converter.
bool isRaceLoggerType(int type);
bool isType5200RR(int type);
bool isK2700MZModelName(const CString& name);
bool isMainModelName(const CString& name);
bool isK3100OrK5200ModelName(const CString& name);

// Used share of the drive holding `folder`, in whole percent (0 when its size reads 0).
int getDiskUsedPercent(const CString& folder);
// (total - available) / total as whole percent, rounded as "%3.0f" rounds.
int usedPercentOf(uint64_t totalBytes, uint64_t availableBytes);

// Moves the shared progress bar, when the window that owns it has installed its handler;
// callable from any thread (the handler hands the position to the GUI thread).
bool setMainProgressPos(int pos);
void setMainProgressHandler(std::function<void(int)> handler);
