/*
 * Loads the values of one registry key into CRegEntry objects and lends those entries its key
 * handle for their writes. open records the subkey and root, opens the key and calls refresh,
 * which feeds each value through the setters of the entry with that name. In deferred mode the
 * handle is closed after each access, and openDeferred gets it back from the recorded subkey and
 * root through open with `reopen` set. The flags word is shared state: refresh changes it while
 * loading, and the entries consult it before they write or reload.
 */
#include "Registry.h"

#include <cwctype>

namespace
{
bool sameNoCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i)
    {
        if (b[i] == L'\0' ||
            std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    // Both must end together: "ab" against "abc" matches two characters, then fails here on the
    // 'c'.
    return b[i] == L'\0';
}

constexpr DWORD kNameRoom = 260;
// Values beyond this many bytes are skipped on load, as the program always did (1024 characters of text).
constexpr DWORD kDataRoom = 1024 * sizeof(wchar_t);

// Deletes parent\name and everything below it; the store only deletes leaves.
bool deleteTree(HKEY parent, const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    for (;;)
    {
        wchar_t child[kNameRoom];
        DWORD length = kNameRoom;
        // Index 0 is asked for each time because every deletion moves the remaining subkeys down.
        // A child that cannot be deleted ends the loop, which would otherwise meet it forever.
        if (RegEnumKeyExW(key, 0, child, &length) != ERROR_SUCCESS)
            break;
        if (!deleteTree(key, child))
            break;
    }
    RegCloseKey(key);
    return RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
}
} // namespace

CRegistry::CRegistry(int flags) : m_nFlags(flags) {}

CRegistry::~CRegistry()
{
    close();
}

bool CRegistry::open(const wchar_t* subKey, HKEY root, REGSAM access, bool reopen)
{
    if (!subKey)
        return false;
    if (!reopen)
    {
        // Moving to another subkey destroys the loaded entries, so references from operator[] end
        // here. Opening the same subkey again, in whatever case, keeps them.
        if (m_bHasSubKey && !sameNoCase(m_subKey, subKey))
        {
            m_entries.clear();
            m_bHasSubKey = false;
        }
        if (!m_bHasSubKey)
        {
            m_subKey = subKey;
            m_bHasSubKey = true;
        }
        m_hRoot = root;
    }
    close();
    // The first deferred open only has to load values, so the caller's access is replaced. Later
    // writes ask openDeferred for KEY_SET_VALUE.
    if ((m_nFlags & kDeferredOpen) && !reopen)
        access = KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY;
    else if (m_nFlags & kCreateKey)
        access |= KEY_CREATE_SUB_KEY;

    LONG rc = (m_nFlags & kCreateKey)
                  ? RegCreateKeyExW(root, subKey, REG_OPTION_NON_VOLATILE, access, &m_hKey)
                  : RegOpenKeyExW(root, subKey, 0, access, &m_hKey);
    if (rc != ERROR_SUCCESS)
    {
        m_hKey = nullptr;
        return false;
    }
    // A reopen must not load: in deferred mode refresh ends by closing the key, and the caller of
    // openDeferred would be left without it.
    return reopen ? true : refresh();
}

void CRegistry::close()
{
    if (m_hKey)
    {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

bool CRegistry::refresh()
{
    if (m_nFlags & kDeferredOpen)
        openDeferred(KEY_QUERY_VALUE);
    if (!m_hKey)
        return false;
    DWORD count = 0;
    if (RegQueryInfoKeyW(m_hKey, nullptr, &count) != ERROR_SUCCESS)
    {
        closeDeferred();
        return false;
    }
    const int saved = m_nFlags;
    // With kNoWrite set, the setters below fill the entries without writing each value back to the
    // key.
    m_nFlags = (m_nFlags | kNoWrite) & ~kDeferredOpen;

    std::vector<BYTE> data(kDataRoom);
    for (DWORD i = 0; i < count; ++i)
    {
        wchar_t name[kNameRoom];
        DWORD nameLength = kNameRoom;
        DWORD type = 0;
        // Room on input, actual size on output, so it is set again for each value, as is
        // nameLength.
        DWORD size = kDataRoom;
        if (RegEnumValueW(m_hKey, i, name, &nameLength, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        CRegEntry& entry = (*this)[name];
        switch (type)
        {
        case REG_SZ: {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            // Stored text may or may not include its terminator, so it is taken by size and cut at
            // the first zero.
            text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
            entry.setString(text.c_str());
            break;
        }
        case REG_BINARY:
            entry.setBinary(data.data(), size);
            break;
        case REG_DWORD: {
            DWORD number = 0;
            for (DWORD b = 0; b < 4 && b < size; ++b)
                number |= static_cast<DWORD>(data[b]) << (8 * b);
            entry.setDword(number);
            break;
        }
        case REG_MULTI_SZ:
            entry.setMulti(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            break;
        // A value of another type still has its entry, made by the lookup above, but no content is
        // stored in it.
        default:
            break;
        }
    }

    // The flags come back before closeDeferred, which tests kDeferredOpen and would otherwise
    // leave the key open.
    m_nFlags = saved;
    closeDeferred();
    return true;
}

CRegEntry& CRegistry::operator[](const wchar_t* name)
{
    const wchar_t* n = name ? name : L"";
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        if (sameNoCase((*it)->name(), n))
            return **it;
    }
    // Entries are held by pointer, so references handed out earlier survive growth of the vector.
    // Nothing reaches the registry until a setter is called.
    m_entries.push_back(std::make_unique<CRegEntry>(this));
    m_entries.back()->setName(n);
    return *m_entries.back();
}

bool CRegistry::openDeferred(REGSAM access)
{
    if ((m_nFlags & kDeferredOpen) && !m_hKey && m_bHasSubKey)
        return open(m_subKey.c_str(), m_hRoot, access, true);
    // Also true when there was nothing to open, so callers test key() before using it.
    return true;
}

void CRegistry::closeDeferred()
{
    if (m_nFlags & kDeferredOpen)
        close();
}

bool CRegistry::deleteKey()
{
    if (!m_bHasSubKey)
        return false;
    close();
    const bool ok = deleteTree(m_hRoot, m_subKey.c_str());
    return ok;
}

bool CRegistry::subKeyExists(const wchar_t* subKey) const
{
    if (!m_hKey)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_hKey, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool registryKeyExists(const wchar_t* subKey, HKEY root)
{
    CRegistry reg(0);
    // Passing `reopen` skips the loading of values, and flags of 0 keep the check from creating
    // the key.
    return reg.open(subKey, root, KEY_QUERY_VALUE, true);
}
