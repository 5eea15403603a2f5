/*
 * Finds a serial logger and carries out one operation on it. begin() opens the link through
 * openLink(), looks the model up and settles its command dialect. Most operations then go through
 * runCmd(), which passes the port on to a CDeviceCmd, while downloadLog() and updateAgps() drive
 * the Session themselves. The Session holds the link and the claim on the port and drops them in
 * that order. m_progress is shared along the way, so a step's percent range has to be set before
 * the step starts.
 */
#include "GpsDevice.h"

#include "AgpsSource.h"
#include "AgpsWindow.h"
#include "BlockDump.h"
#include "BlockLogCmd.h"
#include "DevModelTable.h"
#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "DeviceLink.h"
#include "DownloadHelpers.h"
#include "EpoUploader.h"
#include "GpsPortClaims.h"
#include "ShellHelpers.h"
#include "LogContent.h"
#include "LogDumpParser.h"
#include "LogPointList.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "Platform/serial/SerialDiscovery.h"
#include "Platform/serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr int kCodeDownload = 106;
constexpr int kCodeStatus = 107;
constexpr int kCodeErase = 108;
constexpr int kCodeConfigure = 109;
constexpr int kCodePort = 105;
constexpr int kCodeInitialise = 111;

// What the scan searches for, in this order.
const wchar_t* const kScanDescriptions[] = {
    L"CP210x USB to UART Bridge",       L"GPS USB Serial Interface Driver", L"STM Virtual COM Port",
    L"LOCOSYS Technology GPS Receiver", L"Silicon Labs CP210x USB to UART Bridge",
};
// How long an operation waits for a port the device watcher is probing.
constexpr int kClaimWaitMs = 15000;

enum class Dialect
{
    None,
    Standard,
    Alt,
};

Dialect dialectOf(int vendorType, const DevModelEntry_S& entry)
{
    // The standard capability wins. Without it only model 19 of vendor 3 gets the alternative set;
    // anything else gets None, which serves() turns down.
    if (entry.has(kCapStandardCommands))
        return Dialect::Standard;
    if (vendorType == 3 && entry.id == 19)
        return Dialect::Alt;
    return Dialect::None;
}

// Hands the link's port to the command object, which closes a port it refuses.
void attachCmd(CDeviceCmd& cmd, CDeviceLink& link, Dialect dialect)
{
    // The arguments may be evaluated in either order, so the link has to keep its model id after
    // its port has been taken out.
    if (dialect == Dialect::Alt)
        cmd.attachAlt(link.detachPort(), link.modelId());
    else
        cmd.attach(link.detachPort(), link.modelId());
}

// The fields every track needs.
void setTrackFields(LogContent_S& content)
{
    content.setUtc(1);
    content.setValid(1);
    content.setLat(1);
    content.setLon(1);
    content.setHeight(1);
    content.setSpeed(1);
    content.setRcr(1);
}

