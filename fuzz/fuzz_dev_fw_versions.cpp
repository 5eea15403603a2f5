// What the online updates read from a lap timer mounted as a drive: the model lines of
// CONFIG/Device.sys (and for a VX-K3100P the value in CONFIG/SYSTEM.CFG), the firmware version
// lines of the same file, and the first line of C_BEACON/TRACKMAP/Release.txt, each read alone
// and through the update check's device steps (offline, so no query leaves). The first byte
// picks the names' spelling and which files the drive holds; the rest is
// "<Device.sys>@@@@<SYSTEM.CFG>@@@@<Release.txt>".
//
// A device found without a known model, on another root or as another series than its model
// and configuration give, a version that is not the end of one line of the file, a line that
// still holds its line feed, a field the reader has no key for changed, or steps that see
// another device than the reader fail the run.
#include "FuzzSupport.h"

#include "DebugLog.h"
#include "DeviceFwVersions.h"
#include "DeviceUpdateSteps.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kUnread = L"(unread)";

struct Spelling_S
{
    const char* config;
    const char* deviceSys;
    const char* systemCfg;
    const char* trackMaps;
};
// The firmware writes its names in whatever case it chose.
const Spelling_S kSpellings[] = {
    {"CONFIG", "Device.sys", "SYSTEM.CFG", "C_BEACON/TRACKMAP/Release.txt"},
    {"config", "DEVICE.SYS", "system.cfg", "c_beacon/trackmap/RELEASE.TXT"},
    {"Config", "device.SYS", "System.Cfg", "C_Beacon/TrackMap/release.txt"},
    {"CONFIG", "DEVICE.sys", "SYSTEM.cfg", "C_BEACON/trackmap/Release.TXT"},
};

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whether `value` is the end of some line: every value runs to the end of its line.
bool endOfALine(const std::wstring& value, const std::vector<CString>& lines)
{
    for (const CString& line : lines)
        if (line.str().size() >= value.size() && line.str().ends_with(value))
            return true;
    return false;
}

void readFrom(const std::wstring& value, const std::vector<CString>& lines, const char* what)
{
    if (value != kUnread && !endOfALine(value, lines))
        fuzz::fail(std::string(what) + " is not the end of a line of DEVICE.SYS");
}

void unchanged(const std::wstring& value, const char* what)
{
    if (value != kUnread)
        fuzz::fail(std::string(what) + " changed, though no line can name it");
}

// A CR LF's CR goes with its line end; a CR before it is the line's own.
void checkLines(const std::vector<CString>& lines, const char* what)
{
    for (const CString& line : lines)
        if (line.str().find(L'\n') != std::wstring::npos)
            fuzz::fail(std::string(what) + " kept a line feed");
}

int expectedSeries(const std::wstring& model, bool configuredP2)
{
    const int series = seriesOfModel(model);
    return series == 2 && configuredP2 ? 3 : series;
}

// Whether a model line ("<model> ... for identification") of the file names `model`.
bool namedByALine(const std::wstring& model, const std::vector<CString>& lines)
{
    for (const CString& line : lines)
    {
        const size_t at = line.str().find(L"for identification");
        if (at != std::wstring::npos && at > 0 && line.str().starts_with(model + L" "))
            return true;
    }
    return false;
}

class NoQuestion : public checkQuestion_V
{
public:
    bool askYesNo(const CString&) override { return false; }
    void confirm(const CString&) override {}
    void confirmWithDetails(const CString&, const CString&) override {}
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const std::string deviceSys = in.part("@@@@");
    const std::string systemCfg = in.part("@@@@");
    const std::string release(reinterpret_cast<const char*>(in.rest()), in.restSize());
    const Spelling_S& names = kSpellings[(flags >> 3) % 4];
    const bool hasDeviceSys = !(flags & 1);
    const bool hasSystemCfg = flags & 2;
    const bool hasRelease = flags & 4;

    const std::string base = fuzz::scratch() + "/fwdrive";
    const std::string drive = base + "/drive/"; // with its separator, as the drive lists give it
    const std::string config = drive + names.config;
    fuzz::resetFolder(base + "/empty");
    fuzz::resetFolder(base + "/drive");
    std::filesystem::create_directories(config);
    if (hasDeviceSys)
        put(config + "/" + names.deviceSys, deviceSys);
    if (hasSystemCfg)
        put(config + "/" + names.systemCfg, systemCfg);
    if (hasRelease)
    {
        std::filesystem::create_directories(std::filesystem::path(drive + names.trackMaps).parent_path());
        put(drive + names.trackMaps, release);
    }
    const CString root(fuzz::wide(drive));
    const bool configuredP2 = hasSystemCfg && systemCfg.size() >= 52 &&
                              (static_cast<uint8_t>(systemCfg[50]) | static_cast<uint8_t>(systemCfg[51]) << 8) == 3333;

