/*
 * Wraps a single open key handle and reads or writes one value per call, directly against the
 * registry and without caching. Calls on the key pass their outcome through result, so lastError,
 * lastType and lastSize describe only the latest one and must be read before the next. With no key
 * open, value calls fail with ERROR_INVALID_HANDLE, whereas enumSubKeys falls back to
 * HKEY_LOCAL_MACHINE. The recursive search builds on that fallback and works through temporary
 * objects, leaving this one's key and last result alone.
 */
#include "RegistryEx.h"

#include <algorithm>
#include <cstring>

// The object takes over the handle: the destructor closes it, and so does opening another key.
CRegistryEx::CRegistryEx(HKEY key) : m_hKey(key) {}

CRegistryEx::~CRegistryEx()
{
    closeKey();
}

bool CRegistryEx::result(LONG rc, DWORD type, DWORD size)
{
    m_lLastError = rc;
    m_dwLastType = type;
    m_dwLastSize = size;
    return rc == ERROR_SUCCESS;
}

bool CRegistryEx::openKey(HKEY parent, const wchar_t* subKey)
{
    // The old key goes first, so a failed open leaves no key open. `parent` must therefore not be
    // this object's own key; openSubKey serves that case.
    closeKey();
    m_strKeyName = subKey;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(parent, subKey, 0, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_SUCCESS)
        m_hKey = key;
    return result(rc);
}

bool CRegistryEx::closeKey()
{
    // Closing with no key open counts as success, which lets the destructor and openKey call this
    // unconditionally.
    if (!m_hKey)
        return result(ERROR_SUCCESS);
    const LONG rc = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return result(rc);
}

bool CRegistryEx::openSubKey(const wchar_t* subKey)
{
    if (!m_hKey)
        return result(ERROR_INVALID_HANDLE);
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(m_hKey, subKey, 0, KEY_ALL_ACCESS, &key);
    // The child is opened through the current key, so that key is closed only afterwards. On
    // failure it stays open under its old name; on success "A" and "B" give the name "A\B".
    if (rc == ERROR_SUCCESS)
    {
        RegCloseKey(m_hKey);
        m_hKey = key;
        m_strKeyName = m_strKeyName + L"\\" + subKey;
    }
    return result(rc);
}

bool CRegistryEx::createKey(HKEY parent, const wchar_t* subKey)
{
    HKEY key = nullptr;
    const LONG rc = RegCreateKeyExW(parent, subKey, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_SUCCESS)
    {
        // Unlike openKey, the old key is given up only once the new one exists. closeKey records
        // its own result, which the return below overwrites with that of the creation.
        closeKey();
        m_hKey = key;
        m_strKeyName = subKey;
    }
    return result(rc);
}

bool CRegistryEx::valueExists(const wchar_t* name)
{
    DWORD type = 0, size = 0;
    // With no data buffer the query only tests for presence. Type and size are not passed on, so
    // lastType and lastSize read 0 afterwards.
    const LONG rc = m_hKey ? RegQueryValueExW(m_hKey, name, &type, nullptr, &size) : ERROR_INVALID_HANDLE;
    return result(rc);
}

bool CRegistryEx::deleteValue(const wchar_t* name)
{
    return result(m_hKey ? RegDeleteValueW(m_hKey, name) : ERROR_INVALID_HANDLE);
}

bool CRegistryEx::deleteKey(HKEY parent, const wchar_t* subKey)
{
    return result(RegDeleteKeyW(parent, subKey));
}

bool CRegistryEx::writeDword(const wchar_t* name, DWORD value)
{
    const BYTE le[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    const LONG rc = m_hKey ? RegSetValueExW(m_hKey, name, REG_DWORD, le, 4) : ERROR_INVALID_HANDLE;
    return result(rc, REG_DWORD, 4);
}

bool CRegistryEx::writeString(const wchar_t* name, const CString& value)
{
    // The count includes the terminator and is what lastSize reports, in characters: "ab" gives 3.
    // The registry call itself is given bytes.
    const DWORD chars = static_cast<DWORD>(value.GetLength()) + 1;
    const LONG rc =
        m_hKey ? RegSetValueExW(m_hKey, name, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                                chars * sizeof(wchar_t))
               : ERROR_INVALID_HANDLE;
    return result(rc, REG_SZ, chars);
}

bool CRegistryEx::writeBinary(const wchar_t* name, const std::vector<BYTE>& data)
{
    const LONG rc =
        m_hKey ? RegSetValueExW(m_hKey, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()))
               : ERROR_INVALID_HANDLE;
    return result(rc, REG_BINARY, static_cast<DWORD>(data.size()));
}

