#pragma once
// The handful of Windows scalar type names the program's interfaces are written in.
// Widths follow the Windows data model, not the LP64 one: DWORD and LONG stay 32-bit.

#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using INT = int;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using TCHAR = wchar_t;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using LPCTSTR = const wchar_t*;
using LPTSTR = wchar_t*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPBYTE = BYTE*;
using COLORREF = DWORD;

// 100-nanosecond intervals since 1601-01-01 UTC, split in two halves as Windows keeps it.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef _T
#define _T(x) L##x
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
