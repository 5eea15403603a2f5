/*
 * Builds a stored-only zip archive in one pass over an output descriptor. createZip opens the file
 * and hands out the state; zipAddFile and zipAddFolder both run through addCore, which writes a
 * provisional local header, then the data, and then goes back to overwrite the header. Finished
 * entries collect in m_entries until closeZip has writeCentralDirectory list them, closes the file
 * and frees the state. m_nWritten is the running archive position from which the offsets come, and
 * the first output error, kept in m_nError, stops all later writing.
 */
#include "zqZipWriter.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
enum
{
    MODE_FILENAME = 2,
    MODE_FOLDER = 8,
};

// Counted in UTF-8 bytes, not characters, and with a folder's final '/' included.
constexpr size_t kMaxName = 259;
// Extra field sizes: a 4-byte id and length, then 13 bytes of content in the local header and 5 in
// the central one. Change them together with the code that writes those fields.
constexpr uint16_t kLocalExtraLen = 17;
constexpr uint16_t kCentralExtraLen = 9;
constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
// Same layout as addCore builds for files: the Unix mode in the high half, DOS attributes in the
// low half, where 0x10 is the directory bit.
constexpr uint32_t kFolderAttributes = 0x41C00010;
constexpr uint32_t kOtherAttributes = 0x80000000;

void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Packs the date into the high half and the time into the low half. 2024-03-05 14:30:10 gives date
// (44 << 9) | (3 << 5) | 5 = 0x5865 and time (14 << 11) | (30 << 5) | 5 = 0x73C5, so 0x586573C5.
// Seconds are stored halved, so an odd second is rounded down.
uint32_t dosDateTime(const struct tm& t)
{
    int year = t.tm_year + 1900;
    if (year < 1980)
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00, the earliest DOS date
    // The year has seven bits, so 1980 + 127 is the last one that fits.
    if (year > 2107)
        year = 2107;
    uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    uint32_t time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (date << 16) | time;
}

uint32_t unixSeconds(time_t t)
{
    return static_cast<uint32_t>(t);
}

// A Windows program image: "MZ" and, at the offset stored at byte 60, another known signature.
bool looksExecutable(int fd, uint64_t size)
{
    if (size <= 40)
        return false;
    unsigned char head[64] = {};
    // pread leaves the descriptor's position at 0, which addCore's later read loop depends on to
    // copy the file from its start.
    ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 2 || head[0] != 'M' || head[1] != 'Z')
        return false;
    if (got < 64)
        return false;
    uint32_t offset = head[60] | (head[61] << 8) | (head[62] << 16) | (static_cast<uint32_t>(head[63]) << 24);
    // Widened to 64 bits so that a huge stored offset cannot wrap round. With a size of 200,
    // offset 147 is still accepted and 148 is not.
    if (static_cast<uint64_t>(offset) + 52 >= size)
        return false;
    unsigned char sig[2] = {};
    if (pread(fd, sig, 2, offset) != 2)
        return false;
    return (sig[0] == 'M' && sig[1] == 'Z') || (sig[0] == 'N' && sig[1] == 'E') ||
           (sig[0] == 'L' && sig[1] == 'E') || (sig[0] == 'P' && sig[1] == 'E');
}

time_t creationTime(int fd, const struct stat& st)
{
#ifdef STATX_BTIME
    struct statx sx;
    // The call can succeed on a file system that keeps no birth time, so the returned mask is
    // tested too; otherwise the modification time stands in.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return static_cast<time_t>(sx.stx_btime.tv_sec);
#else
    (void)fd;
#endif
    return st.st_mtime;
}

bool validArchive(const zqZipWriter_C* archive)
{
    return archive && archive->m_dwMagic == zqZipWriter_C::kMagic;
}
} // namespace

