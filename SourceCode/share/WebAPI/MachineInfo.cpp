/*
 * Builds an installation identifier by joining the computer name and the root disk's serial with
 * "-". The name comes from the supplied callback, or from gethostname when there is none. The
 * serial is found by asking which device holds the root path and reading that device's udev
 * record. Failures are logged and leave their part empty.
 */
#include "MachineInfo.h"

#include "DebugLog.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
void logLine(const std::wstring& text)
{
    writeDebugLog(text.c_str());
}
} // namespace

std::wstring CMachineInfo::getMachineName()
{
    std::string host;
    if (m_source.hostName)
        host = m_source.hostName();
    else
    {
        char buffer[1024] = {};
        // One byte less than the buffer is offered, so the last zero stays and a cut name still
        // ends.
        if (::gethostname(buffer, sizeof buffer - 1) == 0)
            host = buffer;
    }
    const std::wstring name = plat::utf8ToWide(host);
    logLine(L"\r\nMachineName:" + name + L"\r\n");
    const std::wstring id = name + L"-" + getSystemDiskSerial();
    logLine(id);
    logLine(L"\n\n");
    return id;
}

std::wstring CMachineInfo::getSystemDiskSerial()
{
    std::wstring serial;
    struct stat st
    {
    };
    std::ifstream record;
    if (::stat(m_source.rootPath.c_str(), &st) == 0)
    {
        // Records of block devices are named by number: major 8, minor 2 gives "b8:2".
        record.open(m_source.udevDataDir + "/b" + std::to_string(major(st.st_dev)) + ":" +
                    std::to_string(minor(st.st_dev)));
        // A stream need not set errno, so the log line below gets a definite value here; after a
        // failed stat it shows stat's own.
        if (!record)
            errno = ENOENT;
    }
    if (!record.is_open())
        logLine(L"\nDeviceIOControl IOCTL_STORAGE_GET_MEDIA_SERIAL_NUMBER error = " + std::to_wstring(errno) +
                L"\n\n");
    else
    {
        const std::string key = "E:ID_SERIAL_SHORT=";
        for (std::string line; std::getline(record, line);)
        {
            if (line.rfind(key, 0) != 0)
                continue;
            serial = plat::utf8ToWide(line.substr(key.size()));
            // "AB 12" becomes "12"; a serial ending in a blank becomes empty.
            const size_t blank = serial.rfind(L' ');
            if (blank != std::wstring::npos)
                serial.erase(0, blank + 1);
            break;
        }
    }
    // A line break would split the identifier's log line and the report field.
    std::erase_if(serial, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    logLine(L"VolumeSerialNumber: " + serial + L"\r\n");
    return serial;
}
