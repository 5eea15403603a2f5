#pragma once
// The registry the program keeps its options in, as a small keyed store of typed values in
// an SQLite file ($XDG_CONFIG_HOME/Lapmira/registry.db). The calls follow the shape of the
// Windows registry functions the program was written against, so its wrappers read the same;
// text values are wchar_t arrays, sizes are in bytes. Key and value names compare without case.
// Safe between threads (one guarded connection) and processes (SQLite locking, busy timeout).
// Machine-wide keys are read-only to the program.

#include "Platform/WinTypes.h"

#include <string>

struct RegKey_S;
using HKEY = RegKey_S*;
using REGSAM = DWORD;

extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

enum : DWORD
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

enum : LONG
{
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_KEY_DELETED = 1018,
    ERROR_REGISTRY_IO_FAILED = 1016,
};

enum : REGSAM
{
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD
{
    REG_OPTION_NON_VOLATILE = 0,
    REG_OPTION_VOLATILE = 1,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

LONG RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* result,
                     DWORD* disposition = nullptr);
LONG RegCloseKey(HKEY key);
// data may be null to ask only the type and size; *size is the room in bytes and comes back
// as the value's size (ERROR_MORE_DATA when the room is too small).
LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExW(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, const wchar_t* name);
// Deletes a key that has no subkeys.
LONG RegDeleteKeyW(HKEY parent, const wchar_t* subKey);
// Values and subkeys are enumerated in the order they were created. *nameLength is the room
// in characters (with the terminator) and comes back as the name's length.
LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength, DWORD* type, BYTE* data,
                   DWORD* size);
LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength);
LONG RegQueryInfoKeyW(HKEY key, DWORD* subKeyCount, DWORD* valueCount);

namespace plat::reg
{
// The file the registry lives in; tests point it elsewhere. Closes the current connection.
void setStoreFile(const std::string& path);
std::string storeFile();
// Whether the options can be read and written: the store opens (made when missing) and takes a
// write transaction, begun and rolled back, so nothing changes. Every call reads and writes the
// options through the same store; a false here means they fall back to their defaults and are not
// kept, which the program must say rather than start as if they had none.
bool storeUsable();

// Writes a machine-wide value, which the program itself cannot: for generated keys and tests.
LONG setMachineValue(const wchar_t* subKey, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);
}
