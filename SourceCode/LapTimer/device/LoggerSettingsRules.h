#pragma once
// The HB-7500RR settings dialog without its window: the version lines of CONFIG/DEVICE.SYS, the
// drive's used share, and the record the program installs as the factory settings.

#include "SystemCfg.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <vector>

// The four version labels' values, each the text after its line's first colon (as is).
struct DeviceSysVersions_S
{
    CString firmware;   // "AP:" after the line's first character
    CString bootLoader; // "BL:" after the line's first character
    CString ble;        // "BLE:" after the line's first character
    CString serial;     // "SN:" anywhere
    bool hasFirmware = false;
    bool hasBootLoader = false;
    bool hasBle = false;
    bool hasSerial = false;
};

// Each line goes to the first rule it matches, boot loader first; a later line replaces an
// earlier one.
DeviceSysVersions_S parseDeviceSysVersions(const std::vector<CString>& lines);

// The used share of the drive in percent, (total - free) / total; 0 when the drive reads no size
// or cannot be asked.
double driveUsedShare(const CString& root);
// Tests: the drive's total and free bytes; null returns to the system's (statvfs).
void setDriveSpaceReader(std::function<bool(const CString& root, uint64_t& total, uint64_t& available)> reader);

// The factory settings the program ships as DevDefaultConfig/7500RR-Default.CFG: UTC, 10 Hz,
// sleep after 10 minutes, BLE on, buzzer on, logging from 10 km/h.
SystemCfg_S factoryDefaultSystemCfg();
