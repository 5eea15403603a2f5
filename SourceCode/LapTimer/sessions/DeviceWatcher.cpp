/*
 * Polls for loggers and turns changes between passes into events for the sink. A pass asks the
 * serial ports first; a new answer there leads to reading the receiver's settings and ends the
 * pass. Otherwise the removable drives are searched for a CONFIG/Device.sys, and a newly seen
 * model is announced with its fill level and whether it holds logs. The port, drive and model
 * found are remembered from pass to pass, which keeps a device that stays plugged in from being
 * announced again.
 */
#include "DeviceWatcher.h"

#include "DebugLog.h"
#include "DeviceFileLookup.h"
#include "DeviceInfo.h"
#include "DeviceNameFile.h"
#include "GpsDevice.h"
#include "GuiServices.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"
#include "Platform/serial/SerialDiscovery.h"
#include "Platform/serial/SerialPortRegistry.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace
{
const wchar_t* const kSessionFolders[] = {L"SESSION/CIRCUIT", L"SESSION/DRAG", L"SESSION/GPSLOG",
                                          L"SESSION/RALLY"};

// Stops at the first match. A folder that is missing or cannot be read sets the error code, ends
// the loop and counts as holding no logs.
bool folderHoldsLogs(const CString& folder)
{
    namespace fs = std::filesystem;
    if (folder.IsEmpty())
        return false;
    std::error_code ec;
    for (fs::directory_iterator it(plat::wideToUtf8(folder.str()), ec), end; !ec && it != end; it.increment(ec))
    {
        if (hasExtensionNoCase(CString(plat::utf8ToWide(it->path().filename().string())), L".BIN"))
            return true;
    }
    return false;
}
} // namespace

CString deviceModelFromSysLines(const std::vector<CString>& lines)
{
    CString model;
    for (const CString& line : lines)
    {
        const std::wstring& text = line.str();
        const size_t at = text.find(L"for identification");
        if (at == std::wstring::npos || at == 0)
            continue;
        // No break here, so a later matching line replaces an earlier one. "VX-K3100P for
        // identification" gives "VX-K3100P", the text up to the first blank.
        model = CString(text.substr(0, text.find(L' ')));
    }
    return model;
}

int driveDeviceTypeOfModel(const CString& model)
{
    static const struct
    {
        const wchar_t* name;
        int type;
    } table[] = {{L"VX-K3100", 1},  {L"VX-K3100P", 2}, {L"VX-K3100P2", 2},
                 {L"HB-7500RR", 3}, {L"VX-5200RR", 4}, {L"VX-5200P", 5}};
    for (const auto& row : table)
    {
        // The whole text has to match, case included, so "VX-K3100" does not also catch
        // "VX-K3100P", which is a different type.
        if (model.str() == row.name)
            return row.type;
    }
    return -1;
}

CString deviceSysLineStartingWith(const CString& root, const CString& key)
{
    std::vector<CString> lines;
    const CString path = findDeviceFile(root, L"CONFIG/Device.sys");
    if (path.IsEmpty() || !readDeviceTextLines(path, lines))
        return CString();
    for (const CString& line : lines)
    {
        if (line.str().compare(0, key.str().size(), key.str()) == 0)
            return line;
    }
    return CString();
}

CDeviceWatcher::CDeviceWatcher(deviceWatcherSink_V& sink)
    : m_sink(sink), m_listPorts(&CDeviceWatcher::listLoggerPorts), m_clock([] { return std::chrono::steady_clock::now(); })
{}

CDeviceWatcher::~CDeviceWatcher()
{
    // Destroying a std::thread that is still joinable terminates the program, so the thread is
    // joined here at the latest.
    stop();
}

