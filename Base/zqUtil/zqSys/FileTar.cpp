/*
 * Packs files and folders into one archive and unpacks them again. The archive is a header, then a
 * table of fixed-size records, then the file contents in record order. Adding an entry only notes
 * its path and size; write computes the offsets and copies the contents, so the source files must
 * still be there then. The reading functions each open the archive anew and find a record by its
 * number, counted from 1. Functions that return int give 0 for success and 1 for failure.
 */
#include "FileTar.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kBlock = 8092;
// The record has 512 bytes for the path: 255 UTF-16 units take 510 and leave room for a zero unit.
constexpr size_t kMaxPathUnits = 255;
constexpr size_t kMaxDescription = 255;

std::string fsPath(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return plat::wideToUtf8(path);
}

// A single write may take only part of the data or be interrupted by a signal, so it is repeated
// until everything is out.
bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads up to `size` bytes; fewer only at the end of the file or on an error.
size_t readAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Fixes the byte order in the archive to little-endian whatever the machine uses: 0x00010203 is
// stored as 03 02 01 00.
void put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t get32(const unsigned char* p)
{
    // The top byte is made unsigned before the shift, because 24 places could otherwise reach the
    // sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Record layout: offset at 0, size at 4, UTF-16LE path at 8, description at 520, folder mark at
// 776. Clearing the record first supplies the zeros that end both texts. decodeRecord relies on
// the same positions.
void encodeRecord(const TarEntry_S& e, unsigned char* rec)
{
    memset(rec, 0, kTarRecordSize);
    put32(rec, e.offset);
    put32(rec + 4, e.size);
    std::string utf16 = plat::wideToUtf16le(e.path);
    memcpy(rec + 8, utf16.data(), std::min<size_t>(utf16.size(), 510));
    memcpy(rec + 520, e.description.data(), std::min(e.description.size(), kMaxDescription));
    put32(rec + 776, static_cast<uint32_t>(e.folder));
}

void decodeRecord(const unsigned char* rec, TarEntry_S& e)
{
    e.offset = get32(rec);
    e.size = get32(rec + 4);
    // The path ends at the first unit with both bytes zero, or after 256 units, so a path without
    // an end mark does not run on into the description.
    size_t units = 0;
    while (units < 256 && (rec[8 + 2 * units] || rec[9 + 2 * units]))
        units++;
    e.path = plat::utf16leToWide(rec + 8, units * 2);
    const char* desc = reinterpret_cast<const char*>(rec + 520);
    e.description.assign(desc, strnlen(desc, 256));
    e.folder = static_cast<int32_t>(get32(rec + 776));
}

// Fills `h` even when it returns false. pread works at a given position and leaves the
// descriptor's own offset alone, so header, records and contents can be read in any order.
bool readHeaderFd(int fd, TarHeader_S& h)
{
    h = TarHeader_S();
    h.magic = 0;
    unsigned char raw[kTarHeaderSize] = {};
    ssize_t got = pread(fd, raw, sizeof raw, 0);
    memcpy(h.comment, raw, 512);
    h.comment[511] = 0;
    h.count = static_cast<int32_t>(get32(raw + 512));
    h.magic = get32(raw + 516);
    // A count below zero is no archive's; a short header is read as zeros but is not an archive.
    return got == static_cast<ssize_t>(sizeof raw) && h.count >= 0;
}

// The number of records an archive can hold, whatever its header claims.
int usableCount(const TarHeader_S& h)
{
    return h.count < 0 ? 0 : (h.count > kTarMaxEntries ? kTarMaxEntries : h.count);
}

// `number` counts from 1: record 3 starts two records after the header. A short read returns false
// and leaves `e` untouched.
bool readRecordFd(int fd, int number, TarEntry_S& e)
{
    unsigned char rec[kTarRecordSize];
    off_t at = static_cast<off_t>(kTarHeaderSize) + static_cast<off_t>(number - 1) * kTarRecordSize;
    if (pread(fd, rec, sizeof rec, at) != static_cast<ssize_t>(sizeof rec))
        return false;
    decodeRecord(rec, e);
    return true;
}

int openRead(const wchar_t* path)
{
    return path ? ::open(fsPath(path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
}

bool isSep(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// A stored path must name something below the destination: not absolute, no drive, no "..".
bool staysInside(const std::wstring& path)
{
    if (path.empty() || isSep(path[0]) || (path.size() >= 2 && path[1] == L':'))
        return false;
    // Compares each part between separators as a whole: "a/../b" is refused at its second part,
    // while a name such as "a..b" passes.
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !isSep(path[end]))
            end++;
        if (path.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Creates just the last part of the destination, so a folder has to exist or be unpacked before
// the files in it. An existing file is overwritten, and after a failure the part already written
// stays on disk.
int extractOpen(int archive, const TarEntry_S& e, const wchar_t* destinationPath)
{
    std::string dest = fsPath(destinationPath);
    if (e.folder)
    {
        struct stat st;
        if (mkdir(dest.c_str(), 0755) == 0)
            return 0;
        // A folder that is already there counts as success; anything else of that name is a
        // failure.
        return errno == EEXIST && stat(dest.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 1;
    }
    int out = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return 1;
    int result = 0;
    std::vector<unsigned char> block(kBlock);
    // 64-bit, so an offset and size near the 32-bit limit do not wrap while copying.
    uint64_t pos = e.offset;
    uint64_t left = e.size;
    while (left > 0)
    {
        size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
        ssize_t got = pread(archive, block.data(), want, static_cast<off_t>(pos));
        if (got <= 0 || !writeAll(out, block.data(), static_cast<size_t>(got)))
        {
            result = 1; // the archive ends before the size its record states
            break;
        }
        pos += static_cast<uint64_t>(got);
        left -= static_cast<uint64_t>(got);
    }
    // The system may report a failed write only at the close.
    if (::close(out) != 0)
        result = 1;
    return result;
}
} // namespace

// The stored folder ends with a slash because addFile and write append entry paths to it directly.
// An empty or null folder becomes "/".
void CFileTar::setBaseFolder(const wchar_t* folder)
{
    m_baseFolder = folder ? folder : L"";
    for (wchar_t& c : m_baseFolder)
        if (c == L'\\')
            c = L'/';
    if (m_baseFolder.empty() || m_baseFolder.back() != L'/')
        m_baseFolder += L'/';
}

bool CFileTar::setComment(const char* comment)
{
    if (!comment || strlen(comment) >= sizeof m_header.comment)
        return false;
    // Clears the whole field so that nothing of a longer earlier comment gets into the archive.
    memset(m_header.comment, 0, sizeof m_header.comment);
    strcpy(m_header.comment, comment);
    return true;
}

// A refused entry leaves the list unchanged. The path is measured in UTF-16 units as it will be
// stored, so a character that needs a surrogate pair counts as two. A description that is too long
// is cut to its first 255 bytes.
int CFileTar::addEntry(const wchar_t* path, const char* description, uint32_t size, bool folder)
{
    if (m_entries.size() >= static_cast<size_t>(kTarMaxEntries))
        return 1;
    TarEntry_S e;
    e.path = path;
    // A path cut to fit would unpack somewhere else: refuse it instead.
    if (e.path.empty() || plat::wideToUtf16(e.path).size() > kMaxPathUnits)
        return 1;
    e.description = description ? description : "";
    if (e.description.size() > kMaxDescription)
        e.description.resize(kMaxDescription);
    e.size = size;
    e.folder = folder ? 1 : 0;
    m_entries.push_back(std::move(e));
    m_header.count = static_cast<int32_t>(m_entries.size());
    return 0;
}

// Measures the file now; the contents are read later by write, which uses this size. Only regular
// files whose size fits in 32 bits are accepted.
int CFileTar::addFile(const wchar_t* path, const char* description)
{
    if (!path)
        return 1;
    int fd = ::open(fsPath(m_baseFolder + path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 0xFFFFFFFFLL;
    ::close(fd);
    if (!ok)
        return 1;
    return addEntry(path, description, static_cast<uint32_t>(st.st_size), false);
}

int CFileTar::addFolder(const wchar_t* path, const char* description)
{
    if (!path)
        return 1;
    return addEntry(path, description, 0, true);
}

int CFileTar::write(const wchar_t* archivePath)
{
    if (!archivePath)
        return 1;
    // Offsets are 32-bit: an archive that would outgrow them is refused before it is written.
    uint64_t total = kTarHeaderSize + static_cast<uint64_t>(kTarRecordSize) * m_entries.size();
    for (const TarEntry_S& e : m_entries)
        total += e.size;
    if (total > 0xFFFFFFFFULL)
        return 1;

    int out = ::open(fsPath(archivePath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return 1;
    int result = 0;
    unsigned char header[kTarHeaderSize] = {};
    memcpy(header, m_header.comment, 512);
    put32(header + 512, static_cast<uint32_t>(m_entries.size()));
    put32(header + 516, kTarMagic);
    if (!writeAll(out, header, sizeof header))
        result = 1;

    // Contents start right after the record table. Each entry moves the offset on by its size:
    // with files of 100 and 50 bytes the second starts 100 after the first. A folder has size 0
    // and shares its offset with the next entry.
    uint32_t offset = kTarHeaderSize + kTarRecordSize * static_cast<uint32_t>(m_entries.size());
    unsigned char rec[kTarRecordSize];
    for (TarEntry_S& e : m_entries)
    {
        e.offset = offset;
        encodeRecord(e, rec);
        if (result == 0 && !writeAll(out, rec, sizeof rec))
            result = 1;
        offset += e.size;
    }

    // Exactly the size measured at the add goes in, so every later offset stays true even when a
    // file has grown or shrunk since (missing bytes become zeros and the write reports failure).
    std::vector<unsigned char> block(kBlock);
    for (const TarEntry_S& e : m_entries)
    {
        if (e.folder || result != 0)
            continue;
        // A file that has gone since it was added gives -1 here; the loop below then reads nothing
        // from it and reports the failure.
        int in = ::open(fsPath(m_baseFolder + e.path).c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t left = e.size;
        while (left > 0 && result == 0)
        {
            size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
            size_t got = in >= 0 ? readAll(in, block.data(), want) : 0;
            if (got < want)
            {
                memset(block.data() + got, 0, want - got);
                result = 1;
            }
            if (!writeAll(out, block.data(), want))
                result = 1;
            left -= want;
        }
        // An empty file never enters the loop above, so its failed open has to be noted here.
        if (in >= 0)
            ::close(in);
        else if (e.size == 0)
            result = 1;
    }
    if (::close(out) != 0)
        result = 1;
    return result;
}

// The result tells only whether the file could be opened. A file shorter than the header still
// gives 0, with all missing bytes read as zeros.
int readTarHeader(const wchar_t* archivePath, TarHeader_S* header)
{
    if (!header)
        return 1;
    int fd = openRead(archivePath);
    if (fd < 0)
        return 1;
    readHeaderFd(fd, *header);
    ::close(fd);
    return 0;
}

int readTarEntry(const wchar_t* archivePath, TarEntry_S* entry, int number)
{
    if (!entry)
        return 1;
    *entry = TarEntry_S();
    int fd = openRead(archivePath);
    if (fd < 0)
        return 1;
    TarHeader_S h;
    bool ok = readHeaderFd(fd, h);
    // A number past the end means the last entry: 9 in an archive of 5 reads entry 5. An empty
    // archive gives 0 here and so fails.
    int n = number > usableCount(h) ? usableCount(h) : number;
    ok = ok && n >= 1 && readRecordFd(fd, n, *entry);
    ::close(fd);
    return ok ? 0 : 1;
}

// The contents go to `destinationPath` itself; the path stored in the record is not used. Unlike
// readTarEntry, a number outside the archive is refused.
int extractTarEntry(const wchar_t* archivePath, int number, const wchar_t* destinationPath)
{
    if (!destinationPath || !*destinationPath)
        return 1;
    int fd = openRead(archivePath);
    if (fd < 0)
        return 1;
    TarHeader_S h;
    TarEntry_S e;
    int result = 1;
    if (readHeaderFd(fd, h) && number >= 1 && number <= usableCount(h) && readRecordFd(fd, number, e))
        result = extractOpen(fd, e, destinationPath);
    ::close(fd);
    return result;
}

// Unpacks in record order, so a folder's record must come before those of its contents. The
// destination folder itself is not created here.
int extractTar(const wchar_t* archivePath, const wchar_t* destination)
{
    if (!destination)
        return 1;
    int fd = openRead(archivePath);
    if (fd < 0)
        return 1;
    std::wstring base = destination;
    if (base.empty() || !isSep(base.back()))
        base += L'/';
    // Every entry is tried; the result tells whether any was refused or failed.
    int result = 0;
    TarHeader_S h;
    if (!readHeaderFd(fd, h))
        result = 1;
    int count = result == 0 ? usableCount(h) : 0;
    for (int i = 1; i <= count; i++)
    {
        TarEntry_S e;
        if (!readRecordFd(fd, i, e))
        {
            result = 1;
            break;
        }
        // The path is checked first, so a refused entry creates nothing and the loop goes on with
        // the next one.
        if (!staysInside(e.path) || extractOpen(fd, e, (base + e.path).c_str()) != 0)
            result = 1;
    }
    ::close(fd);
    return result;
}
