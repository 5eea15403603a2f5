#pragma once
// One user option under the options key of the current user's registry, read and written
// through the key's value of that name; the kind says how the stored value is read. No cache:
// each access opens the key, reads or writes one value and closes it again, so any thread sees
// what another wrote last.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

extern const wchar_t* const kRegistryOptionsKey;

// A stored value as the option getters see it: absent, or present with a usable type or not.
// A value the registry wrapper does not load (a type it skips, a text over 1023 characters) is
// present but unusable: it reads as 0 or empty, never as the default.
struct RegOptionReading_S
{
    enum class Stored
    {
        Missing,
        Usable,
        Unusable,
    };
    Stored state = Stored::Missing;
    CString text;
    int integer = 0;
};

RegOptionReading_S readRegistryOption(const wchar_t* name, const wchar_t* key = kRegistryOptionsKey);
// Every option is stored as text (REG_SZ), numbers in decimal.
void writeRegistryOption(const wchar_t* name, const CString& value, const wchar_t* key = kRegistryOptionsKey);
void writeRegistryOption(const wchar_t* name, int value, const wchar_t* key = kRegistryOptionsKey);

namespace regopt
{
// Text: any stored type in its text form; only a value that is not there takes the default.
struct Text
{
    using Value = CString;
    using Param = const CString&;
    using Default = const wchar_t*;
    static Value read(const RegOptionReading_S& stored, Default fallback);
    static void write(const wchar_t* name, Param value);
};
// A number: a text's leading decimal integer, a DWORD as it is; stored as decimal text.
struct Number
{
    using Value = int;
    using Param = int;
    using Default = int;
    static Value read(const RegOptionReading_S& stored, Default fallback);
    static void write(const wchar_t* name, Param value);
};
// A flag: any non-zero number sets it; stored as 0 or 1.
struct Flag
{
    using Value = bool;
    using Param = bool;
    using Default = bool;
    static Value read(const RegOptionReading_S& stored, Default fallback);
    static void write(const wchar_t* name, Param value);
};
// A flag that only 1 sets (2 reads as clear); stored as 0 or 1.
struct ExactFlag : Flag
{
    static Value read(const RegOptionReading_S& stored, Default fallback);
};
} // namespace regopt

// The typed option: its stored name and its default, read and written the way its kind says.
template <class Kind> class CRegistryOption
{
public:
    using Value = typename Kind::Value;
    using Param = typename Kind::Param;
    using Default = typename Kind::Default;

    constexpr CRegistryOption(const wchar_t* name, Default fallback) : m_pName(name), m_default(fallback) {}

    Value get() const { return Kind::read(readRegistryOption(m_pName), m_default); }
    void set(Param value) const { Kind::write(m_pName, value); }

    constexpr const wchar_t* name() const { return m_pName; }
    constexpr Default defaultValue() const { return m_default; }

private:
    const wchar_t* m_pName;
    Default m_default;
};
