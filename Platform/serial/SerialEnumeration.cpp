#include "SerialEnumeration.h"

#include "ModemInfo.h"
#include "SerialDiscovery.h"
#include "SerialPortRegistry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Windows' port numbers: findComPortsByDescriptionAll keeps a flag for each of 0 to 255.
constexpr UINT kFlaggedPorts = 256;

std::wstring comName(UINT number)
{
    return L"COM" + std::to_wstring(number);
}

// The USB-serial ttys discovery sees, numbered, with their descriptions.
struct PresentPorts_S
{
    std::vector<UINT> ports;
    std::vector<std::wstring> descriptions;

    bool has(UINT number) const { return std::find(ports.begin(), ports.end(), number) != ports.end(); }
};

PresentPorts_S presentPorts()
{
    PresentPorts_S present;
    enumComPortsByInterface(present.ports, present.descriptions);
    return present;
}

// Opens the device as CSerialPort opens a port, without sharing: CSerialPort holds its port with
// an flock (and TIOCEXCL, which gives others EBUSY and lets root pass). Closed again at once.
bool probeShowsPort(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return probePortFailureShowsPort(errno);
    int error = 0;
    if (!::isatty(fd))
        error = errno; // ENOTTY: a device, but no port
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    ::close(fd);
    return error == 0 || probePortFailureShowsPort(error);
}

bool isCharacterDevice(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
} // namespace

bool probePortFailureShowsPort(int error)
{
    switch (error)
    {
    case EACCES: // ERROR_ACCESS_DENIED
    case EPERM:
    case EIO:   // ERROR_GEN_FAILURE: there, but not working (a locked pseudo-terminal)
    case EBUSY: // ERROR_SHARING_VIOLATION: held exclusively (TIOCEXCL) or by our flock
    case EWOULDBLOCK:
    case ETIMEDOUT: // ERROR_SEM_TIMEOUT
        return true;
    default:
        return false;
    }
}

bool enumComPortsByProbe(std::vector<UINT>& ports)
{
    ports.clear();
    presentPorts(); // a tty plugged in gets its number before the numbers are probed
    for (const auto& [number, path] : plat::numberedSerialPorts())
        if (probeShowsPort(path))
            ports.push_back(static_cast<UINT>(number));
    return true;
}

bool enumComPortsByDosDevices(std::vector<UINT>& ports)
{
    ports.clear();
    const PresentPorts_S present = presentPorts();
    // Only names are looked at, as QueryDosDevice lists them: no device is opened. Every name
    // here is COM<n>, a port name.
    for (const auto& [number, path] : plat::numberedSerialPorts())
    {
        if (present.has(static_cast<UINT>(number)) || isCharacterDevice(path))
            ports.push_back(static_cast<UINT>(number));
    }
    return true;
}

bool enumComPortsByDefaultConfig(std::vector<UINT>& ports)
{
    ports = presentPorts().ports;
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return true;
}

bool enumComPortsByEnumPorts(std::vector<UINT>& ports)
{
    // The spooler would list them as "COM<n>:", each a port name with its colon: the numbers.
    ports = presentPorts().ports;
    return true;
}

bool enumComPortsByWmi(std::vector<UINT>& ports, std::vector<std::wstring>& names)
{
    ports.clear();
    names.clear();
    const PresentPorts_S present = presentPorts();
    for (size_t i = 0; i < present.ports.size(); ++i)
    {
        const std::wstring& description = present.descriptions[i];
        const std::wstring com = comName(present.ports[i]);
        ports.push_back(present.ports[i]);
        names.push_back(description.empty() ? com : description + L" (" + com + L")");
    }
    return true;
}

int findComPortsByDescriptionAll(const wchar_t* text, std::vector<UINT>& ports)
{
    std::array<bool, kFlaggedPorts> flagged{};
    std::vector<UINT> found;
    std::vector<std::wstring> descriptions;
    auto flag = [&] {
        for (size_t i = 0; i < found.size(); ++i)
            if (found[i] < kFlaggedPorts && (!text || descriptions[i].find(text) != std::wstring::npos))
                flagged[found[i]] = true;
    };
    enumComPortsByInterface(found, descriptions);
    flag();
    enumComPortsByPortsClass(found, descriptions);
    flag();
    enumComPortsByWmi(found, descriptions);
    flag();
    int appended = 0;
    for (UINT n = 0; n < kFlaggedPorts; ++n)
        if (flagged[n])
        {
            ports.push_back(n);
            ++appended;
        }
    return appended;
}

int listComPorts(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions)
{
    int appended = 0;
    std::vector<UINT> found;
    std::vector<std::wstring> foundDescriptions;
    for (auto* enumerate : {&enumComPortsByInterface, &enumComPortsByPortsClass})
    {
        enumerate(found, foundDescriptions);
        ports.insert(ports.end(), found.begin(), found.end());
        descriptions.insert(descriptions.end(), foundDescriptions.begin(), foundDescriptions.end());
        appended += static_cast<int>(found.size());
    }
    return appended;
}

int findModemPortsByName(const wchar_t* text, std::vector<UINT>& ports)
{
    const CModemInfo modems;
    const int count = modems.getModemCount();
    int appended = 0;
    for (int slot = 0; slot < count; ++slot)
    {
        const std::wstring model = modems.getModemName(slot);
        if (model.empty() || (text && model.find(text) == std::wstring::npos))
            continue;
        const int port = modems.getModemPort(slot);
        if (port <= 0 || std::find(ports.begin(), ports.end(), static_cast<UINT>(port)) != ports.end())
            continue;
        ports.push_back(static_cast<UINT>(port));
        ++appended;
    }
    return appended;
}