// The file of a dump taken at now: a new file on disk, or an anonymous one in memory.
bool openDumpFile(const std::wstring& prefix, std::time_t now, CFile& file, std::wstring& path)
{
    // When the function succeeds, a path still empty means that the dump is in memory.
    path.clear();
    if (!prefix.empty())
    {
        std::tm local{};
        localtime_r(&now, &local);
        // A dump is never written over: a taken name gets a counter.
        for (int n = 1; n < 1000; ++n)
        {
            const std::wstring name = dumpFileName(prefix, local, n);
            // O_EXCL makes the existence test and the creation one step, so two dumps started in
            // the same second cannot share a file.
            const int fd = ::open(plat::wideToUtf8(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0)
            {
                file.m_hFile = fd;
                path = name;
                return true;
            }
            // Only a taken name is worth another number. Other errors, such as a missing folder,
            // and 999 taken names fall through to the memory file, so the download can still go
            // on.
            if (errno != EEXIST)
                break;
        }
    }
    const int fd = memfd_create("lapmira-dump", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    file.m_hFile = fd;
    return true;
}
} // namespace

std::wstring dumpFileName(const std::wstring& prefix, const std::tm& t, int n)
{
    wchar_t name[64];
    // The parts are not padded: 5 March 2024, 07:08:09 gives 202435_789, and the second file of
    // that name ends in _789_2.bin. Different times can therefore share a name, which the counter
    // n tells apart.
    std::swprintf(name, 64, L"%d%d%d_%d%d%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
    std::wstring out = prefix + name;
    if (n > 1)
        out += L"_" + std::to_wstring(n);
    return out + L".bin";
}

const std::vector<const wchar_t*>& loggerBridgeDescriptions()
{
    static const std::vector<const wchar_t*> s_names = {
        L"CP210x USB to UART Bridge",
        L"GPS USB Serial Interface Driver",
        L"S&T Personal Tracker",
        L"LOCOSYS Technology GPS Receiver",
    };
    return s_names;
}

int countGpsComPorts(std::vector<UINT>& ports)
{
    int n = 0;
    for (const wchar_t* d : loggerBridgeDescriptions())
        n += findComPortsByDescription(d, ports);
    return n;
}

CGpsDevice::CGpsDevice(int vendorType, bool autoScan, int port, DeviceProgressFn callback, void* user,
                       GpsDeviceParts_S parts)
    : m_nVendorType(vendorType), m_bAutoScan(autoScan), m_nPort(port), m_parts(std::move(parts))
{
    m_progress.init(callback, user, 0, 100);
}

int CGpsDevice::findPorts(const wchar_t* description, std::vector<UINT>& ports) const
{
    return m_parts.findPorts ? m_parts.findPorts(description, ports) : findComPortsByDescription(description, ports);
}

void CGpsDevice::report(int percent, int code)
{
    // The callback's answer is ignored, so these reports cannot cancel anything; the scan calls
    // the callback itself for that.
    if (m_progress.callback)
        m_progress.callback(percent, m_progress.user, code, m_nPort);
}

void CGpsDevice::finish(int endCode)
{
    // A percent of 100 means that the end has been told already. After a completed upload() this
    // stays silent, because the uploader has itself reported 100.
    if (m_progress.percent == 100)
        return;
    m_progress.percent = 100;
    if (m_progress.callback)
        m_progress.callback(100, m_progress.user, endCode);
}

std::unique_ptr<CDeviceLink> CGpsDevice::openLink(int& error)
{
    report(1, kCodePort);
    error = 0;
    std::unique_ptr<CDeviceLink> found;
    // The link reports nothing of its own: the scan's reports stand for it.
    DeviceProgress_S quiet;
    quiet.init(nullptr, nullptr, 0, 100);
    auto tryPort = [&](int port) -> int {
        if (!claimGpsPort(port, kClaimWaitMs))
            return 1;
        auto link = std::make_unique<CDeviceLink>(m_nVendorType, port, m_nBaudRate, *m_parts.clock);
        const int r = link->open(quiet);
        if (r == 0)
        {
            found = std::move(link);
            return 0;
        }
        // The link is destroyed before the claim goes; otherwise another user could claim the port
        // while it is still open here.
        link.reset();
        releaseGpsPort(port);
        return r;
    };

    if (!m_bAutoScan)
    {
        // A fixed port outside 1 to 254 is not tried, and whatever goes wrong with a fixed port
        // becomes 1.
        if (m_nPort < 1 || m_nPort > 254)
            error = 1;
        else
        {
            report(5, kCodePort);
            if (tryPort(m_nPort) != 0)
                error = 1;
        }
    }
    else
    {
        std::vector<UINT> ports;
        for (const wchar_t* d : kScanDescriptions)
            findPorts(d, ports);
        const int n = static_cast<int>(ports.size());
        // Ten percent for the whole scan, whatever the number of ports.
        const int step = n > 0 ? std::max(0, 10 / n - 1) : 0;
        bool silentPort = false;
        for (int i = 0; i < n && !found; ++i)
        {
            const int port = static_cast<int>(ports[i]);
            // Three ports give a step of 10 / 3 - 1 = 2 and reports of 2, 4 and 6; from six ports
            // on the step is 0.
            const int percent = std::clamp((i + 1) * step, 0, 100);
            // A false answer cancels. The scan then ends as if no logger had been found, with 14
            // or 1 below.
            if (m_progress.callback && !m_progress.callback(percent, m_progress.user, kCodePort, port))
                break;
            if (port <= 0)
                continue;
            // A port that opened but did not answer may be some other device: a logger on a
            // later port must still be found.
            if (tryPort(port) == 14)
                silentPort = true;
            else if (found)
                m_nPort = port;
        }
        if (!found)
            error = silentPort ? 14 : 1;
    }
    report(10, kCodePort);
    return found;
}

// The start of every operation: the logger found and its model looked up.
struct CGpsDevice::Session
{
    CGpsDevice& device;
    std::unique_ptr<CDeviceLink> link;
    const DevModelEntry_S* entry = nullptr;
    Dialect dialect = Dialect::None;
    // The port number to give back, or 0 for none, so that a second close() releases nothing.
    int claimed = 0;

    explicit Session(CGpsDevice& d) : device(d) {}
    ~Session() { close(); }
    bool alt() const { return dialect == Dialect::Alt; }
    // Whether the model can serve an operation that needs this.
    bool serves(Need need) const
    {
        switch (need)
        {
        case Need::Standard:
            return dialect == Dialect::Standard;
        case Need::Agps:
            // The entry is set whenever the dialect is not None, so the dialect test also guards
            // the pointer.
            return dialect != Dialect::None && entry->has(kCapAgps);
        case Need::AnyDialect:
            break;
        }
        return dialect != Dialect::None;
    }
    void close()
    {
        link.reset();
        if (claimed > 0)
            releaseGpsPort(claimed);
        claimed = 0;
    }
};

bool CGpsDevice::begin(Session& s, int endCode, int& result, int startPercent, int endPercent)
{
    m_progress.percent = 100;
    s.link = openLink(result);
    if (!s.link)
        return false;
    // By now m_nPort is the port that answered, also after a scan, and tryPort() has left it
    // claimed.
    s.claimed = m_nPort;
    m_progress.percent = startPercent;
    m_progress.end = endPercent;
    s.entry = findModelEntry(m_nVendorType, s.link->modelId());
    if (!s.entry)
    {
        s.close();
        finish(endCode);
        result = 18;
        return false;
    }
    s.dialect = dialectOf(m_nVendorType, *s.entry);
    return true;
}

int CGpsDevice::end(Session& s, int endCode, int result)
{
    // Closed first, so that a listener told of the end can start another operation on the same
    // port.
    s.close();
    finish(endCode);
    return result;
}

int CGpsDevice::runCmd(int endCode, Need need,
                       const std::function<int(CDeviceCmd&, const Session&)>& exchange,
                       const std::function<void(const DevModelEntry_S&)>& onModel, int startPercent,
                       int endPercent)
{
    Session s(*this);
    int result = 0;
    if (!begin(s, endCode, result, startPercent, endPercent))
        return result;
    if (onModel)
        onModel(*s.entry);
    if (!s.serves(need))
        return end(s, endCode, 18);
    {
        // The command object owns the port after attachCmd(), so it lives in a block of its own
        // and is destroyed before end() releases the claim.
        CDeviceCmd cmd(m_nVendorType, m_nPort, m_nBaudRate, *m_parts.clock);
        attachCmd(cmd, *s.link, s.dialect);
        result = exchange(cmd, s);
    }
    return end(s, endCode, result);
}

int CGpsDevice::reportedCommand(CDeviceCmd& cmd, int code, const std::function<int()>& command)
{
    report(m_progress.percent, code);
    // Without a port the command is not run and the result is 1. The percent moves to the end of
    // the range either way.
    const int result = cmd.attached() ? command() : 1;
    m_progress.percent = m_progress.end;
    report(m_progress.end, code);
    return result;
}

int CGpsDevice::readLogFormat(LogContent_S& content)
{
    return runCmd(kCodeConfigure, Need::Standard, [&](CDeviceCmd& cmd, const Session&) {
        int mask = 0;
        const int result = reportedCommand(cmd, kCodeStatus, [&] { return cmd.queryLogFormat(mask); });
        if (result == 0)
            content.fromMask(mask);
        return result;
    });
}

int CGpsDevice::writeLogFormat(LogContent_S& content, bool basic)
{
    // Adds the track fields to the caller's own object, which keeps them whether or not the write
    // succeeds.
    if (basic)
        setTrackFields(content);
    return runCmd(kCodeConfigure, Need::Standard, [&](CDeviceCmd& cmd, const Session&) {
        const int mask = content.toMask();
        return reportedCommand(cmd, kCodeStatus, [&] { return cmd.setLogFormat(mask); });
    });
}

int CGpsDevice::writeDeviceConfig(CDeviceInfo& want)
{
    return runCmd(kCodeConfigure, Need::AnyDialect, [&](CDeviceCmd& cmd, const Session& s) {
        return s.alt() ? cmd.writeDeviceConfigAlt(want, m_progress) : cmd.writeDeviceConfig(want, m_progress);
    });
}

int CGpsDevice::readDeviceConfig(CDeviceInfo& info)
{
    return runCmd(
        kCodeStatus, Need::AnyDialect,
        [&](CDeviceCmd& cmd, const Session& s) {
            const int result =
                s.alt() ? cmd.readDeviceConfigAlt(info, m_progress) : cmd.readDeviceConfig(info, m_progress);
            // Set even when the read failed, since the name comes from the model table.
            info.modelName = plat::utf8ToWide(s.entry->name).c_str();
            return result;
        },
        // The model is told even to a caller whose model the operation does not serve.
        [&](const DevModelEntry_S& entry) { info.modelId = entry.id; });
}

int CGpsDevice::eraseLog()
{
    return runCmd(kCodeErase, Need::AnyDialect, [&](CDeviceCmd& cmd, const Session& s) {
        return s.alt() ? cmd.eraseLogMemoryAlt(m_progress) : cmd.eraseLogMemory(m_progress);
    });
}

int CGpsDevice::resetDevice()
{
    // The range of 10 to 20 ends where resetSteps() takes over: erase 20 to 70, defaults and
    // read-back 70 to 80, corrections 80 to 100.
    return runCmd(
        kCodeErase, Need::AnyDialect, [&](CDeviceCmd& cmd, const Session& s) { return resetSteps(cmd, s); },
        {}, 10, 20);
}

int CGpsDevice::resetSteps(CDeviceCmd& cmd, const Session& s)
{
    const DevModelEntry_S& entry = *s.entry;
    m_progress.percent = 20;
    m_progress.end = 70;

    if (s.alt())
    {
        // The alternative dialect has a single step; neither defaults nor corrections follow it.
        if (entry.has(kCapEraseOnReset))
            return reportedCommand(cmd, kCodeInitialise, [&] { return cmd.resetAlt(); });
        return cmd.eraseLogMemoryAlt(m_progress);
    }

    // The first failure of the steps is the reset's result; the steps after it still run.
    int result = 0;
    // An erase that returns 2 followed by a restore that returns 16 gives 2.
    auto note = [&result](int r) {
        if (result == 0)
            result = r;
    };
    if (entry.has(kCapEraseOnReset))
        note(reportedCommand(cmd, kCodeInitialise, [&] { return cmd.eraseProprietary(); }));
    else
        note(cmd.eraseLogMemory(m_progress));

    m_progress.percent = 70;
    m_progress.end = 80;
    CDeviceInfo info;
    int r = cmd.restoreDefaults(m_progress);
    if (r == 0)
        r = cmd.readDeviceConfig(info, m_progress);
    // Without the settings read back there is nothing to compare or correct, so the steps end
    // here.
    if (r != 0)
    {
        note(r);
        return result;
    }

    // The write at the end is made only if a correction below sets this.
    bool changed = false;
    LogContent_S content;
    // The fields are added to the mask the logger reported, so others it records stay on. A mask
    // that has them already causes no write.
    content.fromMask(info.logFormatMask);
    setTrackFields(content);
    if (content.toMask() != info.logFormatMask)
    {
        info.logFormatMask = content.toMask();
        changed = true;
    }
    if (entry.has(kCapDeviceName) && info.deviceName.length() > 0)
    {
        info.deviceName.clear();
        changed = true;
    }
    if (!entry.has(kCapLogRules))
    {
        if (entry.has(kCapFiveHz) && info.fiveHzLog == 1)
        {
            info.fiveHzLog = 0;
            changed = true;
        }
        // Models 10 to 12 of vendor 5 keep their buzzer, vibration, alarm and schedule settings;
        // the fiveHzLog correction above still applies to them.
        const bool k2800 = m_nVendorType == 5 && entry.id >= 10 && entry.id <= 12;
        if (!k2800)
        {
            if (entry.has(kCapBuzzer))
            {
                // Models 2 and 3 of vendor 5 get 0, the others 1. The old value is not compared,
                // so a model that reaches this line is written in any case.
                info.buzzer = m_nVendorType == 5 && (entry.id == 2 || entry.id == 3) ? 0 : 1;
                changed = true;
            }
            if (entry.has(kCapVibration) && info.vibrationDetector == 0)
            {
                info.vibrationDetector = 1;
                changed = true;
            }
            if (entry.has(kCapSpeedAlarm) && info.speedAlarm == 1 && info.alarmSpeedKmh > 0)
            {
                info.alarmSpeedKmh = 0;
                info.alarmSeconds = 0;
                changed = true;
            }
            if (entry.has(kCapSchedules) && (info.schedules.datedCount() > 0 || info.schedules.weeklyCount() > 0))
            {
                info.schedules.clear();
                changed = true;
            }
        }
    }
    if (changed)
    {
        m_progress.percent = 80;
        m_progress.end = 100;
        note(cmd.writeDeviceConfig(info, m_progress));
    }
    return result;
}

int CGpsDevice::downloadLog(CLogPointList& points, CDeviceInfo* info, const wchar_t* dumpPrefix)
{
    m_strDumpPath.clear();
    CFile file;
    std::wstring path;
    // The file comes before the search for the logger, so a failure here returns 11 with the
    // device untouched.
    if (!openDumpFile(dumpPrefix ? dumpPrefix : L"", m_parts.dumpTime ? m_parts.dumpTime() : std::time(nullptr), file, path))
        return 11;
    m_strDumpPath = path;

    Session s(*this);
    int result = 0;
    if (!begin(s, kCodeDownload, result, 10, 90))
        return result;
    // The block model has a command class of its own, so it is accepted even without a dialect.
    const bool block = m_nVendorType == 5 && s.entry->id == CBlockLogCmd::kModelId;
    if (s.dialect == Dialect::None && !block)
        return end(s, kCodeDownload, 18);

    if (block)
    {
        CBlockLogCmd cmd(m_nVendorType, m_nPort, m_nBaudRate, *m_parts.clock);
        cmd.attach(s.link->detachPort(), CBlockLogCmd::kModelId);
        result = cmd.downloadBlocks(file, m_progress);
        cmd.detach();
        cmd.release();
    }
    else
    {
        CDeviceInfo fresh;
        zqAString_C name; // the logger's name is not kept
        CDeviceCmd cmd(m_nVendorType, m_nPort, m_nBaudRate, *m_parts.clock);
        attachCmd(cmd, *s.link, s.dialect);
        result = s.dialect == Dialect::Standard ? cmd.downloadLogMemory(file, fresh, m_progress, name)
                                                : cmd.downloadLogMemoryAlt(file, fresh, m_progress, name);
        cmd.release();
        // The caller's record is replaced after a failed download too, with whatever fresh holds
        // by then.
        if (info)
            *info = fresh;
    }
    // Parsing needs only the file, so the port is given back before it starts.
    s.close();

    if (result == 0)
    {
        m_progress.percent = 90;
        m_progress.end = 100;
        try
        {
            file.SeekToBegin();
            if (block)
            {
                // Here 0 is the failure, unlike the device calls, where it stands for success.
                if (parseBlockDump(file, points) == 0)
                    result = 13;
            }
            else
            {
                CLogDumpParser parser(&file, -1);
                parser.parseDump(points);
            }
        }
        catch (const CFileException&)
        {
            result = 3;
        }
    }
    // Closing discards a dump held in memory, while one on disk stays under m_strDumpPath.
    file.Abort();
    finish(kCodeDownload);
    return result;
}

int CGpsDevice::readAgpsValidity(AgpsWindow_S& window)
{
    return runCmd(kCodeErase, Need::Agps, [&](CDeviceCmd& cmd, const Session& s) {
        return reportedCommand(cmd, kCodeDownload, [&] {
            return s.alt() ? cmd.queryAgpsStatusAlt(window) : cmd.queryAgpsStatus(window);
        });
    });
}

int CGpsDevice::clearAgps()
{
    return runCmd(kCodeErase, Need::Agps, [&](CDeviceCmd& cmd, const Session&) {
        return reportedCommand(cmd, kCodeErase, [&] { return cmd.clearAgps(); });
    });
}

int CGpsDevice::updateAgps(AgpsWindow_S& window, const wchar_t* epoFile)
{
    Session s(*this);
    int result = 0;
    if (!begin(s, kCodeErase, result))
        return result;
    // Checked before the file is fetched, so a model without the capability costs no download. The
    // port stays claimed while the fetch runs.
    if (!s.serves(Need::Agps))
        return end(s, kCodeErase, 18);

    // The file is fetched into a folder of this operation's own, never into a shared place
    // where another user could have left a file of that name.
    std::string folder;
    std::string fetched;
    std::string local;
    std::string url, user, password;
    const AgpsSource_S source = agpsSourceOptions();
    // A configured source takes precedence; epoFile is looked at only when there is none for this
    // vendor.
    if (agpsSourceFor(m_nVendorType, source, url, user, password))
    {
        folder = plat::wideToUtf8(makeUniqueTempFolder().str());
        if (folder.empty())
            return end(s, kCodeErase, 15);
        fetched = folder + "/MTK7d.EPO";
        if (!fetchAgpsFile(url, user, password, source.caFile, fetched))
        {
            std::filesystem::remove_all(folder);
            return end(s, kCodeErase, 15);
        }
        local = fetched;
    }
    else if (epoFile && *epoFile)
        local = plat::wideToUtf8(epoFile);
    else
        return end(s, kCodeErase, 15);

    FILE* epo = std::fopen(local.c_str(), "rb");
    if (!epo)
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        return end(s, kCodeErase, 15);
    }
    m_progress.percent = 40;
    m_progress.end = 100;
    {
        // The uploader takes the port over from the link, so it has to be gone before end()
        // releases the claim.
        CEpoUploader uploader(m_nVendorType, m_nPort, m_nBaudRate, *m_parts.clock);
        uploader.attach(s.link->detachPort(), s.link->modelId());
        result = uploader.upload(epo, window, m_progress);
        std::fclose(epo);
        if (uploader.attached())
            uploader.detach();
        uploader.release();
    }
    // The folder is set only for a fetched file, so a file named by the caller is not deleted.
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return end(s, kCodeErase, result);
}
