#pragma once
// The versions and checksums the service names for a device's firmware: one image, the
// logger's three parts, or the parts of the other models.

#include <string>

struct FwVersionChecksum
{
    std::wstring version;
    std::wstring checksum;
};

struct DevFwVersions
{
    std::wstring blVersion;
    std::wstring apVersion;
    std::wstring beVersion;
    std::wstring blChecksum;
    std::wstring apChecksum;
    std::wstring beChecksum;
};

struct DevFwUpdateInfo
{
    std::wstring blVersion;
    std::wstring apVersion;
    std::wstring wifiVersion;
    std::wstring fontVersion;
    std::wstring gpsVersion;
    std::wstring blChecksum;
    std::wstring apChecksum;
    std::wstring wifiChecksum;
    std::wstring fontChecksum;
    std::wstring gpsChecksum;
};
