#pragma once
// Unpacks zip archives through a small handle-based API over minizip. Archives come from a
// file name, an open file descriptor or memory; items go to a file, a descriptor or memory.
// Extraction stays inside the base folder: an item whose stored name is absolute, carries a
// drive prefix or climbs out with ".." is refused (ZR_UNSAFE) and nothing is written for it.

#include "Platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Result codes.
enum : DWORD
{
    ZR_OK = 0,
    ZR_DUPH = 0x100,
    ZR_NOFILE = 0x200,
    ZR_NOALLOC = 0x300,
    ZR_WRITE = 0x400,
    ZR_NOTFOUND = 0x500,
    ZR_MORE = 0x600,
    ZR_CORRUPT = 0x700,
    ZR_READ = 0x800,
    ZR_UNSAFE = 0x900, // the item's name would leave the target folder
    ZR_ZIP64 = 0xA00,  // the item's sizes are only in a ZIP64 field, which minizip 1.1 ignores
    ZR_PASSWORD = 0x1000,
    ZR_ARGS = 0x10000,
    ZR_NOTMMAP = 0x20000,
    ZR_MEMSIZE = 0x30000,
    ZR_FAILED = 0x40000,
    ZR_ENDED = 0x50000,
    ZR_MISSIZE = 0x60000,
    ZR_PARTIALUNZ = 0x70000,
    ZR_ZMODE = 0x80000,
    ZR_NOTINITED = 0x1000000,
    ZR_SEEK = 0x2000000,
    ZR_NOCHANGE = 0x4000000,
    ZR_FLATE = 0x5000000,
};

#ifndef FILE_ATTRIBUTE_READONLY
#define FILE_ATTRIBUTE_READONLY 0x00000001
#endif
#ifndef FILE_ATTRIBUTE_HIDDEN
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#endif
#ifndef FILE_ATTRIBUTE_SYSTEM
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#endif
#ifndef FILE_ATTRIBUTE_DIRECTORY
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#endif
#ifndef FILE_ATTRIBUTE_ARCHIVE
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#endif

struct ZipEntry_S
{
    int index = 0;
    wchar_t name[MAX_PATH] = {};
    DWORD attr = 0;
    FILETIME atime = {};
    FILETIME ctime = {};
    FILETIME mtime = {};
    long compressedSize = 0;
    long uncompressedSize = 0;
};

// The byte source minizip reads through. minizip asks for a few bytes at a time, alternating
// between the central directory and the local headers, so a descriptor is read through two
// windows, one for each.
struct UnzipSource_S
{
    bool isHandle = false; // false: memory
    bool canSeek = false;
    int fd = -1;
    bool readError = false;
    int64_t startOffset = 0;
    bool closeHandle = false;
    int64_t fileSize = 0; // of the descriptor, when the archive was opened
    int64_t filePos = 0;  // offset in the descriptor of the next read
    std::vector<unsigned char> window[2];
    int64_t windowStart[2] = {0, 0};
    size_t windowLength[2] = {0, 0};
    int lastWindow = 0;
    const unsigned char* buffer = nullptr;
    size_t length = 0;
    size_t position = 0;
};

class zqUnzip_C
{
public:
    zqUnzip_C() = default;
    ~zqUnzip_C();
    zqUnzip_C(const zqUnzip_C&) = delete;
    zqUnzip_C& operator=(const zqUnzip_C&) = delete;

    DWORD openFile(const wchar_t* path, const char* password);
    DWORD openHandle(int fd, const char* password);
    DWORD openMemory(const void* buffer, size_t length, const char* password);
    DWORD getItem(int index, ZipEntry_S* entry);
    DWORD findItem(const wchar_t* name, bool ignoreCase, int* index, ZipEntry_S* entry);
    DWORD unzipToFile(int index, const wchar_t* target);
    DWORD unzipToHandle(int index, int fd);
    DWORD unzipToMemory(int index, void* buffer, size_t length);
    DWORD setBaseDir(const wchar_t* folder);
    void close();

private:
    DWORD open(UnzipSource_S* source, const char* password);
    DWORD fetchCurrent(int index, ZipEntry_S* entry);
    DWORD closeOpenItem();
    DWORD prepareItem(int index, ZipEntry_S* entry);
    DWORD moveTo(int index);
    DWORD copyItem(int fd);
    DWORD openForReading();
    DWORD finishItem();

    void* m_zip = nullptr; // the minizip archive
    UnzipSource_S* m_source = nullptr;
    int m_nOpenItem = -1; // item open for reading
    bool m_bOpenEncrypted = false;
    int m_nCurrent = 0; // minizip's current item
    int m_nCachedIndex = -1;
    ZipEntry_S m_cachedEntry;
    DWORD m_cachedResult = 0; // ZR_OK, ZR_UNSAFE or ZR_ZIP64
    bool m_bHasPassword = false;
    std::string m_password;
    std::vector<unsigned char> m_copyBuffer;
    std::wstring m_baseDir; // always ends with '/'
    int m_nCount = 0;
};

struct ZipHandle_S
{
    int kind = 1; // 1 = extraction handle
    zqUnzip_C* unzip = nullptr;
};

extern DWORD lastZipResult;

ZipHandle_S* openZip(const wchar_t* path, const char* password);
ZipHandle_S* openZipHandle(int fd, const char* password);
ZipHandle_S* openZipMemory(const void* buffer, size_t length, const char* password);
DWORD getZipItem(ZipHandle_S* handle, int index, ZipEntry_S* entry);
DWORD findZipItem(ZipHandle_S* handle, const wchar_t* name, bool ignoreCase, int* index, ZipEntry_S* entry);
// Only a whole item is left at `target`: one whose checksum fails, whose data ends early or
// that the disk does not take is removed again. After ZR_WRITE or ZR_NOFILE, errno holds the
// system's cause (ENOSPC for a full disk).
DWORD unzipItem(ZipHandle_S* handle, int index, const wchar_t* target);
DWORD unzipItemToHandle(ZipHandle_S* handle, int index, int fd);
DWORD unzipItemToMemory(ZipHandle_S* handle, int index, void* buffer, size_t length);
DWORD setUnzipBaseDir(ZipHandle_S* handle, const wchar_t* folder);
DWORD closeUnzip(ZipHandle_S* handle);
bool isZipHandle(const ZipHandle_S* handle);
// The text for a result code (1: the last result); its length. Copies at most size - 1 characters.
int formatZipMessage(DWORD code, wchar_t* buffer, size_t size);
