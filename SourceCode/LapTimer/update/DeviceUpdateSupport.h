#pragma once
// Small helpers the device updates share.

#include "Platform/mfc/CString.h"

#include <ctime>
#include <string>

struct DeviceUpdateEnv_S;

// Text `id` of the string tables.
CString updateText(int id);
// The environment's pause (none when it has none) and its clock (the system's when unset).
void pauseFor(const DeviceUpdateEnv_S& env, int ms);
std::time_t timeOf(const DeviceUpdateEnv_S& env);
// Flushes a folder and the file system it is on, so what was written there survives an unplug.
void syncDrive(const std::wstring& folder);
