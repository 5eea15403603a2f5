#pragma once
// The installation identifier: the computer name, "-" and the serial of the disk that holds the
// root file system, as udev records it (ID_SERIAL_SHORT). A disk without a serial (a virtual
// or mapped device) leaves the serial empty; the machine id is never used, as it must not leave
// the machine.

#include <functional>
#include <string>

struct MachineInfoSource_S
{
    // Where udev keeps its device records, and the path whose file system's disk is asked.
    std::string udevDataDir = "/run/udev/data";
    std::string rootPath = "/";
    // The computer name; empty: gethostname.
    std::function<std::string()> hostName;
};

class CMachineInfo
{
public:
    explicit CMachineInfo(MachineInfoSource_S source = {}) : m_source(std::move(source)) {}

    // Never fails: parts that cannot be read are empty, so the weakest result is "-".
    std::wstring getMachineName();
    // What follows the last blank of the recorded serial; empty when there is none.
    std::wstring getSystemDiskSerial();

private:
    MachineInfoSource_S m_source;
};
