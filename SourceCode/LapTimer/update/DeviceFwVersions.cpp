/*
 * Turns the text files of a mounted lap timer into a model, a series number and version texts, and
 * compares those versions with the online ones. The series found from the identification lines
 * decides which reader fits the lines of deviceSysLines: singleFirmwareVersion, readLoggerVersions
 * or readPartVersions. The last two write a field only when its key is met, so a missing line
 * leaves the caller's value as it was. No state is kept between calls.
 */
#include "DeviceFwVersions.h"

#include "DeviceWatcher.h"
#include "RemovableDrives.h"
#include "VersionText.h"

#include "Platform/Utf.h"

#include <cwchar>
#include <fstream>

namespace
{
// The text from `offset` characters after position `colon`; empty when the line is shorter.
std::wstring valueAfter(const std::wstring& line, size_t colon, size_t offset)
{
    const size_t start = colon + offset;
    // substr throws when its start lies past the end, so a line cut short has to be caught here.
    return start < line.size() ? line.substr(start) : std::wstring();
}

// The unsigned 16-bit value at byte 50 of SYSTEM.CFG, which 3333 marks as a VX-K3100P2.
bool configuredAsP2(const CString& root)
{
    const CString path = findDeviceFile(root, L"CONFIG/SYSTEM.CFG");
    if (path.IsEmpty())
        return false;
    std::ifstream in(plat::wideToUtf8(path.str()), std::ios::binary);
    unsigned char bytes[2] = {0, 0};
    in.seekg(50);
    // A file of fewer than 52 bytes fails here, as does one that did not open; the device then
    // stays series 2.
    if (!in.read(reinterpret_cast<char*>(bytes), 2))
        return false;
    // Low byte first: 3333 is 0x0D05, so the file holds 05 at byte 50 and 0D at byte 51.
    return (bytes[0] | (bytes[1] << 8)) == 3333;
}
} // namespace

int seriesOfModel(const std::wstring& model)
{
    static const struct
    {
        const wchar_t* model;
        int series;
    } table[] = {{L"VX-K3100", 1},  {L"VX-K3100P", 2}, {L"VX-K3100P2", 3},
                 {L"HB-7500RR", 4}, {L"VX-5200RR", 5}, {L"VX-5200P", 5}};
    for (const auto& row : table)
    {
        // Whole texts are compared, because VX-K3100 is also the start of two other rows.
        if (model == row.model)
            return row.series;
    }
    return 0;
}

DeviceIdentity_S identifyDeviceOnDrive(const CString& root)
{
    DeviceIdentity_S found;
    std::vector<CString> lines;
    const CString path = findDeviceFile(root, L"CONFIG/Device.sys");
    if (path.IsEmpty() || !readDeviceTextLines(path, lines))
        return found;
    for (const CString& line : lines)
    {
        // One line at a time through the watcher's rule, so both read identification alike.
        const std::wstring model = deviceModelFromSysLines({line}).str();
        if (model.empty())
            continue;
        const int series = seriesOfModel(model);
        // An unknown model does not end the search; a later line may still name a known one.
        if (series == 0)
            continue;
        // SYSTEM.CFG is opened only for series 2. The model keeps the text read from the file even
        // when the series is raised from 2 to 3.
        found.series = series == 2 && configuredAsP2(root) ? 3 : series;
        found.model = model;
        found.root = root.str();
        break;
    }
    return found;
}

DeviceIdentity_S findAttachedDevice(const std::vector<CString>& roots)
{
    DeviceIdentity_S device;
    for (const CString& root : roots)
    {
        const DeviceIdentity_S here = identifyDeviceOnDrive(root);
        // A drive without a known device must not overwrite an earlier find: series 5 on the first
        // drive and 0 on the second still gives 5.
        if (here.series != 0)
            device = here;
    }
    return device;
}

std::wstring singleFirmwareVersion(const std::vector<CString>& lines)
{
    if (lines.empty())
        return {};
    const std::wstring& line = lines.front().str();
    const size_t colon = line.find(L':');
    // A blank behind the colon stays in the value. A colon at the very end gives an empty text, as
    // substr accepts a start equal to the length.
    return colon == std::wstring::npos ? line : line.substr(colon + 1);
}

void readLoggerVersions(const std::vector<CString>& lines, DevFwVersions& versions)
{
    for (const CString& text : lines)
    {
        const std::wstring& line = text.str();
        const size_t colon = line.find(L':');
        if (colon == std::wstring::npos || colon == 0)
            continue;
        // The key is the whole text before the colon, since VersionBL is also the start of
        // VersionBLE.
        const std::wstring key = line.substr(0, colon);
        if (key == L"VersionBL")
            versions.blVersion = valueAfter(line, colon, 4);
        else if (key == L"VersionAP")
            versions.apVersion = valueAfter(line, colon, 4);
        else if (key == L"VersionBLE")
            versions.beVersion = valueAfter(line, colon, 2);
    }
}

void readPartVersions(const std::vector<CString>& lines, DevFwUpdateInfo& versions)
{
    const struct
    {
        const wchar_t* prefix;
        std::wstring DevFwUpdateInfo::*field;
        size_t offset;
    } keys[] = {
        {L"Boot Version: ", &DevFwUpdateInfo::blVersion, 2},
        {L"AP Version: ", &DevFwUpdateInfo::apVersion, 2},
        {L"Wireless Version: ", &DevFwUpdateInfo::wifiVersion, 2},
        {L"Font Version: ", &DevFwUpdateInfo::fontVersion, 2},
        {L"GPS Version: ", &DevFwUpdateInfo::gpsVersion, 6},
    };
    for (const CString& text : lines)
    {
        const std::wstring& line = text.str();
        for (const auto& key : keys)
        {
            // Searching backwards from position 0 can match only at the start of the line.
            if (line.rfind(key.prefix, 0) == 0)
            {
                // The prefix contains the line's first colon, so find gives the one that ends the
                // key. For "GPS Version: " that is position 11, and the value starts at 17, four
                // characters behind the prefix.
                versions.*key.field = valueAfter(line, line.find(L':'), key.offset);
                break;
            }
        }
    }
}

std::vector<CString> deviceSysLines(const std::wstring& root)
{
    std::vector<CString> lines;
    const CString path = findDeviceFile(CString(root), L"CONFIG/DEVICE.SYS");
    if (path.IsEmpty() || !readDeviceTextLines(path, lines))
        lines.clear();
    return lines;
}

std::wstring deviceTrackMapRelease(const std::wstring& root)
{
    std::vector<CString> lines;
    const CString path = findDeviceFile(CString(root), L"C_BEACON/TRACKMAP/Release.txt");
    if (path.IsEmpty() || !readDeviceTextLines(path, lines) || lines.empty())
        return {};
    return lines.front().str();
}

bool fontIsNewer(const std::wstring& online, const std::wstring& device)
{
    // Numbers order "12" above "9", which a text comparison would not. wcstol stops at the first
    // character that is no digit and gives 0 without a number, so "1.9" and "1.2" count as equal.
    return std::wcstol(online.c_str(), nullptr, 10) > std::wcstol(device.c_str(), nullptr, 10);
}

NewerParts_S newerParts(const DevFwUpdateInfo& online, const DevFwUpdateInfo& device)
{
    NewerParts_S parts;
    // Wireless and GPS versions take no part in the comparison, although readPartVersions fills
    // them.
    parts.bl = versionIsNewer(online.blVersion, device.blVersion);
    parts.ap = versionIsNewer(online.apVersion, device.apVersion);
    parts.font = fontIsNewer(online.fontVersion, device.fontVersion);
    return parts;
}
