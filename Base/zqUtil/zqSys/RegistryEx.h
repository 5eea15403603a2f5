#pragma once
// A second, smaller registry key wrapper with typed reads and writes, remembering the result,
// type and size of its last call.

#include "Platform/mfc/CString.h"
#include "Platform/registry/Registry.h"

#include <vector>

class CRegistryEx
{
public:
    explicit CRegistryEx(HKEY key = nullptr);
    virtual ~CRegistryEx();
    CRegistryEx(const CRegistryEx&) = delete;
    CRegistryEx& operator=(const CRegistryEx&) = delete;

    bool openKey(HKEY parent, const wchar_t* subKey);
    bool closeKey();
    // A subkey of this object's own key becomes the open key.
    bool openSubKey(const wchar_t* subKey);
    bool createKey(HKEY parent, const wchar_t* subKey);

    bool valueExists(const wchar_t* name);
    bool deleteValue(const wchar_t* name);
    bool deleteKey(HKEY parent, const wchar_t* subKey);

    bool writeDword(const wchar_t* name, DWORD value);
    bool writeString(const wchar_t* name, const CString& value);
    bool writeBinary(const wchar_t* name, const std::vector<BYTE>& data);

    bool readDword(const wchar_t* name, DWORD& value);
    // Up to `size` bytes (at most 256).
    bool readValue(const wchar_t* name, void* buffer, DWORD size);
    // A text of at most 99 characters.
    bool readString(const wchar_t* name, CString& value);
    // A binary value of at most 4096 bytes.
    bool readBinary(const wchar_t* name, std::vector<BYTE>& data);

    // The names of the subkeys of `subKey` below the open key.
    bool enumSubKeys(const wchar_t* subKey, std::vector<CString>& names);
    // The first key at or below HKEY_LOCAL_MACHINE\subKey, depth first, whose value `name`
    // equals `text` without regard to case; empty when there is none.
    CString findKeyByValue(const wchar_t* subKey, const wchar_t* name, const wchar_t* text);

    LONG lastError() const { return m_lLastError; }
    DWORD lastType() const { return m_dwLastType; }
    DWORD lastSize() const { return m_dwLastSize; }
    HKEY key() const { return m_hKey; }
    const CString& keyName() const { return m_strKeyName; }

private:
    bool result(LONG rc, DWORD type = 0, DWORD size = 0);

    HKEY m_hKey;
    LONG m_lLastError = ERROR_SUCCESS;
    DWORD m_dwLastType = 0;
    DWORD m_dwLastSize = 0;
    CString m_strKeyName;
};
