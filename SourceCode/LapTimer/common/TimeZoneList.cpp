/*
 * Loads the system's time zones from the registry into a list and decodes their biases on demand
 * from the raw TZI bytes. The constructor walks the subkeys and appends those that read
 * completely; a root key that does not open leaves the list empty.
 */
#include "TimeZoneList.h"

#include "Registry.h"

namespace
{
const wchar_t* const kTimeZonesKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";

int32_t le32(const uint8_t* p)
{
    // The top byte is shifted as unsigned, since it may reach the sign bit. Bytes C4 FF FF FF give
    // -60.
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool readText(HKEY key, const wchar_t* name, std::wstring& out)
{
    wchar_t text[256] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return false;
    out = text;
    return true;
}

// A zone whose values cannot be read is left out rather than listed with an unknown bias.
bool readZone(HKEY root, const wchar_t* keyName, TimeZoneEntry_S& entry)
{
    HKEY zone = nullptr;
    if (RegOpenKeyExW(root, keyName, 0, KEY_QUERY_VALUE, &zone) != ERROR_SUCCESS)
        return false;
    entry.keyName = keyName;
    DWORD tziSize = static_cast<DWORD>(entry.tzi.size());
    bool ok = readText(zone, L"Std", entry.std) &&
              RegQueryValueExW(zone, L"TZI", nullptr, entry.tzi.data(), &tziSize) == ERROR_SUCCESS &&
              tziSize == entry.tzi.size();
    // Display is optional: the key name stands in for it.
    if (ok && !readText(zone, L"Display", entry.display))
        entry.display = entry.keyName;
    RegCloseKey(zone);
    return ok;
}
} // namespace

int32_t TimeZoneEntry_S::bias() const
{
    return le32(tzi.data());
}

int32_t TimeZoneEntry_S::daylightBias() const
{
    // DaylightBias is the third 32-bit field, after Bias at 0 and StandardBias at 4.
    return le32(tzi.data() + 8);
}

TimeZoneList::TimeZoneList() : TimeZoneList(true)
{
}

TimeZoneList::TimeZoneList(bool readRegistry)
{
    if (!readRegistry)
        return;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTimeZonesKey, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(root, i, name, &length) != ERROR_SUCCESS)
            break;
        TimeZoneEntry_S entry;
        if (readZone(root, name, entry))
            append(entry);
    }
    RegCloseKey(root);
}

void TimeZoneList::append(const TimeZoneEntry_S& entry)
{
    m_vecEntries.push_back(entry);
}

// The pointer refers into the list's own storage, so a later append may invalidate it.
const TimeZoneEntry_S* TimeZoneList::find(const CString& standardName) const
{
    for (const TimeZoneEntry_S& entry : m_vecEntries)
        if (entry.std == standardName.str())
            return &entry;
    return nullptr;
}
