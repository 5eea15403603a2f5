/*
 * Reads and writes single options under a registry key of the current user. A read first sorts the
 * value into missing, usable or unusable, and the regopt kinds then turn that state into a
 * default, a converted value or an empty one. Writes of numbers and flags all end in the text
 * overload.
 */
#include "RegistryOption.h"

#include "Registry.h"

const wchar_t* const kRegistryOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

namespace
{
constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

// Whether a value the wrapper did not load is there at all.
bool presentInStore(const wchar_t* key, const wchar_t* name)
{
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // With no data buffer the query asks only for type and size, so it succeeds whatever the
    // value's type or length.
    const bool present = RegQueryValueExW(k, name, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    return present;
}

using Stored = RegOptionReading_S::Stored;
} // namespace

RegOptionReading_S readRegistryOption(const wchar_t* name, const wchar_t* key)
{
    RegOptionReading_S r;
    CRegistry reg(0);
    const bool opened = reg.open(key, HKEY_CURRENT_USER, kAccess);
    CRegEntry& entry = reg[name];
    if (!entry.exists())
    {
        // Text and integer keep their initial empty and 0 here, and the state alone stops the
        // kinds from returning the default.
        if (opened && presentInStore(key, name))
            r.state = Stored::Unusable;
        return r;
    }
    const int type = entry.type();
    r.text = entry.getString();
    r.integer = static_cast<int>(entry);
    // Another type that was loaded still keeps its text for Text::read, while the numeric kinds
    // ignore its integer.
    r.state = (type == REG_SZ || type == REG_BINARY || type == REG_DWORD) ? Stored::Usable : Stored::Unusable;
    return r;
}

void writeRegistryOption(const wchar_t* name, const CString& value, const wchar_t* key)
{
    CRegistry reg(CRegistry::kCreateKey);
    reg.open(key, HKEY_CURRENT_USER, kAccess);
    reg[name].setString(value);
}

void writeRegistryOption(const wchar_t* name, int value, const wchar_t* key)
{
    CString text;
    text.Format(L"%d", value);
    writeRegistryOption(name, text, key);
}

namespace regopt
{
CString Text::read(const RegOptionReading_S& stored, const wchar_t* fallback)
{
    return stored.state == Stored::Missing ? CString(fallback) : stored.text;
}

void Text::write(const wchar_t* name, const CString& value)
{
    writeRegistryOption(name, value);
}

int Number::read(const RegOptionReading_S& stored, int fallback)
{
    if (stored.state == Stored::Missing)
        return fallback;
    // With a fallback of 5, a missing value gives 5 but an unusable one gives 0.
    return stored.state == Stored::Usable ? stored.integer : 0;
}

void Number::write(const wchar_t* name, int value)
{
    writeRegistryOption(name, value);
}

bool Flag::read(const RegOptionReading_S& stored, bool fallback)
{
    if (stored.state == Stored::Missing)
        return fallback;
    return stored.state == Stored::Usable && stored.integer != 0;
}

void Flag::write(const wchar_t* name, bool value)
{
    writeRegistryOption(name, value ? 1 : 0);
}

bool ExactFlag::read(const RegOptionReading_S& stored, bool fallback)
{
    if (stored.state == Stored::Missing)
        return fallback;
    // A stored 2 is false here and true in Flag::read; the inherited write stores 1 for true, so
    // it reads back unchanged.
    return stored.state == Stored::Usable && stored.integer == 1;
}
} // namespace regopt
