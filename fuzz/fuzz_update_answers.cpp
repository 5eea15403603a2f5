// The web service's answers to the online updates: the program version (the update check's
// query and the Update menu's), the device track-map release, the firmware of each kind of
// device and the maker's news count, then the downloads they lead to. The installer is fetched
// from the download storage and proven by the answer's checksum, from the Update menu and from
// the update check (one retry); the update check's device steps read a lap timer on a drive,
// ask, fetch its firmware from the storage and place what is proven on the drive (one retry).
// The first byte picks the request; then the answer, "@@@@", the second answer (a VX-5200's
// track-map query), "@@@@", and the bytes every storage file has. A loopback HTTPS service
// answers.
//
// A version or checksum read from a record the answer lacks, an installer started or reported
// proven whose digest is not the checksum named, an unproven installer left behind, a file on
// the drive that is not the proven firmware, a staging folder left behind, or a change outside
// the drive fail the run.
#include "NewPaths.h"
#include "WebEnv.h"

#include "DeviceFwVersions.h"
#include "DeviceUpdateSteps.h"
#include "InstallerDownload.h"
#include "ShellHelpers.h"
#include "UpdateCheck.h"
#include "VersionText.h"
#include "support/FakeGuiServices.h"
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include "Platform/Utf.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kDeviceKinds = 6;
constexpr int kKinds = 10 + kDeviceKinds;

// The lap timers of the device steps: the model line and the versions it carries.
const struct
{
    const wchar_t* model;
    const char* deviceSys;
} kDevices[kDeviceKinds] = {
    {L"VX-K3100", "FW:1.0\r\nVX-K3100 K for identification\r\n"},
    {L"VX-K3100P", "FW:1.0\r\nVX-K3100P P for identification\r\n"},
    {L"VX-K3100P2", "FW:1.0\r\nVX-K3100P2 P2 for identification\r\n"},
    {L"HB-7500RR", "HB-7500RR logger for identification\r\nVersionBL:   1.0\r\nVersionAP:   1.0\r\nVersionBLE:x1.0\r\n"},
    {L"VX-5200RR", "VX-5200RR for identification\r\nBoot Version: 1.0\r\nAP Version: 1.0\r\nFont Version: 1\r\n"},
    {L"VX-5200P", "VX-5200P for identification\r\nBoot Version: 1.0\r\nAP Version: 1.0\r\nFont Version: 1\r\n"},
};

std::wstring md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const wchar_t hex[] = L"0123456789ABCDEF";
    std::wstring out;
    for (unsigned int i = 0; i < size; ++i)
        out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return out;
}

// The service's checksum names the bytes: the digest's hexadecimal digits in either case.
bool names(const std::wstring& checksum, const std::string& bytes)
{
    std::wstring upper = checksum;
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'f')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper == md5Hex(bytes);
}