bool CRegistryEx::readValue(const wchar_t* name, void* buffer, DWORD size)
{
    BYTE data[256];
    // The local buffer caps a read at 256 bytes. A value larger than the room makes the query fail
    // instead of being cut, and the caller's buffer is then left untouched.
    DWORD type = 0, got = std::min<DWORD>(size, sizeof data);
    const LONG rc = m_hKey ? RegQueryValueExW(m_hKey, name, &type, data, &got) : ERROR_INVALID_HANDLE;
    if (rc == ERROR_SUCCESS && buffer)
        std::memcpy(buffer, data, got);
    return result(rc, type, got);
}

bool CRegistryEx::readDword(const wchar_t* name, DWORD& value)
{
    BYTE le[4] = {};
    if (!readValue(name, le, 4))
        return false;
    // The type is not checked, and a value shorter than 4 bytes leaves its high bytes zero. The
    // top byte is widened before the shift because 0x80 or more moved up 24 bits would not fit a
    // signed int.
    value = le[0] | le[1] << 8 | le[2] << 16 | static_cast<DWORD>(le[3]) << 24;
    return true;
}

bool CRegistryEx::readString(const wchar_t* name, CString& value)
{
    wchar_t text[100] = {};
    // The last character is kept out of the room offered, so it stays zero and ends the text even
    // if the stored value has no terminator.
    DWORD type = 0, size = sizeof text - sizeof(wchar_t);
    const LONG rc = m_hKey ? RegQueryValueExW(m_hKey, name, &type, reinterpret_cast<BYTE*>(text), &size)
                           : ERROR_INVALID_HANDLE;
    if (rc == ERROR_SUCCESS)
        value = text;
    return result(rc, type, size);
}

bool CRegistryEx::readBinary(const wchar_t* name, std::vector<BYTE>& data)
{
    std::vector<BYTE> buffer(4096);
    DWORD type = 0, size = static_cast<DWORD>(buffer.size());
    LONG rc = m_hKey ? RegQueryValueExW(m_hKey, name, &type, buffer.data(), &size) : ERROR_INVALID_HANDLE;
    // The query succeeds for any type, so a wrong one is turned into a failure here, and `data`
    // keeps its old content.
    if (rc == ERROR_SUCCESS && type != REG_BINARY)
        rc = ERROR_INVALID_PARAMETER;
    if (rc == ERROR_SUCCESS)
        data.assign(buffer.begin(), buffer.begin() + size);
    return result(rc, type, size);
}

bool CRegistryEx::enumSubKeys(const wchar_t* subKey, std::vector<CString>& names)
{
    HKEY key = nullptr;
    // The fallback lets findKeyByValue list children with a fresh object and a path that starts at
    // HKEY_LOCAL_MACHINE.
    LONG rc = RegOpenKeyExW(m_hKey ? m_hKey : HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS)
        return result(rc);
    names.clear();
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[200];
        // Enumeration overwrites the length with that of the name found, so the room is stated
        // again each round.
        DWORD length = 200;
        if (RegEnumKeyExW(key, i, name, &length) != ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    RegCloseKey(key);
    // Running out of subkeys is the normal end of the loop, so its last error code is not
    // reported.
    return result(ERROR_SUCCESS);
}

CString CRegistryEx::findKeyByValue(const wchar_t* subKey, const wchar_t* name, const wchar_t* text)
{
    CRegistryEx here;
    // A key that cannot be opened this way, or whose value is missing or too long for readString,
    // is only passed over; its children are still searched.
    if (here.openKey(HKEY_LOCAL_MACHINE, subKey))
    {
        CString value;
        if (here.readString(name, value) && value.CompareNoCase(text) == 0)
            return subKey;
    }
    std::vector<CString> children;
    CRegistryEx lister;
    if (!lister.enumSubKeys(subKey, children))
        return CString();
    for (const auto& child : children)
    {
        // Each child is searched to its full depth before its next sibling: with B and C below A,
        // the order is A, A\B, everything under A\B, then A\C. The first match ends the search at
        // every level.
        const CString found = findKeyByValue(CString(subKey) + L"\\" + child, name, text);
        if (!found.IsEmpty())
            return found;
    }
    return CString();
}
