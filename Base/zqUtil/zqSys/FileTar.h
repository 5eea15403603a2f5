#pragma once
// The system's own folder archive: a fixed header, one fixed-size record per entry, then the
// bytes of every file entry in order, uncompressed. Paths are stored relative to a base folder.

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kTarMagic = 0x01AD8C12;
constexpr int kTarMaxEntries = 1024;
constexpr uint32_t kTarHeaderSize = 520;
constexpr uint32_t kTarRecordSize = 780;

struct TarHeader_S
{
    char comment[512] = {}; // narrow, zero-terminated
    int32_t count = 0;
    uint32_t magic = kTarMagic;
};

struct TarEntry_S
{
    uint32_t offset = 0; // of the data from the start of the archive
    uint32_t size = 0;
    std::wstring path;       // relative to the base folder, at most 255 UTF-16 units
    std::string description; // at most 255 characters
    int32_t folder = 0;      // 1 for a folder
};

class CFileTar
{
public:
    CFileTar() = default;
    ~CFileTar() = default;

    void setBaseFolder(const wchar_t* folder);
    bool setComment(const char* comment);
    const char* getComment() const { return m_header.comment; }

    // 0, or 1 when the file cannot be opened, the path is too long or 1024 entries exist.
    int addFile(const wchar_t* path, const char* description);
    int addFolder(const wchar_t* path, const char* description);
    // 0, or 1 when the archive cannot be written or a file could not be read in full.
    int write(const wchar_t* archivePath);

private:
    int addEntry(const wchar_t* path, const char* description, uint32_t size, bool folder);

    TarHeader_S m_header;
    std::vector<TarEntry_S> m_entries;
    std::wstring m_baseFolder; // empty, or ending with '/'
};

// Unpacks every entry below `destination`; an entry whose stored path would leave it is skipped.
// 0 when every entry was unpacked, else 1 (the others are unpacked all the same).
int extractTar(const wchar_t* archivePath, const wchar_t* destination);
// Unpacks entry `number` (from 1) to `destinationPath`: 0, or 1.
int extractTarEntry(const wchar_t* archivePath, int number, const wchar_t* destinationPath);
// Entry `number` (the last one when the number is larger): 0, or 1.
int readTarEntry(const wchar_t* archivePath, TarEntry_S* entry, int number);
int readTarHeader(const wchar_t* archivePath, TarHeader_S* header);
