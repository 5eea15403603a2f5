#pragma once
// The one entry point of the program for a serial logger. A caller builds a CGpsDevice on its
// own stack (vendor type, port or auto-scan, progress callback, user value), calls one
// operation and shows the result code (deviceResultText). Every operation finds the logger and
// its model, hands the port to the command set of that model, runs the exchange and releases
// everything before it returns.
//
// Every operation blocks its caller until the logger has answered: a scan probes each port for
// seconds, an erase may take 100 s, a download minutes. Callers run them on a worker thread
// with a progress window, never on the GUI thread; the progress callback is called on that
// worker.
//
// Results: 0 success, 1 no logger or no port, 2 no fitting answer in time, 3 reading failed,
// 10 storing into the project failed, 11 temporary file, 12 cancelled through the callback,
// 13 no data in the device, 14 a port opened but no known logger answered, 15 the assisted-GPS
// file was not fetched, 16 the assisted-GPS upload failed, 17 writing the destination list
// failed, 18 the model does not support the operation.

#include "DevClock.h"
#include "DeviceLink.h"
#include "DeviceProgress.h"
#include "Platform/WinTypes.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDeviceCmd;
class CDeviceInfo;
class CLogPointList;
struct AgpsWindow_S;
struct DevModelEntry_S;
struct LogContent_S;

// The descriptions of the loggers' USB bridges, by which their serial ports are known.
const std::vector<const wchar_t*>& loggerBridgeDescriptions();
// Appends the ports whose description names one of the loggers' USB bridges; how many it
// appended. The device watcher counts them to notice a new port.
int countGpsComPorts(std::vector<UINT>& ports);

// What a CGpsDevice is handed by whoever makes it besides the operation's own values: the
// clock every wait of its conversations runs on, how a scan finds the ports of a description
// (findComPortsByDescription when empty) and the time a dump file is named by (the system's
// when empty). Tests hand their own.
struct GpsDeviceParts_S
{
    using PortFinder_F = std::function<int(const wchar_t* description, std::vector<UINT>& ports)>;

    GpsDeviceParts_S() = default;
    explicit GpsDeviceParts_S(devClock_V& onClock) : clock(&onClock) {}

    devClock_V* clock = &systemDevClock();
    PortFinder_F findPorts;
    std::function<std::time_t()> dumpTime;
};

// The parts a long-lived owner hands each device it makes; replaced on one thread while others
// take copies.
class CGpsDevicePartsSlot
{
public:
    explicit CGpsDevicePartsSlot(GpsDeviceParts_S parts = {}) : m_parts(std::move(parts)) {}
    void set(GpsDeviceParts_S parts)
    {
        std::lock_guard lock(m_mutex);
        m_parts = std::move(parts);
    }
    GpsDeviceParts_S get() const
    {
        std::lock_guard lock(m_mutex);
        return m_parts;
    }

private:
    mutable std::mutex m_mutex;
    GpsDeviceParts_S m_parts;
};

class CGpsDevice
{
public:
    static constexpr int kBaudRate = 115200;

    CGpsDevice(int vendorType, bool autoScan, int port, DeviceProgressFn callback, void* user,
               GpsDeviceParts_S parts = {});

    // An open link to the identified logger, or null with error 1 (no logger) or 14 (a port
    // opened but no known logger answered). A scan goes on past a silent port.
    std::unique_ptr<CDeviceLink> openLink(int& error);

    int readLogFormat(LogContent_S& content);
    // With basic set, the caller's record first gets the fields every track needs.
    int writeLogFormat(LogContent_S& content, bool basic);
    int writeDeviceConfig(CDeviceInfo& want);
    int readDeviceConfig(CDeviceInfo& info);
    int eraseLog();
    // Erases the log and brings the settings back to the program's defaults.
    int resetDevice();
    // The whole log memory into the point list. With a path prefix the dump is kept in a file
    // named after the local time; a name that is taken gets "_2", "_3", ... before ".bin".
    int downloadLog(CLogPointList& points, CDeviceInfo* info = nullptr, const wchar_t* dumpPrefix = nullptr);
    int readAgpsValidity(AgpsWindow_S& window);
    int clearAgps();
    // Fetches the current assisted-GPS file for the vendor (agpsSourceOptions) into a private
    // temporary folder and loads it into the receiver. For a vendor without a download source
    // only a file the user picked (epoFile) is loaded; without one the result is 15.
    int updateAgps(AgpsWindow_S& window, const wchar_t* epoFile = nullptr);

    int port() const { return m_nPort; }
    const DeviceProgress_S& progress() const { return m_progress; }
    // The dump file the last download kept (empty when none).
    const std::wstring& dumpPath() const { return m_strDumpPath; }

private:
    struct Session;
    // What an operation needs of the logger's model: a command dialect, the standard one, or
    // a dialect and the assisted-GPS capability.
    enum class Need
    {
        AnyDialect,
        Standard,
        Agps,
    };
    // Finds the logger and its model; false when the operation ends here with result.
    bool begin(Session& s, int endCode, int& result, int startPercent = 10, int endPercent = 100);
    int end(Session& s, int endCode, int result);
    void report(int percent, int code);
    int findPorts(const wchar_t* description, std::vector<UINT>& ports) const;
    void finish(int endCode);
    // The frame of the operations over the command set: finds the logger, gives 18 for a model
    // that does not serve the need, else hands the port to a command object, runs the exchange
    // and releases everything. onModel, when given, sees the model before the need is checked.
    int runCmd(int endCode, Need need, const std::function<int(CDeviceCmd&, const Session&)>& exchange,
               const std::function<void(const DevModelEntry_S&)>& onModel = {}, int startPercent = 10,
               int endPercent = 100);
    // One command between two progress reports of the code (the second at the end percent);
    // 1 without port.
    int reportedCommand(CDeviceCmd& cmd, int code, const std::function<int()>& command);
    int resetSteps(CDeviceCmd& cmd, const Session& s);

    int m_nVendorType;
    bool m_bAutoScan;
    DeviceProgress_S m_progress;
    int m_nPort;
    int m_nBaudRate = kBaudRate;
    GpsDeviceParts_S m_parts;
    std::wstring m_strDumpPath;
};

// The file name of a dump taken at that local time: prefix + "%d%d%d_%d%d%d.bin" (year, month,
// day, hour, minute, second, no leading zeros), with "_<n>" before ".bin" for n > 1.
std::wstring dumpFileName(const std::wstring& prefix, const std::tm& local, int n);
