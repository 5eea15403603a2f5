#pragma once
// One registry key with all its values loaded as CRegEntry objects. Lives on its user's stack
// for one access: construct with flags, open (which loads the values), read or write the
// entries, destroy.

#include "Platform/registry/Registry.h"
#include "RegEntry.h"

#include <memory>
#include <string>
#include <vector>

class CRegistry
{
public:
    enum : int
    {
        // Create the key when it is missing.
        kCreateKey = 1,
        // Keep the key closed between accesses.
        kDeferredOpen = 2,
        // Reload all values before every read of an entry.
        kReloadOnRead = 4,
        // Write nothing to the registry (set while loading).
        kNoWrite = 8,
    };

    explicit CRegistry(int flags = 0);
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    bool open(const wchar_t* subKey, HKEY root = HKEY_CURRENT_USER,
              REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE, bool reopen = false);
    void close();
    bool refresh();

    // The entry of that name (compared without case); a new empty one when there is none.
    CRegEntry& operator[](const wchar_t* name);

    bool openDeferred(REGSAM access);
    void closeDeferred();

    bool deleteKey();
    bool subKeyExists(const wchar_t* subKey) const;

    HKEY key() const { return m_hKey; }
    int flags() const { return m_nFlags; }
    size_t entryCount() const { return m_entries.size(); }

private:
    HKEY m_hKey = nullptr;
    int m_nFlags;
    HKEY m_hRoot = nullptr;
    std::wstring m_subKey;
    bool m_bHasSubKey = false;
    std::vector<std::unique_ptr<CRegEntry>> m_entries;
};

// Whether the key exists, through a temporary CRegistry that loads no values.
bool registryKeyExists(const wchar_t* subKey, HKEY root = HKEY_CURRENT_USER);