namespace
{
// The names of the system's ttys and of its serial devices by id: a serial port that comes,
// goes or is swapped for another changes them.
std::vector<std::string> ttyNames()
{
    std::vector<std::string> names;
    for (const char* folder : {"/sys/class/tty", "/dev/serial/by-id"})
    {
        std::error_code ec;
        const std::filesystem::path path(plat::serialDiscoveryRoot() + folder);
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(std::string(folder) + "/" + it->path().filename().string());
    }
    // Directory order is unspecified; sorted, two listings of the same devices compare equal in
    // bridgePorts.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

std::vector<int> CDeviceWatcher::listLoggerPorts()
{
    std::vector<int> ports;
    // With auto-scan off the serial operations talk to the manual port alone, whatever device
    // it is (a bridge no table knows, an rfcomm port, a pseudo-terminal): it is asked as a
    // listed port is for as long as its device node is there. Only its node is looked at, never
    // opened, so a port in use is not taken for gone.
    if (!CRegistrySetting::g_GetGPSAutoScan())
    {
        const int manual = CRegistrySetting::g_GetGPSComPort();
        const std::string path = plat::serialPortPath(manual);
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_character_file(path, ec))
            ports.push_back(manual);
    }
    // The manual port stays at the front and is not listed twice. scanSerialPorts asks the ports
    // in this order.
    for (int port : bridgePorts())
    {
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    }
    return ports;
}

std::vector<int> CDeviceWatcher::bridgePorts()
{
    // The device listing is the cost of a pass: it is taken again only when the ttys changed.
    static std::mutex lock;
    static std::vector<std::string> lastNames;
    static std::vector<int> lastPorts;
    static bool listed = false;
    std::vector<std::string> names = ttyNames();
    {
        std::lock_guard<std::mutex> hold(lock);
        // An empty name list never counts as unchanged: where no ttys can be listed, a change
        // could not be noticed, so the ports are enumerated again.
        if (listed && names == lastNames && !names.empty())
            return lastPorts;
    }
    std::vector<UINT> found;
    std::vector<std::wstring> descriptions;
    // Leaves the remembered names and ports as they were, so a failed listing is not kept as a
    // result and the next pass tries again.
    if (!enumComPortsByInterface(found, descriptions))
        return {};
    std::vector<int> ports;
    // The bridge names form the outer loop, so ports come out in the order of that table and then
    // in the order found. A port whose description matches two names is taken once.
    for (const wchar_t* name : loggerBridgeDescriptions())
    {
        for (size_t i = 0; i < found.size(); ++i)
        {
            const int port = static_cast<int>(found[i]);
            if (descriptions[i].find(name) != std::wstring::npos &&
                std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(port);
        }
    }
    // The lock was free during the slow listing. Names and ports are replaced under one hold, so a
    // reader never pairs new names with old ports.
    std::lock_guard<std::mutex> hold(lock);
    lastNames = std::move(names);
    lastPorts = ports;
    listed = true;
    return ports;
}

// Does nothing while a thread is still joinable. After stop it may be called again, which is why
// the stop flag is reset before the new thread can look at it.
void CDeviceWatcher::start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_waitLock);
        m_bStop = false;
    }
    m_thread = guardedThread("CDeviceWatcher", [this] {
        std::unique_lock<std::mutex> hold(m_waitLock);
        while (!m_bStop)
        {
            // The lock is released for the pass, so stop can set its flag while ports are being
            // probed. The wait tests the flag under the lock, so a stop requested during the pass
            // ends the loop at once instead of after the 500 ms.
            hold.unlock();
            pass();
            hold.lock();
            m_wake.wait_for(hold, std::chrono::milliseconds(kPassPeriodMs), [this] { return m_bStop; });
        }
    });
}

