/*
 * Holds the logic behind a logger's settings dialog: it picks version texts out of the lines of a
 * device file, works out how full a drive is and builds a default settings record. The three parts
 * do not depend on each other. The only shared state is the replaceable drive reader, guarded by
 * its mutex.
 */
#include "LoggerSettingsRules.h"

#include "Platform/Utf.h"

#include <mutex>
#include <sys/statvfs.h>

namespace
{
bool containsAfterFirst(const std::wstring& line, const wchar_t* tag)
{
    // The search starts at the second character, so "xBL:1.2" matches but "BL:1.2" does not.
    const size_t at = line.find(tag, 1);
    return line.size() > 1 && at != std::wstring::npos;
}

CString afterColon(const std::wstring& line)
{
    // Only the first colon splits: "xAP:1:2" gives "1:2". Without a colon the result is empty.
    const size_t colon = line.find(L':');
    return CString(colon == std::wstring::npos ? std::wstring() : line.substr(colon + 1));
}

std::mutex g_readerLock;
std::function<bool(const CString&, uint64_t&, uint64_t&)> g_reader;

bool systemDriveSpace(const CString& root, uint64_t& total, uint64_t& available)
{
    struct statvfs vfs
    {
    };
    if (::statvfs(plat::wideToUtf8(root.str()).c_str(), &vfs) != 0)
        return false;
    total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}
} // namespace

DeviceSysVersions_S parseDeviceSysVersions(const std::vector<CString>& lines)
{
    DeviceSysVersions_S v;
    for (const CString& text : lines)
    {
        const std::wstring& line = text.str();
        // A "BLE:" line does not match here, since the E parts "BL" from the colon, and so reaches
        // its own rule.
        if (containsAfterFirst(line, L"BL:"))
        {
            v.bootLoader = afterColon(line);
            v.hasBootLoader = true;
        }
        else if (containsAfterFirst(line, L"AP:"))
        {
            v.firmware = afterColon(line);
            v.hasFirmware = true;
        }
        else if (containsAfterFirst(line, L"BLE:"))
        {
            v.ble = afterColon(line);
            v.hasBle = true;
        }
        else if (line.find(L"SN:") != std::wstring::npos)
        {
            v.serial = afterColon(line);
            v.hasSerial = true;
        }
    }
    return v;
}

void setDriveSpaceReader(std::function<bool(const CString&, uint64_t&, uint64_t&)> reader)
{
    std::lock_guard<std::mutex> lock(g_readerLock);
    g_reader = std::move(reader);
}

double driveUsedShare(const CString& root)
{
    std::function<bool(const CString&, uint64_t&, uint64_t&)> reader;
    {
        std::lock_guard<std::mutex> lock(g_readerLock);
        // Copied under the lock but called outside it, so a slow drive does not block
        // setDriveSpaceReader.
        reader = g_reader;
    }
    uint64_t total = 0;
    uint64_t available = 0;
    const bool read = reader ? reader(root, total, available) : systemDriveSpace(root, total, available);
    // The values are unsigned: more free than total would wrap round in the subtraction below.
    if (!read || total == 0 || available > total)
        return 0;
    // 8000 bytes in total with 2000 available give 75.
    return double(total - available) / double(total) * 100.0;
}

SystemCfg_S factoryDefaultSystemCfg()
{
    SystemCfg_S cfg;
    cfg.setTimeZone(0);
    cfg.setLogRate(1);
    cfg.setLogRate2(1);
    cfg.setLogRate3(1);
    cfg.setSleepEnabled(1);
    cfg.setBleEnabled(1);
    cfg.setBuzzerEnabled(1);
    cfg.setLogStartSpeed(10.0f);
    cfg.setSleepSeconds(600);
    // Comes after the last setter, so that the check byte matches the finished record.
    cfg.updateCheckByte();
    return cfg;
}
