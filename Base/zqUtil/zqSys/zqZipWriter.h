#pragma once
// Writes ZIP archives (no ZIP64) entry by entry from files on disk and folder entries.
// Every entry is stored uncompressed; the local header is rewritten with the final CRC and
// sizes once the data is in, so no data descriptors are needed for a file on disk.

#include <cstdint>
#include <string>
#include <vector>

// Result codes of the writer.
enum : int
{
    ZIPW_OK = 0,
    ZIPW_NOFILE = 1, // a file cannot be created or opened, or its information read
    ZIPW_NOMEMORY = 2,
    ZIPW_WRITE = 3, // a write failed or wrote fewer bytes
    ZIPW_READ = 7,  // a read failed
    ZIPW_ARGS = 9,  // invalid handle, missing source, bad name, too large for the format
    ZIPW_NOTMEMORY = 10,
    ZIPW_MEMSIZE = 11,
    ZIPW_ENDED = 13, // the central directory has already been written
    ZIPW_SIZECHANGED = 14,
    ZIPW_SEEK = 16, // the output cannot be positioned to correct a local header
    ZIPW_NOFIX = 17,
};

class zqZipWriter_C
{
public:
    struct Entry_S
    {
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t dosDateTime = 0; // date in the high half
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint32_t externalAttributes = 0;
        uint32_t localOffset = 0;
        uint32_t modTime = 0; // Unix seconds
        uint32_t accessTime = 0;
        uint32_t createTime = 0;
        std::string name; // UTF-8, '/' separators
    };

    static constexpr uint32_t kMagic = 0x5A495057;
    static constexpr size_t kCopyBufferSize = 16384;

    uint32_t m_dwMagic = kMagic;
    uint32_t m_dwFlags = 0;
    int m_nFd = -1;
    uint64_t m_nWritten = 0; // bytes of archive written so far
    uint64_t m_nStartOffset = 0;
    int m_nError = 0; // first output error; once set every later write does nothing
    int m_nErrno = 0; // the errno of the first failed system call, source or output (0: none known)
    std::vector<Entry_S> m_entries;
    std::vector<unsigned char> m_copyBuffer;

    int addCore(const wchar_t* name, const wchar_t* source, int mode);
    int writeCentralDirectory();

    // Keeps the errno of the first failure (the one that stopped the archive).
    void noteErrno(int err)
    {
        if (m_nErrno == 0)
            m_nErrno = err;
    }

private:
    bool write(const void* data, size_t size);
    std::string localHeader(const Entry_S& entry) const;
};

// State bits.
enum : uint32_t
{
    ZIPW_OWN_OUTPUT = 0x2,
    ZIPW_CAN_SEEK = 0x4,
    ZIPW_DIR_WRITTEN = 0x8,
    ZIPW_KEEP_BACKSLASH = 0x10, // names keep their '\' (formats whose readers expect them)
};

// Creates a new archive file (replacing one that exists). No password: the traditional
// encryption is not available, so a password is refused with 9 rather than ignored. A file that
// cannot be made leaves its errno in errno.
int createZip(zqZipWriter_C** archive, const wchar_t* path, const char* password = nullptr);
// Adds the bytes of `sourcePath` under `name` (the source path when `name` is null or empty).
int zipAddFile(zqZipWriter_C* archive, const wchar_t* name, const wchar_t* sourcePath);
// Adds a folder entry; a missing final "/" is appended.
int zipAddFolder(zqZipWriter_C* archive, const wchar_t* name);
// Later entries keep '\' in their names instead of turning it into '/'.
void zipKeepBackslashes(zqZipWriter_C* archive, bool keep);
// Writes the central directory, closes the file and frees the archive; the archive's error code,
// with the errno of the first failed system call in *systemError when asked (0 when none failed
// or the system gave no cause, as for a write that took no byte).
int closeZip(zqZipWriter_C* archive, int* systemError = nullptr);
