#pragma once
// What a lap timer mounted as a drive says about itself for the online updates: which model it
// is (CONFIG/Device.sys, and for a VX-K3100P its CONFIG/SYSTEM.CFG), the firmware versions of
// CONFIG/DEVICE.SYS, and the release of its track maps (C_BEACON/TRACKMAP/Release.txt). File
// names are matched without regard to case; the files are read by the one device-file reader.

#include "FwVersions.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

struct DeviceIdentity_S
{
    // 0 none or not known; 1 VX-K3100, 2 VX-K3100P, 3 VX-K3100P2 (or a VX-K3100P configured as
    // one), 4 HB-7500RR, 5 VX-5200RR and VX-5200P.
    int series = 0;
    std::wstring model;
    // The drive root with its trailing separator.
    std::wstring root;
};

// Series of a model text, compared exactly; a VX-K3100P is 2 here (see identifyDeviceOnDrive).
int seriesOfModel(const std::wstring& model);

// The device on one drive: the first identification line naming a known model decides. Series 0
// when the drive holds no Device.sys or names no known model.
DeviceIdentity_S identifyDeviceOnDrive(const CString& root);

// Every drive is examined (a lone device on the first mounted drive is found too). With several
// devices the last one found with a known model gives model, series and root together.
DeviceIdentity_S findAttachedDevice(const std::vector<CString>& roots);

// The version lines of DEVICE.SYS. A key met twice keeps its last value; every value runs to
// the end of its line.
// Series 1 to 3: the first line's text after its first colon (the whole line without one).
std::wstring singleFirmwareVersion(const std::vector<CString>& lines);
// Series 4: "VersionBL" and "VersionAP" from the fourth character after the colon, "VersionBLE"
// from the second.
void readLoggerVersions(const std::vector<CString>& lines, DevFwVersions& versions);
// Series 5: "Boot Version: ", "AP Version: ", "Wireless Version: ", "Font Version: " from just
// behind ": ", "GPS Version: " from the sixth character after the colon.
void readPartVersions(const std::vector<CString>& lines, DevFwUpdateInfo& versions);

// The lines of the device's DEVICE.SYS; empty when it is missing or unreadable.
std::vector<CString> deviceSysLines(const std::wstring& root);
// The first line of the device's track-map Release.txt; empty when missing.
std::wstring deviceTrackMapRelease(const std::wstring& root);

// The font part is newer when the service's number is greater (read as wcstol reads it).
bool fontIsNewer(const std::wstring& online, const std::wstring& device);

struct NewerParts_S
{
    bool bl = false;
    bool ap = false;
    bool font = false;
    bool any() const { return bl || ap || font; }
};
// Boot loader and application by text, font by number.
NewerParts_S newerParts(const DevFwUpdateInfo& online, const DevFwUpdateInfo& device);