// Writes the whole block or sets m_nError. A short write continues with the rest and an
// interrupted one is retried; m_nWritten moves only once the full block is out.
bool zqZipWriter_C::write(const void* data, size_t size)
{
    if (m_nError)
        return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0)
    {
        ssize_t n = ::write(m_nFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so only a negative result is noted.
        if (n <= 0)
        {
            if (n < 0)
                noteErrno(errno);
            m_nError = ZIPW_WRITE;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    m_nWritten += size;
    return true;
}

// The length must equal the headerSize worked out in addCore. All fields but the name have a fixed
// width, so the corrected header covers exactly the bytes of the provisional one.
std::string zqZipWriter_C::localHeader(const Entry_S& e) const
{
    std::string h;
    put32(h, 0x04034B50);
    put16(h, kVersionNeeded);
    put16(h, e.flags);
    put16(h, e.method);
    put32(h, e.dosDateTime); // time in the low half, date in the high half
    put32(h, e.crc);
    put32(h, e.compressedSize);
    put32(h, e.uncompressedSize);
    put16(h, static_cast<uint32_t>(e.name.size()));
    put16(h, kLocalExtraLen);
    h += e.name;
    // Extended timestamp field: 13 bytes are one flag byte and three 4-byte times, and flag value
    // 7 marks all three as present.
    put16(h, 0x5455);
    put16(h, 13);
    h += static_cast<char>(7);
    put32(h, e.modTime);
    put32(h, e.accessTime);
    put32(h, e.createTime);
    return h;
}

int zqZipWriter_C::addCore(const wchar_t* name, const wchar_t* source, int mode)
{
    if (m_dwFlags & ZIPW_DIR_WRITTEN)
        return ZIPW_ENDED;
    if (m_nError)
        return m_nError;

    Entry_S e;
    int inFd = -1;
    int64_t inputSize = 0;
    // Holds a reference to inFd, not a copy, so the descriptor opened further down is closed on
    // every return path.
    struct FdCloser
    {
        int& fd;
        ~FdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{inFd};

    if (mode == MODE_FILENAME)
    {
        if (!source || !*source)
            return ZIPW_ARGS;
        if (!name || !*name)
            name = source;
        inFd = ::open(plat::wideToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC);
        if (inFd < 0)
        {
            // Nothing has been written yet, so m_nError stays clear and more entries can be added.
            // The noted errno still reaches the caller of closeZip, even when that returns
            // ZIPW_OK.
            noteErrno(errno);
            return ZIPW_NOFILE;
        }
        struct stat st = {};
        const bool statted = fstat(inFd, &st) == 0;
        if (!statted || S_ISDIR(st.st_mode))
        {
            // Opening a directory read-only succeeds, so there is no errno to take and EISDIR is
            // supplied.
            noteErrno(statted ? EISDIR : errno);
            return ZIPW_NOFILE;
        }
        inputSize = st.st_size;
        bool readOnly = !(st.st_mode & S_IWUSR);
        uint32_t dosAttr = 0x20 | (readOnly ? 0x01 : 0);
        // Mode bits: regular file, owner read, and owner write unless read-only; 0x0040 below is
        // owner execute. A plain writable file ends up as 0x81800020.
        uint32_t unixMode = 0x8000 | 0x0100 | (readOnly ? 0 : 0x0080);
        if (looksExecutable(inFd, static_cast<uint64_t>(inputSize)))
            unixMode |= 0x0040;
        e.externalAttributes = (unixMode << 16) | dosAttr;
        struct tm t;
        gmtime_r(&st.st_mtime, &t);
        e.dosDateTime = dosDateTime(t);
        e.modTime = unixSeconds(st.st_mtime);
        e.accessTime = unixSeconds(st.st_atime);
        e.createTime = unixSeconds(creationTime(inFd, st));
    }
    else if (mode == MODE_FOLDER)
    {
        if (!name || !*name)
            return ZIPW_ARGS;
        e.externalAttributes = kFolderAttributes;
        // The local clock's reading, counted as if it were UTC.
        time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        e.dosDateTime = dosDateTime(t);
        uint32_t local = unixSeconds(timegm(&t));
        e.modTime = e.accessTime = e.createTime = local;
    }
    else
    {
        return ZIPW_ARGS;
    }

    std::string utf8 = plat::wideToUtf8(name);
    // Replacing single bytes is sound here, since in UTF-8 a '\' byte never occurs inside a longer
    // character.
    if (!(m_dwFlags & ZIPW_KEEP_BACKSLASH))
        for (char& c : utf8)
            if (c == '\\')
                c = '/';
    // The final '/' is what marks an entry as a folder to zip readers. It is added before the
    // length check, so it counts towards the limit.
    if (mode == MODE_FOLDER && (utf8.empty() || utf8.back() != '/'))
        utf8 += '/';
    if (utf8.empty() || utf8.size() > kMaxName)
        return ZIPW_ARGS;
    e.name = utf8;

    // Without ZIP64 no size or offset may pass 32 bits; such an entry would corrupt the archive.
    uint64_t offset = m_nWritten + m_nStartOffset;
    // 30 bytes are the fixed part of a local header; for "a.txt" the total is 30 + 5 + 17 = 52.
    uint64_t headerSize = 30 + e.name.size() + kLocalExtraLen;
    if (inputSize > 0xFFFFFFFFLL || offset + headerSize + static_cast<uint64_t>(inputSize) > 0xFFFFFFFFULL ||
        m_entries.size() >= 0xFFFF)
        return ZIPW_ARGS;

    e.method = 0;
    // Flag 8 says the CRC and sizes are not yet final in this header. It is cleared in the
    // rewrite, which folders therefore go through as well.
    e.flags = 8;
    e.compressedSize = static_cast<uint32_t>(inputSize);
    e.uncompressedSize = static_cast<uint32_t>(inputSize);
    e.crc = 0;
    e.localOffset = static_cast<uint32_t>(offset);

    if (!write(localHeader(e).data(), headerSize))
        return m_nError;

    uint64_t bytesRead = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    if (inFd >= 0)
    {
        if (m_copyBuffer.empty())
            m_copyBuffer.resize(kCopyBufferSize);
        for (;;)
        {
            ssize_t n = ::read(inFd, m_copyBuffer.data(), m_copyBuffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A read error does not set m_nError. The bytes already written stay in the output
            // without a directory entry, and since m_nWritten has counted them, later offsets
            // remain right.
            if (n < 0)
            {
                noteErrno(errno);
                return ZIPW_READ;
            }
            if (n == 0)
                break;
            // A file that grows while it is read must not push the archive past 32 bits.
            if (bytesRead + static_cast<uint64_t>(n) + offset + headerSize > 0xFFFFFFFFULL)
                return ZIPW_ARGS;
            crc = crc32(crc, m_copyBuffer.data(), static_cast<uInt>(n));
            bytesRead += static_cast<uint64_t>(n);
            if (!write(m_copyBuffer.data(), static_cast<size_t>(n)))
                return m_nError;
        }
    }
    // A size that changed while reading (14) is not reported: the rewritten header holds the truth.

    e.flags = 0;
    e.crc = static_cast<uint32_t>(crc);
    e.compressedSize = static_cast<uint32_t>(bytesRead);
    e.uncompressedSize = static_cast<uint32_t>(bytesRead);
    if (m_dwFlags & ZIPW_CAN_SEEK)
    {
        std::string h = localHeader(e);
        // pwrite does not move the file position, so the next entry still goes to the end. The
        // start offset is subtracted because localOffset counts from the archive's start, not the
        // file's.
        const ssize_t put = pwrite(m_nFd, h.data(), h.size(), static_cast<off_t>(e.localOffset - m_nStartOffset));
        if (put != static_cast<ssize_t>(h.size()))
        {
            if (put < 0)
                noteErrno(errno);
            m_nError = ZIPW_SEEK;
            return m_nError;
        }
    }
    else
    {
        return ZIPW_NOFIX;
    }
    // Reached only with a corrected header, so the central directory lists complete entries only.
    m_entries.push_back(std::move(e));
    return ZIPW_OK;
}

// After an output error no directory is written and that error is returned. A second call adds
// nothing.
int zqZipWriter_C::writeCentralDirectory()
{
    if (m_nError || (m_dwFlags & ZIPW_DIR_WRITTEN))
        return m_nError;
    uint64_t dirStart = m_nWritten + m_nStartOffset;
    for (const Entry_S& e : m_entries)
    {
        std::string h;
        put32(h, 0x02014B50);
        put16(h, kVersionMadeBy);
        put16(h, kVersionNeeded);
        put16(h, e.flags);
        put16(h, e.method);
        put32(h, e.dosDateTime);
        put32(h, e.crc);
        put32(h, e.compressedSize);
        put32(h, e.uncompressedSize);
        put16(h, static_cast<uint32_t>(e.name.size()));
        put16(h, kCentralExtraLen);
        put16(h, 0); // comment
        put16(h, 0); // disk
        put16(h, 0); // internal attributes
        put32(h, e.externalAttributes);
        put32(h, e.localOffset);
        h += e.name;
        put16(h, 0x5455);
        // The central copy carries only the modification time: one flag byte plus 4 bytes. The
        // flags stay 7 because they describe the local field.
        put16(h, 5);
        h += static_cast<char>(7);
        put32(h, e.modTime);
        if (!write(h.data(), h.size()))
            return m_nError;
    }
    uint64_t dirSize = m_nWritten + m_nStartOffset - dirStart;
    std::string end;
    put32(end, 0x06054B50);
    put16(end, 0);
    put16(end, 0);
    // Entries on this disk, then entries in total; equal because the archive is never split.
    put16(end, static_cast<uint32_t>(m_entries.size()));
    put16(end, static_cast<uint32_t>(m_entries.size()));
    put32(end, static_cast<uint32_t>(dirSize));
    put32(end, static_cast<uint32_t>(dirStart));
    put16(end, 0);
    // A failure here is not tested because write records it in m_nError, which is returned below.
    write(end.data(), end.size());
    m_entries.clear();
    m_dwFlags |= ZIPW_DIR_WRITTEN;
    return m_nError;
}

int createZip(zqZipWriter_C** archive, const wchar_t* path, const char* password)
{
    if (!archive)
        return ZIPW_ARGS;
    *archive = nullptr;
    if (!path || !*path || (password && *password))
        return ZIPW_ARGS;
    auto* state = new (std::nothrow) zqZipWriter_C;
    if (!state)
        return ZIPW_NOMEMORY;
    state->m_nFd = ::open(plat::wideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (state->m_nFd < 0)
    {
        // Freeing the state may change errno, which the caller is promised.
        const int err = errno;
        delete state;
        errno = err;
        return ZIPW_NOFILE;
    }
    state->m_dwFlags = ZIPW_OWN_OUTPUT | ZIPW_CAN_SEEK;
    *archive = state;
    return ZIPW_OK;
}

int zipAddFile(zqZipWriter_C* archive, const wchar_t* name, const wchar_t* sourcePath)
{
    if (!validArchive(archive))
        return ZIPW_ARGS;
    return archive->addCore(name, sourcePath, MODE_FILENAME);
}

int zipAddFolder(zqZipWriter_C* archive, const wchar_t* name)
{
    if (!validArchive(archive))
        return ZIPW_ARGS;
    return archive->addCore(name, nullptr, MODE_FOLDER);
}

// Frees the archive whatever the result, so the handle must not be used again. After an error the
// unfinished file remains on disk.
int closeZip(zqZipWriter_C* archive, int* systemError)
{
    if (systemError)
        *systemError = 0;
    if (!validArchive(archive))
        return ZIPW_ARGS;
    int result = archive->writeCentralDirectory();
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // replace an earlier error.
    if ((archive->m_dwFlags & ZIPW_OWN_OUTPUT) && archive->m_nFd >= 0 && ::close(archive->m_nFd) != 0)
    {
        archive->noteErrno(errno);
        if (result == ZIPW_OK)
            result = ZIPW_WRITE;
    }
    if (systemError)
        *systemError = archive->m_nErrno;
    archive->m_dwMagic = 0;
    delete archive;
    return result;
}

void zipKeepBackslashes(zqZipWriter_C* archive, bool keep)
{
    if (!archive || archive->m_dwMagic != zqZipWriter_C::kMagic)
        return;
    if (keep)
        archive->m_dwFlags |= ZIPW_KEEP_BACKSLASH;
    else
        archive->m_dwFlags &= ~static_cast<uint32_t>(ZIPW_KEEP_BACKSLASH);
}