std::string contents(const std::wstring& path)
{
    std::ifstream in(plat::wideToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the answer (as the HTTP layer hands it over) holds `record` as an object.
bool hasRecord(const std::string& answer, const char* record)
{
    zqJsonReader_C reader;
    const std::wstring text = plat::utf8ToWide(answer);
    std::unique_ptr<zqJsonValue_C> root(reader.parseText(text.c_str(), text.size()));
    const zqJsonObject* object = root->getObject();
    if (!object)
        return false;
    const auto it = object->find(plat::utf8ToWide(record));
    return it != object->end() && it->second && it->second->getObject();
}

void fromRecord(const std::string& answer, const char* record, const std::wstring& version,
                const std::wstring& checksum)
{
    if (!hasRecord(answer, record) && (!version.empty() || !checksum.empty()))
        fuzz::fail(std::string("a text read though the answer has no ") + record + " record");
}

// Boxes and questions are recorded, addresses not opened.
testenv::FakeGuiServices& gui()
{
    static testenv::FakeGuiServices fake;
    static const bool installed = (setGuiServices(&fake), true);
    (void)installed;
    return fake;
}

class RecordingLauncher : public installerLauncher_V
{
public:
    bool startInstaller(const std::wstring& path, const std::wstring& version) override
    {
        started.push_back({path, contents(path), version});
        return true;
    }
    struct Start_S
    {
        std::wstring path;
        std::string bytes;
        std::wstring version;
    };
    std::vector<Start_S> started;
};

// Yes to taking the update, once yes to trying a mismatched download again.
class Question : public checkQuestion_V
{
public:
    bool askYesNo(const CString&) override { return true; }
    bool askRetry(const CString&) override { return retries++ == 0; }
    void confirm(const CString&) override {}
    void confirmWithDetails(const CString&, const CString&) override {}
    int retries = 0;
};

void checkStarts(const RecordingLauncher& launcher, const std::wstring& checksum, const std::wstring& version,
                 const std::string& installer)
{
    for (const RecordingLauncher::Start_S& start : launcher.started)
    {
        if (start.bytes != installer || !names(checksum, start.bytes))
            fuzz::fail("an installer started that the checksum does not name");
        if (start.version != version)
            fuzz::fail("the installer started as another version");
    }
}

void menuInstaller(fuzz::WebEnv& env, const std::string& answer, const std::string& installer)
{
    std::wstring version;
    std::wstring checksum;
    if (!env.client().queryAppUpdate(version, checksum) || !versionIsNewer(version, kProgramVersion))
        return;
    RecordingLauncher launcher;
    const InstallerRun_S run =
        downloadInstaller(CWebApiClient::storageAddress(), checksum, version, nullptr, launcher, nullptr);
    const bool proven = names(checksum, installer);
    if ((run.outcome == kDownloadVerified) != proven)
        fuzz::fail(proven ? "a proven installer not taken" : "an installer reported proven that is not");
    if (launcher.started.size() != (proven ? 1u : 0u))
        fuzz::fail("the installer was not started once when proven");
    checkStarts(launcher, checksum, version, installer);
    std::error_code ec;
    if (!proven && fs::exists(plat::wideToUtf8(run.path), ec))
        fuzz::fail("an unproven installer was left behind");
    fromRecord(answer, "application", version, checksum);
}

void checkInstaller(const std::string& answer, const std::string& installer)
{
    RecordingLauncher launcher;
    Question question;
    UpdateCheckContext ctx;
    ctx.m_pQuestion = &question;
    UpdateCheckEnv_S env;
    env.queryApp = [](std::wstring& version, std::wstring& checksum) {
        return queryAppVersion(CWebApiClient::serviceAddress(), version, checksum);
    };
    env.launcher = &launcher;
    env.storage = CWebApiClient::storageAddress();
    runUpdateCheck(ctx, env);
    fromRecord(answer, "application", ctx.m_strOnlineAppVersion, ctx.m_strOnlineAppChecksum);
    const bool proven = versionIsNewer(ctx.m_strOnlineAppVersion, kProgramVersion) &&
                        names(ctx.m_strOnlineAppChecksum, installer);
    if (ctx.m_bInstallerStarted != proven || launcher.started.size() != (proven ? 1u : 0u))
        fuzz::fail(proven ? "a proven installer not started" : "an installer started that is not proven");
    checkStarts(launcher, ctx.m_strOnlineAppChecksum, ctx.m_strOnlineAppVersion, installer);
}

void deviceSteps(int device, const std::string& answer, const std::string& files)
{
    const std::string drive = fuzz::scratch() + "/updrive";
    fuzz::resetFolder(drive);
    fs::create_directories(drive + "/CONFIG");
    std::ofstream(drive + "/CONFIG/Device.sys", std::ios::binary) << kDevices[device].deviceSys;
    const std::set<std::string> before = fuzz::listTree(drive);

    Question question;
    UpdateCheckContext ctx;
    ctx.m_pQuestion = &question;
    DeviceUpdateEnv_S env;
    env.service = CWebApiClient::serviceAddress();
    env.storage = CWebApiClient::storageAddress();
    env.drives = [&] { return std::vector<CString>{CString(fuzz::wide(drive + "/"))}; };
    CDeviceUpdateSteps steps(env);
    steps.scanDeviceVersions(ctx);
    if (ctx.m_strModel != kDevices[device].model)
        fuzz::fail("the steps did not find the drive's device");
    // What a yes to every question places: a newer image or all newer parts, each proven.
    size_t expected = 0;
    switch (ctx.m_nSeries)
    {
    case 1:
    case 2:
    case 3:
        fromRecord(answer, "FW", ctx.m_strOnlineFwVersion, ctx.m_strOnlineFwChecksum);
        if (ctx.m_nSeries != 1)
            fromRecord(answer, "trackmap", ctx.m_strOnlineTrackMapVersion, ctx.m_strOnlineTrackMapChecksum);
        steps.do3100SeriesFwCheck(ctx);
        expected = versionIsNewer(ctx.m_strOnlineFwVersion, ctx.m_strDevFwVersion) &&
                   names(ctx.m_strOnlineFwChecksum, files);
        break;
    case 4:
        steps.do7500RRFwCheck(ctx);
        break;
    default:
    {
        steps.do5200FwCheck(ctx);
        const DevFwUpdateInfo& online = ctx.m_onlineFwUpdateInfo;
        const NewerParts_S newer = newerParts(online, ctx.m_devFwUpdateInfo);
        if ((!newer.bl || names(online.blChecksum, files)) && (!newer.ap || names(online.apChecksum, files)) &&
            (!newer.font || names(online.fontChecksum, files)))
            expected = size_t(newer.bl) + size_t(newer.ap) + size_t(newer.font);
        break;
    }
    }

    const std::vector<std::wstring> checksums = {ctx.m_strOnlineFwChecksum, ctx.m_onlineFwUpdateInfo.blChecksum,
                                                 ctx.m_onlineFwUpdateInfo.apChecksum,
                                                 ctx.m_onlineFwUpdateInfo.fontChecksum};
    size_t placed = 0;
    for (const std::string& path : fuzz::listTree(drive))
    {
        if (before.count(path))
            continue;
        bool named = false;
        for (const std::wstring& checksum : checksums)
            named = named || names(checksum, files);
        if (path.find('/', drive.size() + 1) != std::string::npos || contents(fuzz::wide(path)) != files || !named)
            fuzz::fail("a file on the drive that is no proven firmware: " + path);
        ++placed;
    }
    if (placed != expected)
        fuzz::fail("the proven firmware was not placed on the drive");
    for (const std::string& name : fuzz::topLevel(plat::wideToUtf8(tempWorkBaseFolder().str())))
        if (name.starts_with("lapmira-work-"))
            fuzz::fail("the firmware's staging folder was left behind: " + name);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::WebEnv env;
    fuzz::forbidPrograms();
    gui().reset();
    fuzz::Input in(data, size);
    const int kind = in.byte() % kKinds;
    const std::string answer = in.part("@@@@");
    const std::string second = in.part("@@@@");
    const std::string files(reinterpret_cast<const char*>(in.rest()), in.restSize());
    // A VX-5200's steps ask for its parts, then for the track maps.
    env.service().respond("queryProdUpdate", [answer, second, kind](const testenv::WebRequest_S& request) {
        return kind >= 10 && request.field("prod") == "DevTrackMap" ? second : answer;
    });
    env.service().answer("queryNewsCnt", answer);
    env.service().serveStorage(plat::wideToUtf8(kInstallerOnStorage), files);
    for (int series = 1; series <= 3; ++series)
    {
        FirmwareFile_S file;
        singleImageBySeries(series, file);
        env.service().serveStorage(plat::wideToUtf8(file.storagePath), files);
    }
    for (const auto& device : kDevices)
        for (FirmwarePart_E part : {kPartBl, kPartAp, kPartFont})
            env.service().serveStorage(plat::wideToUtf8(partFile(device.model, part).storagePath), files);
    CWebApiClient& client = env.client();
    std::error_code ec;
    fs::create_directories(fuzz::scratch() + "/updrive", ec);
    fuzz::NewPaths paths;
    paths.begin();

    std::wstring version;
    std::wstring checksum;
    switch (kind)
    {
    case 0:
        if (queryAppVersion(CWebApiClient::serviceAddress(), version, checksum))
            fromRecord(answer, "application", version, checksum);
        break;
    case 1:
        if (client.queryAppUpdate(version, checksum))
            fromRecord(answer, "application", version, checksum);
        break;
    case 2:
        if (client.queryDevTrackMapUpdate(version, checksum, L"VX-K3100P2"))
            fromRecord(answer, "trackmap", version, checksum);
        break;
    case 3:
        client.queryDevTrackMapUpdate(version, checksum, L"VX-5200RR");
        break;
    case 4:
    {
        FwVersionChecksum single;
        if (client.queryDevFirmwareUpdate(L"VX-K3100", &single, nullptr, nullptr))
            fromRecord(answer, "FW", single.version, single.checksum);
        break;
    }
    case 5:
    {
        DevFwVersions logger;
        client.queryDevFirmwareUpdate(L"HB-7500RR", nullptr, &logger, nullptr);
        break;
    }
    case 6:
    {
        DevFwUpdateInfo parts;
        client.queryDevFirmwareUpdate(L"VX-5200P", nullptr, nullptr, &parts);
        break;
    }
    case 7:
        client.queryNewsCount(L"DE");
        break;
    case 8:
        menuInstaller(env, answer, files);
        break;
    case 9:
        checkInstaller(answer, files);
        break;
    default:
        deviceSteps(kind - 10, answer, files);
        break;
    }
    // What a run leaves in its private folders goes at its end; here after every input.
    removeTempWorkFolders();
    paths.check("the update", {fuzz::scratch() + "/updrive"});
    return 0;
}
