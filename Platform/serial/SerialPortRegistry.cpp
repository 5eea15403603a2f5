/*
 * Keeps a lasting table of port numbers and device paths as registry values: the value's name is
 * the number, its data the path. The numbering and listing functions load the whole table with
 * readTable() and work on that copy while holding g_numberMutex, which readTable() does not take
 * itself. serialPortNumbers() is where a new number is chosen and stored, and serialPortNumber()
 * goes through it. serialPortPath() reads one value straight from the key. isSerialDevice() stands
 * apart: it asks the device and does not touch the table.
 */
#include "SerialPortRegistry.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kPortsKey = L"Software\\Kelvra Applications\\Lapmira\\SerialPorts";

// Numbering reads, then writes: one thread at a time in this process.
std::mutex g_numberMutex;

// Every stored number with its path: index = number, empty = free.
std::vector<std::string> readTable()
{
    // One slot more than there are numbers, so that a number is its own index; slot 0 stays empty.
    std::vector<std::string> table(plat::kMaxSerialPortNumber + 1);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPortsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return table;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[32];
        // Both lengths are capacity going in and actual length coming out, so they are set again
        // for each value.
        DWORD nameLength = 32;
        DWORD type = 0;
        wchar_t data[1024];
        DWORD size = sizeof data;
        LONG rc = RegEnumValueW(key, i, name, &nameLength, &type, reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || type != REG_SZ)
            continue;
        wchar_t* end = nullptr;
        long number = std::wcstol(name, &end, 10);
        // "12" is read to its end and taken; "12x" stops at the x, an empty name gives 0 and "255"
        // would index past the table, so these are skipped.
        if (*end != L'\0' || number < 1 || number > plat::kMaxSerialPortNumber)
            continue;
        size_t chars = size / sizeof(wchar_t);
        std::wstring path(data, chars);
        // The stored data includes its terminator. Left in, it would make the path differ from the
        // same path passed to lookUp().
        while (!path.empty() && path.back() == L'\0')
            path.pop_back();
        table[static_cast<size_t>(number)] = plat::wideToUtf8(path);
    }
    RegCloseKey(key);
    return table;
}

// The lowest matching number wins. The path must not be empty: an empty one would match the first
// free slot, so callers test for that first.
int lookUp(const std::vector<std::string>& table, const std::string& path)
{
    for (int n = 1; n <= plat::kMaxSerialPortNumber; ++n)
        if (table[static_cast<size_t>(n)] == path)
            return n;
    return 0;
}
} // namespace

namespace plat
{
int findSerialPortNumber(const std::string& stablePath)
{
    if (stablePath.empty())
        return 0;
    std::lock_guard lock(g_numberMutex);
    return lookUp(readTable(), stablePath);
}

int serialPortNumber(const std::string& stablePath)
{
    // Takes no lock here, because serialPortNumbers() locks the mutex and one thread cannot lock
    // it twice. The result has one entry per path, so front() exists.
    return serialPortNumbers({stablePath}).front();
}

std::vector<int> serialPortNumbers(const std::vector<std::string>& stablePaths)
{
    std::vector<int> numbers(stablePaths.size(), 0);
    // Held from the read to the last write, so two threads cannot pick the same free number.
    std::lock_guard lock(g_numberMutex);
    std::vector<std::string> table = readTable();
    for (size_t i = 0; i < stablePaths.size(); ++i)
    {
        const std::string& path = stablePaths[i];
        if (path.empty())
            continue;
        if ((numbers[i] = lookUp(table, path)) != 0)
            continue;
        // Takes the lowest free number: with 1 and 3 in use, a new path gets 2.
        for (int n = 1; n <= kMaxSerialPortNumber; ++n)
        {
            if (!table[static_cast<size_t>(n)].empty())
                continue;
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, kPortsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
                break;
            const std::wstring name = std::to_wstring(n);
            // The size passed below is in bytes and counts the terminator: a path of 10 characters
            // is stored as 11.
            const std::wstring value = utf8ToWide(path);
            LONG rc = RegSetValueExW(key, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
            if (rc == ERROR_SUCCESS)
            {
                // Keeps the copy in step with the registry: the next new path sees this number as
                // taken, and the same path later in the list finds it instead of getting a second
                // one.
                table[static_cast<size_t>(n)] = path;
                numbers[i] = n;
            }
            // One attempt per path: when the write fails, the result stays 0 and no higher number
            // is tried.
            break;
        }
    }
    return numbers;
}

std::vector<std::string> numberedSerialPortPaths()
{
    std::vector<std::string> paths;
    {
        std::lock_guard lock(g_numberMutex);
        // The table is a temporary that lives as long as the loop, so its strings can be moved
        // out.
        for (std::string& path : readTable())
            if (!path.empty())
                paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<std::pair<int, std::string>> numberedSerialPorts()
{
    std::vector<std::pair<int, std::string>> ports;
    std::lock_guard lock(g_numberMutex);
    std::vector<std::string> table = readTable();
    for (int n = 1; n <= kMaxSerialPortNumber; ++n)
        if (!table[static_cast<size_t>(n)].empty())
            ports.emplace_back(n, std::move(table[static_cast<size_t>(n)]));
    return ports;
}

bool isSerialDevice(const std::string& path)
{
    struct stat st{};
    // stat follows links, so a by-id link is judged by the device it points to. Anything but a
    // character device is turned away before it is opened.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal of this process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t{};
    // /dev/null is a character device too and gets this far, but it has no terminal settings, so
    // the call fails.
    const bool terminal = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    return terminal;
}

std::string serialPortPath(int number)
{
    if (number < 1 || number > kMaxSerialPortNumber)
        return {};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPortsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    wchar_t data[1024];
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const std::wstring name = std::to_wstring(number);
    LONG rc = RegQueryValueExW(key, name.c_str(), &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return {};
    std::wstring path(data, size / sizeof(wchar_t));
    while (!path.empty() && path.back() == L'\0')
        path.pop_back();
    return wideToUtf8(path);
}

void clearSerialPortNumbers()
{
    std::lock_guard lock(g_numberMutex);
    // With the key gone, readTable() returns an empty table and the next new port gets number 1.
    RegDeleteKeyW(HKEY_CURRENT_USER, kPortsKey);
}
} // namespace plat