    const std::vector<CString> lines = deviceSysLines(root.str());
    if (!hasDeviceSys && !lines.empty())
        fuzz::fail("lines read from a drive without DEVICE.SYS");
    checkLines(lines, "DEVICE.SYS");

    const DeviceIdentity_S device = identifyDeviceOnDrive(root);
    if (device.series == 0)
    {
        if (!device.model.empty() || !device.root.empty())
            fuzz::fail("no device, yet a model or a root");
    }
    else
    {
        if (device.root != root.str())
            fuzz::fail("the device was found on another root");
        if (device.series != expectedSeries(device.model, configuredP2))
            fuzz::fail("the series is not the one of the model and its configuration");
        if (!namedByALine(device.model, lines))
            fuzz::fail("a model no line of Device.sys names");
    }
    const DeviceIdentity_S attached = findAttachedDevice({root, CString(fuzz::wide(base + "/empty/"))});
    if (attached.series != device.series || attached.model != device.model || attached.root != device.root)
        fuzz::fail("the attached device is not the one on its drive");

    const std::wstring single = singleFirmwareVersion(lines);
    if (lines.empty() ? !single.empty() : !lines.front().str().ends_with(single))
        fuzz::fail("the single version is not the end of the first line");

    DevFwVersions logger{kUnread, kUnread, kUnread, kUnread, kUnread, kUnread};
    readLoggerVersions(lines, logger);
    readFrom(logger.blVersion, lines, "the logger's boot loader version");
    readFrom(logger.apVersion, lines, "the logger's application version");
    readFrom(logger.beVersion, lines, "the logger's BLE version");
    unchanged(logger.blChecksum, "a logger checksum");
    unchanged(logger.apChecksum, "a logger checksum");
    unchanged(logger.beChecksum, "a logger checksum");

    DevFwUpdateInfo parts{kUnread, kUnread, kUnread, kUnread, kUnread, kUnread, kUnread, kUnread, kUnread, kUnread};
    readPartVersions(lines, parts);
    readFrom(parts.blVersion, lines, "the boot version");
    readFrom(parts.apVersion, lines, "the AP version");
    readFrom(parts.wifiVersion, lines, "the wireless version");
    readFrom(parts.fontVersion, lines, "the font version");
    readFrom(parts.gpsVersion, lines, "the GPS version");
    for (const std::wstring* sum : {&parts.blChecksum, &parts.apChecksum, &parts.wifiChecksum, &parts.fontChecksum,
                                    &parts.gpsChecksum})
        unchanged(*sum, "a part checksum");
    if (newerParts(parts, parts).any())
        fuzz::fail("a device's own parts are newer than themselves");

    const std::wstring maps = deviceTrackMapRelease(root.str());
    if (!hasRelease && !maps.empty())
        fuzz::fail("a track-map release read from a drive without Release.txt");
    if (maps.find(L'\n') != std::wstring::npos)
        fuzz::fail("the track-map release kept a line feed");

    // The update check's device steps see the same device and versions; with every online
    // version newer, each check logs its lines and asks.
    restartDebugLog();
    DeviceUpdateEnv_S env;
    env.drives = [&] { return std::vector<CString>{root}; };
    CDeviceUpdateSteps steps(env);
    NoQuestion question;
    UpdateCheckContext ctx;
    ctx.m_pQuestion = &question;
    steps.scanDeviceVersions(ctx);
    if (ctx.m_nSeries != device.series || ctx.m_strModel != device.model || ctx.m_strDeviceRoot != device.root)
        fuzz::fail("the update check's steps found another device");
    const std::wstring newest(1, L'\xFFFF');
    switch (ctx.m_nSeries)
    {
    case 1:
    case 2:
    case 3:
        if (ctx.m_strDevFwVersion != single || (ctx.m_nSeries != 1 && ctx.m_strDevTrackMapRelease != maps))
            fuzz::fail("the steps read other versions");
        ctx.m_strOnlineFwVersion = newest;
        steps.do3100SeriesFwCheck(ctx);
        break;
    case 4:
        if (ctx.m_devFwVersions.apVersion != (logger.apVersion == kUnread ? L"" : logger.apVersion))
            fuzz::fail("the steps read another logger version");
        ctx.m_onlineFwVersions.apVersion = newest;
        steps.do7500RRFwCheck(ctx);
        break;
    case 5:
        if (ctx.m_devFwUpdateInfo.fontVersion != (parts.fontVersion == kUnread ? L"" : parts.fontVersion) ||
            ctx.m_strDevTrackMapRelease != maps)
            fuzz::fail("the steps read other part versions");
        ctx.m_onlineFwUpdateInfo.fontVersion = L"2147483647";
        ctx.m_onlineFwUpdateInfo.apVersion = newest;
        steps.do5200FwCheck(ctx);
        break;
    default:
        break;
    }
    return 0;
}
