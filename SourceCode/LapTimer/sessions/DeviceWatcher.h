#pragma once
// Notices the loggers as they are plugged in and unplugged: every pass looks for a serial
// receiver on the USB-serial ports and, when none is known, for a lap timer whose storage is
// mounted as a removable drive. The watcher's thread only probes ports and reads files (and the
// receiver's settings); what follows from a change (the device node, notifications 308 and
// 314, the question and the read command) is the sink's, which hands it to the GUI thread in
// the order the events come.

#include "LoggerLink.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class CDeviceInfo;

struct DeviceEvent_S
{
    enum Kind_E
    {
        DEVICE_ATTACHED,      // a device was found and identified
        DEVICE_REMOVED,       // the known device went
        DEVICE_STATUS_FAILED, // a serial receiver answered but its settings could not be read
    };
    Kind_E kind = DEVICE_REMOVED;
    int devModel = -1; // device type, -1 none
    CString modelName;
    CString drivePath; // drive root ending with '/', empty for a serial device
    int usedPercent = 0;
    bool attached = false;
    CString deviceName;                // drive devices: the user's name for the device
    bool holdsLogs = false;            // drive devices: a session folder holds a ".BIN" file
    std::shared_ptr<CDeviceInfo> info; // the serial receiver's settings
    // Found by the watcher's first pass: the device was there when the program started.
    bool firstPass = false;
};

class deviceWatcherSink_V
{
public:
    virtual ~deviceWatcherSink_V() = default;
    // Called on the watcher's thread; must not block on the GUI thread.
    virtual void deviceEvent(const DeviceEvent_S& event) = 0;
};

// The model text of a drive device's CONFIG/Device.sys: the part before the first blank of
// the last line holding "for identification" after its start; empty when there is none.
CString deviceModelFromSysLines(const std::vector<CString>& lines);
// The device type of a drive model text, -1 for a model not in the table.
int driveDeviceTypeOfModel(const CString& model);
// The first line of the device's CONFIG/Device.sys that starts with `key`; empty when none.
CString deviceSysLineStartingWith(const CString& root, const CString& key);

class CDeviceWatcher
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kPassPeriodMs = 500;
    static constexpr int kProbeAgainMs = 10000;

    explicit CDeviceWatcher(deviceWatcherSink_V& sink);
    ~CDeviceWatcher();
    CDeviceWatcher(const CDeviceWatcher&) = delete;
    CDeviceWatcher& operator=(const CDeviceWatcher&) = delete;

    // Null probe: no port is asked. Null link: a receiver's settings cannot be read.
    void setProbe(loggerProbe_V* probe) { m_pProbe = probe; }
    void setLink(loggerLink_V* link) { m_pLink = link; }
    // The port numbers of the USB-serial bridges the loggers use (default: by description).
    void setPortLister(std::function<std::vector<int>()> lister) { m_listPorts = std::move(lister); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSettingsProgress(LogDownloadProgress_F progress) { m_progress = std::move(progress); }

    // The thread: a pass, then 500 ms, until stop.
    void start();
    void stop();
    // One pass on the calling thread.
    void pass();

    int deviceType() const { return m_nDevModel; }
    // Passes ended so far.
    int passesDone() const { return m_nPassesDone; }

    // The program's own port list: the manual port when auto-scan is off and its device is
    // there, then every port whose description names one of the bridges.
    static std::vector<int> listLoggerPorts();

private:
    static std::vector<int> bridgePorts();
    void scanSerialPorts(bool& attached, bool& removed);
    void scanRemovableDrives(bool& attached, bool& removed);
    void readSerialStatus();
    void readDriveStatus();
    void scan();
    void forget();
    void send(DeviceEvent_S& event);

    deviceWatcherSink_V& m_sink;
    loggerProbe_V* m_pProbe = nullptr;
    loggerLink_V* m_pLink = nullptr;
    std::function<std::vector<int>()> m_listPorts;
    Clock m_clock;
    LogDownloadProgress_F m_progress;

    // The watcher's own state: only its thread (or the one calling pass) touches it.
    std::atomic<int> m_nDevModel{-1};
    CString m_strModelName;
    CString m_strDeviceName;
    CString m_strDriveRoot;
    int m_nSerialPort = -1;
    bool m_bAnnounced = false; // a drive device was announced and not yet removed
    int m_nPasses = 0;
    std::atomic<int> m_nPassesDone{0};
    std::map<int, std::chrono::steady_clock::time_point> m_probeMarks; // port -> failed probe
    std::set<int> m_lastPorts;

    std::thread m_thread;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    bool m_bStop = false;
};