// Returns once the running pass has ended, and may be called repeatedly. It must not be called
// from the sink's deviceEvent, which runs on the watcher's thread: a thread cannot join itself.
void CDeviceWatcher::stop()
{
    {
        std::lock_guard<std::mutex> hold(m_waitLock);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CDeviceWatcher::pass()
{
    ++m_nPasses;
    scan();
    // Published after the scan, so whoever sees the new count knows that the sink calls of that
    // pass have returned.
    m_nPassesDone = m_nPasses;
}

void CDeviceWatcher::scan()
{
    bool attached = false;
    bool removed = false;
    scanSerialPorts(attached, removed);
    if (attached)
    {
        readSerialStatus();
        return;
    }
    // A serial removal skips the drives for this pass, so the removal is sent before a drive is
    // looked at in the next one.
    if (!removed)
    {
        scanRemovableDrives(attached, removed);
        if (attached)
        {
            readDriveStatus();
            return;
        }
    }
    if (removed)
    {
        forget();
        DeviceEvent_S event;
        event.kind = DeviceEvent_S::DEVICE_REMOVED;
        send(event);
    }
}

void CDeviceWatcher::send(DeviceEvent_S& event)
{
    // pass raises the counter before it scans, so it reads 1 throughout the first pass.
    event.firstPass = m_nPasses == 1;
    m_sink.deviceEvent(event);
}

void CDeviceWatcher::forget()
{
    m_nDevModel = -1;
    m_strModelName.Empty();
    m_strDeviceName.Empty();
    m_strDriveRoot.Empty();
    // Without this reset readDriveStatus would keep silent about the next drive device.
    m_bAnnounced = false;
}

void CDeviceWatcher::scanSerialPorts(bool& attached, bool& removed)
{
    const std::vector<int> listed = m_listPorts ? m_listPorts() : std::vector<int>();
    const std::set<int> ports(listed.begin(), listed.end());
    // Ports are probed only while no receiver is known. Once one is, its port merely has to stay
    // in the list, and it is not disturbed by further probes.
    if (m_nSerialPort == -1)
    {
        const auto now = m_clock();
        for (int port : listed)
        {
            if (!m_pProbe)
                break;
            // A port that did not answer is asked again after a while, or when it comes back.
            auto mark = m_probeMarks.find(port);
            // A port marked at 0 s and listed ever since is skipped until 10 s have passed. If it
            // was missing from the previous pass, it is asked at once, whatever its mark says.
            if (mark != m_probeMarks.end() && m_lastPorts.count(port) &&
                now - mark->second < std::chrono::milliseconds(kProbeAgainMs))
                continue;
            const loggerProbe_V::Probe_E answer = m_pProbe->probeLogger(port);
            if (answer == loggerProbe_V::PROBE_ANSWERED)
            {
                m_probeMarks.erase(port);
                m_nSerialPort = port;
                m_nDevModel = 0;
                attached = true;
                break;
            }
            // Any other answer leaves no new mark, so the ten-second wait does not start from it.
            if (answer == loggerProbe_V::PROBE_NO_ANSWER)
                m_probeMarks[port] = now;
        }
    }
    else if (!ports.count(m_nSerialPort))
    {
        m_probeMarks.clear();
        m_nSerialPort = -1;
        removed = true;
        m_nDevModel = -1;
        m_strModelName.Empty();
        m_strDeviceName.Empty();
    }
    // Has to come last: the loop above still needs the ports of the previous pass to tell a
    // returning port from one that stayed.
    m_lastPorts = ports;
}

void CDeviceWatcher::scanRemovableDrives(bool& attached, bool& removed)
{
    for (const CString& root : removableDriveRoots())
    {
        const CString sys = findDeviceFile(root, L"CONFIG/Device.sys");
        if (sys.IsEmpty())
            continue;
        std::vector<CString> lines;
        CString model = readDeviceTextLines(sys, lines) ? deviceModelFromSysLines(lines) : CString();
        int type = driveDeviceTypeOfModel(model);
        // An unknown model raises no attach, but its root is still remembered below, so its
        // removal is noticed.
        if (type < 0)
        {
            model.Empty();
            m_strModelName.Empty();
        }
        m_nDevModel = type;
        m_strDriveRoot = root;
        m_strDeviceName.Empty();
        if (type >= 1 && type <= 5)
        {
            const CString nameFile = findDeviceFile(root, L"CONFIG/DeviceName.txt");
            if (!nameFile.IsEmpty())
                m_strDeviceName = CDeviceNameFile::readLastLine(nameFile);
        }
        // A device that stays plugged in shows the same model on each pass and is therefore not
        // reported as attached again.
        if (!model.IsEmpty() && model.str() != m_strModelName.str())
        {
            m_strModelName = model;
            attached = true;
        }
        // The first drive with a Device.sys decides the pass; further drives are not looked at.
        return;
    }
    // Reached when no drive has a Device.sys. Emptying the root makes the removal count once, not
    // on each later pass.
    if (!m_strDriveRoot.IsEmpty())
    {
        m_strDriveRoot.Empty();
        removed = true;
    }
}

void CDeviceWatcher::readSerialStatus()
{
    writeDebugLog(L"\n\nTry 2700mZ ....\n\n");
    auto info = std::make_shared<CDeviceInfo>();
    // Without a link the result is 1, which takes the same path as a failed read.
    const int ret = m_pLink ? m_pLink->readDeviceConfig(info.get(), m_progress) : 1;
    CString line;
    line.Format(L"\n\ngpsCtrl.LogStatus: ret = %d\n\n", ret);
    writeDebugLog(line);
    if (ret != 0)
    {
        writeDebugLog(L"\n\nFail to get GPS status!\n\n");
        DeviceEvent_S event;
        event.kind = DeviceEvent_S::DEVICE_STATUS_FAILED;
        // The port stays known after a failure, so the settings are not read again until the port
        // has gone and come back.
        send(event);
        return;
    }
    const CString model(info->modelName.c_str());
    // Another logger on the port: nothing is announced, and the port stays known, so it is not
    // asked again until it goes.
    if (!isK2700MZModelName(model))
        return;
    m_strModelName = model;
    m_strDriveRoot.Empty();
    DeviceEvent_S event;
    event.kind = DeviceEvent_S::DEVICE_ATTACHED;
    event.devModel = 0;
    event.modelName = model;
    event.usedPercent = info->memoryUsedPercent;
    event.attached = true;
    event.info = info;
    send(event);
}

void CDeviceWatcher::readDriveStatus()
{
    const int type = m_nDevModel;
    if (type < 1 || type > 5 || m_bAnnounced)
        return;
    DeviceEvent_S event;
    event.kind = DeviceEvent_S::DEVICE_ATTACHED;
    event.devModel = type;
    event.modelName = m_strModelName;
    event.drivePath = m_strDriveRoot;
    event.usedPercent = getDiskUsedPercent(m_strDriveRoot);
    event.attached = true;
    event.deviceName = m_strDeviceName;
    for (const wchar_t* folder : kSessionFolders)
    {
        // One folder with logs is enough, so the rest are not searched.
        if (folderHoldsLogs(findDeviceFile(m_strDriveRoot, folder)))
        {
            event.holdsLogs = true;
            break;
        }
    }
    m_bAnnounced = true;
    send(event);
}
