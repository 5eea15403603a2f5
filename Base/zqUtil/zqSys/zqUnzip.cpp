/*
 * Reads zip archives through minizip and unpacks items to a file, a descriptor or memory. The
 * handle functions each check the handle, pass the call to its reader object and record the result
 * in lastZipResult. Opening builds a byte source over a descriptor or a buffer, and minizip reads
 * it through the source callbacks. Item calls share a cursor that steps through the entries, a
 * cache of the last entry read, and at most one item open for decompression. Memory reads may take
 * that open item in several calls; starting work on another item closes it.
 */
#include "zqUnzip.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

// Shared by all handles: it holds the latest recorded outcome, and formatZipMessage reads it when
// asked for code 1.
DWORD lastZipResult = ZR_OK;

namespace
{
constexpr size_t kCopyBufferSize = 16384;
constexpr size_t kReadWindow = 8192;
// The smallest central directory record: everything but the name, extra field and comment.
constexpr uint64_t kMinCentralEntry = 46;
constexpr ZPOS64_T kZip64Marker = 0xFFFFFFFFu;
// A longer stored name is cut to this many bytes, and findItem does not search for a name of this
// length or more.
constexpr size_t kMaxNameBytes = 260;
// FILETIME counts 100-nanosecond ticks from the start of 1601; this is its value at the start of
// 1970, where Unix time is 0.
constexpr uint64_t kFileTime1970 = 116444736000000000ULL;

unzFile zipOf(void* p)
{
    return static_cast<unzFile>(p);
}

// ---- the byte source minizip reads through ----

voidpf ZCALLBACK sourceOpen(voidpf opaque, const void*, int)
{
    // What is returned here becomes the stream argument of the other callbacks, so each gets the
    // UnzipSource_S that open put in funcs.opaque. Name and mode play no part, because the source
    // is already open.
    return opaque;
}

// Reads up to size bytes at offset; fewer only at the end of the file or on an error.
size_t readAt(UnzipSource_S* src, unsigned char* buf, size_t size, int64_t offset)
{
    size_t done = 0;
    while (done < size)
    {
        // pread leaves the descriptor's own offset alone, so filePos by itself says where reading
        // stands.
        ssize_t n =
            ::pread(src->fd, buf + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Nothing here clears this again: sourceError goes on reporting it to minizip.
            src->readError = true;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Serves small reads from two cached windows. minizip hops between the central directory and the
// local headers, and with two windows each place can keep its own block. Every path advances
// filePos by what it delivered. A short count means the end of the file or a read error.
uLong readHandle(UnzipSource_S* src, unsigned char* buf, uLong size)
{
    uLong done = 0;
    while (done < size)
    {
        int slot = -1;
        for (int i = 0; i < 2; i++)
            if (src->filePos >= src->windowStart[i] &&
                src->filePos < src->windowStart[i] + static_cast<int64_t>(src->windowLength[i]))
                slot = i;
        if (slot >= 0)
        {
            // With a window that starts at 8192 and holds 8192 bytes, filePos 10000 gives offset
            // 1808 and 6384 bytes to hand out; the loop fetches whatever the request still lacks.
            size_t at = static_cast<size_t>(src->filePos - src->windowStart[slot]);
            size_t n = src->windowLength[slot] - at;
            if (n > size - done)
                n = size - done;
            memcpy(buf + done, src->window[slot].data() + at, n);
            done += static_cast<uLong>(n);
            src->filePos += static_cast<int64_t>(n);
            src->lastWindow = slot;
            continue;
        }
        size_t want = size - done;
        if (want >= kReadWindow)
        {
            // Item data comes in large requests: straight into the caller's buffer.
            size_t n = readAt(src, buf + done, want, src->filePos);
            done += static_cast<uLong>(n);
            src->filePos += static_cast<int64_t>(n);
            // readAt comes back short only at the end or on an error, so another round would gain
            // nothing.
            break;
        }
        // Refill the window that was not used last, so that the block just read from survives.
        slot = 1 - src->lastWindow;
        if (src->window[slot].empty())
            src->window[slot].resize(kReadWindow);
        // Marked empty before its bytes are overwritten: if the read brings nothing, the old range
        // must not match a later position.
        src->windowLength[slot] = 0;
        size_t n = readAt(src, src->window[slot].data(), kReadWindow, src->filePos);
        if (n == 0)
            break;
        src->windowStart[slot] = src->filePos;
        src->windowLength[slot] = n;
        src->lastWindow = slot;
    }
    return done;
}

uLong ZCALLBACK sourceRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* src = static_cast<UnzipSource_S*>(stream);
    if (src->isHandle)
        return readHandle(src, static_cast<unsigned char*>(buf), size);
    // A seek may have put the position past the end; left is then 0, where a plain unsigned
    // difference would wrap to a huge number.
    size_t left = src->position < src->length ? src->length - src->position : 0;
    size_t n = size < left ? size : left;
    if (n > 0)
        memcpy(buf, src->buffer + src->position, n);
    src->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK sourceWrite(voidpf, voidpf, const void*, uLong)
{
    // The archive is only read; a count of 0 tells minizip that the write failed.
    return 0;
}

ZPOS64_T ZCALLBACK sourceTell(voidpf, voidpf stream)
{
    auto* src = static_cast<UnzipSource_S*>(stream);
    if (src->isHandle)
    {
        if (!src->canSeek)
            return 0;
        // Offsets count from where the archive begins in the file. With startOffset 100 and a file
        // of 1100 bytes, a seek to the end followed by this call gives 1000, the archive's length.
        return static_cast<ZPOS64_T>(src->filePos - src->startOffset);
    }
    return src->position;
}

// Changes only the recorded position; the next read uses it. minizip takes a nonzero result as
// failure. A position past the end is accepted, and reads there deliver nothing.
long ZCALLBACK sourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* src = static_cast<UnzipSource_S*>(stream);
    if (src->isHandle && !src->canSeek)
        return 29;
    int64_t base;
    if (origin == ZLIB_FILEFUNC_SEEK_SET)
        base = src->isHandle ? src->startOffset : 0;
    else if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = src->isHandle ? src->filePos : static_cast<int64_t>(src->position);
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = src->isHandle ? src->fileSize : static_cast<int64_t>(src->length);
    else
        return 19;
    // The offset arrives unsigned; the cast turns a wrapped negative step back into a negative
    // number.
    int64_t pos = base + static_cast<int64_t>(offset);
    if (pos < 0)
        return -1;
    if (src->isHandle)
        src->filePos = pos;
    else
        src->position = static_cast<size_t>(pos);
    return 0;
}

int ZCALLBACK sourceClose(voidpf, voidpf stream)
{
    auto* src = static_cast<UnzipSource_S*>(stream);
    if (src->isHandle && src->closeHandle && src->fd >= 0)
        ::close(src->fd);
    // Cleared so that a second call cannot close the same number again, which might by then belong
    // to another file. open calls this function itself when minizip returns no archive.
    src->fd = -1;
    return 0;
}

int ZCALLBACK sourceError(voidpf, voidpf stream)
{
    return static_cast<UnzipSource_S*>(stream)->readError ? 1 : 0;
}

// The installed minizip 1.1 ignores the sizes in an item's ZIP64 extra field: they reach us as the
// 32-bit marker, and the item cannot be read whole.
bool hasZip64Sizes(const unz_file_info64& info)
{
    return info.compressed_size == kZip64Marker || info.uncompressed_size == kZip64Marker;
}

// ---- names, times, folders ----

FILETIME toFileTime(uint64_t ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

FILETIME unixToFileTime(int64_t seconds)
{
    // One second is 10,000,000 ticks: Unix second 1 becomes 116444736010000000.
    return toFileTime(static_cast<uint64_t>(seconds * 10000000LL + static_cast<int64_t>(kFileTime1970)));
}

int64_t fileTimeToUnix(const FILETIME& ft)
{
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Signed arithmetic keeps a time before 1970 negative; the division drops fractions of a
    // second.
    return (static_cast<int64_t>(ticks) - static_cast<int64_t>(kFileTime1970)) / 10000000LL;
}

bool isSep(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// A stored name that is absolute, carries a drive prefix or has a ".." part would reach outside
// the folder it is unpacked into.
bool isUnsafeName(const std::wstring& name)
{
    if (name.empty())
        return false;
    if (isSep(name[0]) || (name.size() >= 2 && name[1] == L':'))
        return true;
    size_t start = 0;
    // The bound includes name.size(), so the empty part after a final separator is a valid last
    // round. Only a part of exactly two dots counts: a/../b is refused, a..b is not.
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !isSep(name[end]))
            end++;
        if (name.compare(start, end - start, L"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Drive prefixes, leading separators and everything up to a separator-dot-dot-separator go.
std::wstring trimStoredName(std::wstring name)
{
    static const wchar_t* const kClimbs[] = {L"\\..\\", L"\\../", L"/../", L"/..\\"};
    // One cut can expose another prefix, so this repeats until nothing matches; each round
    // shortens the name, so it ends. C:\a\..\b.txt becomes \a\..\b.txt, then a\..\b.txt, then
    // b.txt.
    for (;;)
    {
        if (name.size() >= 2 && name[1] == L':')
        {
            name.erase(0, 2);
            continue;
        }
        if (!name.empty() && isSep(name[0]))
        {
            name.erase(0, 1);
            continue;
        }
        bool cut = false;
        for (const wchar_t* climb : kClimbs)
        {
            size_t at = name.find(climb);
            if (at != std::wstring::npos)
            {
                name.erase(0, at + 4);
                cut = true;
                break;
            }
        }
        if (!cut)
            return name;
    }
}

bool dirExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates base (when given) and then every part of `path` below it, parents first.
void ensureZipFolder(const std::wstring* base, const std::wstring& path)
{
    if (base && !base->empty() && !dirExists(plat::wideToUtf8(*base)))
        mkdir(plat::wideToUtf8(*base).c_str(), 0755);
    // With a trailing separator left on, rfind below would give the folder itself as its own
    // parent.
    std::wstring trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'/')
        trimmed.pop_back();
    if (trimmed.empty())
        return;
    size_t slash = trimmed.rfind(L'/');
    // mkdir makes one level only, so the parent goes first, passed on as a full path without a
    // base. For base /out/ and path a/b/ the recursion sees to /out, then /out/a, and this call
    // makes /out/a/b. It stops where no slash follows the first character.
    if (slash != std::wstring::npos && slash > 0)
        ensureZipFolder(nullptr, (base ? *base : L"") + trimmed.substr(0, slash));
    std::string full = plat::wideToUtf8((base ? *base : L"") + trimmed);
    if (!dirExists(full))
        mkdir(full.c_str(), 0755);
}

// A long name is cut so that the terminator still fits.
void copyName(wchar_t (&dest)[MAX_PATH], const std::wstring& name)
{
    size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
    wmemcpy(dest, name.data(), n);
    dest[n] = 0;
}

// The handle functions below pass through here before they touch the reader. When it returns null
// it has already set lastZipResult, which is why they return that value as it stands.
zqUnzip_C* unzipOf(ZipHandle_S* handle)
{
    if (!handle)
    {
        lastZipResult = ZR_ARGS;
        return nullptr;
    }
    if (handle->kind != 1 || !handle->unzip)
    {
        lastZipResult = ZR_ZMODE;
        return nullptr;
    }
    return handle->unzip;
}

DWORD store(DWORD result)
{
    lastZipResult = result;
    return result;
}

// Takes ownership of the reader. After a failed open it is deleted and the caller gets null, with
// the reason in lastZipResult; otherwise it belongs to the new handle until closeUnzip.
ZipHandle_S* wrap(zqUnzip_C* unzip, DWORD result)
{
    lastZipResult = result;
    if (result != ZR_OK)
    {
        delete unzip;
        return nullptr;
    }
    auto* handle = new ZipHandle_S;
    handle->unzip = unzip;
    return handle;
}
} // namespace

// ---- zqUnzip_C ----

zqUnzip_C::~zqUnzip_C()
{
    close();
}

// unzClose still calls back into m_source, so the source is deleted after it. With the members
// reset, a second call does nothing and the reader can be opened again.
void zqUnzip_C::close()
{
    if (m_zip)
    {
        if (m_nOpenItem >= 0)
            unzCloseCurrentFile(zipOf(m_zip));
        unzClose(zipOf(m_zip));
        m_zip = nullptr;
    }
    delete m_source;
    m_source = nullptr;
    m_nOpenItem = -1;
    m_nCachedIndex = -1;
}

// Owns the source from the start: a failure frees it and closes its descriptor if closeHandle is
// set, and after success close() does so. openFile, openHandle and openMemory differ in the source
// they build and meet here.
DWORD zqUnzip_C::open(UnzipSource_S* source, const char* password)
{
    if (m_zip)
    {
        if (source->closeHandle && source->fd >= 0)
            ::close(source->fd);
        delete source;
        return ZR_NOTINITED;
    }
    // Relative targets go below the working folder as it is at this moment; a later change of it
    // has no effect, but setBaseDir replaces it.
    char cwd[PATH_MAX];
    m_baseDir = getcwd(cwd, sizeof cwd) ? plat::utf8ToWide(cwd) : std::wstring();
    if (m_baseDir.empty() || m_baseDir.back() != L'/')
        m_baseDir += L'/';
    m_bHasPassword = password != nullptr;
    m_password = password ? password : "";

    zlib_filefunc64_def funcs = {};
    funcs.zopen64_file = sourceOpen;
    funcs.zread_file = sourceRead;
    funcs.zwrite_file = sourceWrite;
    funcs.ztell64_file = sourceTell;
    funcs.zseek64_file = sourceSeek;
    funcs.zclose_file = sourceClose;
    funcs.zerror_file = sourceError;
    funcs.opaque = source;
    if (source->isHandle)
    {
        struct stat st;
        source->fileSize = fstat(source->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        source->filePos = source->startOffset;
    }
    m_source = source;
    // sourceOpen ignores the name. On success minizip's cursor stands on the first entry, which
    // m_nCurrent = 0 records below.
    m_zip = unzOpen2_64("", &funcs);
    if (!m_zip)
    {
        sourceClose(nullptr, source);
        delete m_source;
        m_source = nullptr;
        return ZR_NOFILE;
    }
    unz_global_info64 info;
    // m_nCount is an int, so a count beyond its range is refused.
    if (unzGetGlobalInfo64(zipOf(m_zip), &info) != UNZ_OK || info.number_entry > INT_MAX)
    {
        close();
        return ZR_CORRUPT;
    }
    // The end record's count is only a claim: no more entries fit than the bytes from the central
    // directory to the end of the archive can hold, whatever it says.
    uint64_t length =
        source->isHandle ? static_cast<uint64_t>(std::max<int64_t>(source->fileSize - source->startOffset, 0))
                         : static_cast<uint64_t>(source->length);
    // Just after opening, this is where the central directory starts. If 100 bytes follow, 100 /
    // 46 allows 2 entries, and a claimed count of 5000 is cut to 2.
    uint64_t central = unzGetOffset64(zipOf(m_zip));
    uint64_t fits = (length > central ? length - central : 0) / kMinCentralEntry;
    m_nCount = static_cast<int>(std::min<uint64_t>(info.number_entry, fits));
    m_nCurrent = 0;
    return ZR_OK;
}

DWORD zqUnzip_C::openFile(const wchar_t* path, const char* password)
{
    if (!path || !*path)
        return ZR_ARGS;
    if (m_zip)
        return ZR_NOTINITED;
    int fd = ::open(plat::wideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ZR_NOFILE;
    auto* src = new UnzipSource_S;
    src->isHandle = true;
    src->canSeek = true;
    src->fd = fd;
    src->closeHandle = true;
    return open(src, password);
}

DWORD zqUnzip_C::openHandle(int fd, const char* password)
{
    if (fd < 0)
        return ZR_ARGS;
    if (m_zip)
        return ZR_NOTINITED;
    // The archive may begin anywhere in the file: the descriptor's present position becomes the
    // archive's offset 0. lseek fails on a pipe, which could not be read at arbitrary offsets
    // anyway.
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0)
        return ZR_SEEK;
    auto* src = new UnzipSource_S;
    src->isHandle = true;
    src->canSeek = true;
    src->fd = fd;
    src->startOffset = pos;
    return open(src, password);
}

DWORD zqUnzip_C::openMemory(const void* buffer, size_t length, const char* password)
{
    if (!buffer)
        return ZR_ARGS;
    if (m_zip)
        return ZR_NOTINITED;
    auto* src = new UnzipSource_S;
    // The bytes are not copied: the buffer must stay valid and unchanged until the reader is
    // closed.
    src->buffer = static_cast<const unsigned char*>(buffer);
    src->length = length;
    return open(src, password);
}

DWORD zqUnzip_C::setBaseDir(const wchar_t* folder)
{
    if (!folder || !*folder)
        return ZR_ARGS;
    std::wstring dir = folder;
    // A shortened folder would put the files somewhere else; refuse instead.
    if (dir.size() >= MAX_PATH - 1)
        return ZR_ARGS;
    for (wchar_t& c : dir)
        if (c == L'\\')
            c = L'/';
    // unzipToFile joins base and path without adding a separator, so the stored folder must end in
    // one. The input out\x is stored as out/x/.
    if (dir.back() != L'/')
        dir += L'/';
    m_baseDir = dir;
    return ZR_OK;
}

// Drops an item that a memory read left unfinished. minizip compares the checksum only once the
// whole item has been read, so a partly read one closes with ZR_OK.
DWORD zqUnzip_C::closeOpenItem()
{
    if (m_nOpenItem < 0)
        return ZR_OK;
    m_nOpenItem = -1;
    return unzCloseCurrentFile(zipOf(m_zip)) == UNZ_CRCERROR ? ZR_CORRUPT : ZR_OK;
}

// The cursor can only step forward or return to the first entry: from 3 to 5 takes two steps, from
// 5 to 3 starts again at 0 and takes three. m_nCurrent mirrors minizip's cursor, so code that
// moves the cursor in another way, as findItem does, must update it.
DWORD zqUnzip_C::moveTo(int index)
{
    unzFile zip = zipOf(m_zip);
    if (index < m_nCurrent)
    {
        if (unzGoToFirstFile(zip) != UNZ_OK)
            return ZR_CORRUPT;
        m_nCurrent = 0;
    }
    while (m_nCurrent < index)
    {
        if (unzGoToNextFile(zip) != UNZ_OK)
            return ZR_CORRUPT;
        m_nCurrent++;
    }
    return ZR_OK;
}

DWORD zqUnzip_C::fetchCurrent(int index, ZipEntry_S* entry)
{
    unzFile zip = zipOf(m_zip);
    unz_file_info64 info;
    // minizip writes no terminator when the name fills or exceeds the size it is given; the extra
    // zeroed byte ends the string then.
    char name[kMaxNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, kMaxNameBytes, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZR_CORRUPT;
    bool zip64 = hasZip64Sizes(info);

    // The local extra field is where the full set of timestamps lives.
    std::vector<unsigned char> extra;
    if (!zip64)
    {
        // The last argument opens the item raw: nothing is inflated and no password is needed, as
        // only the local header is wanted. m_nOpenItem does not record this opening, so each path
        // below must close it again.
        int rc = unzOpenCurrentFile2(zip, nullptr, nullptr, 1);
        if (rc == UNZ_BADZIPFILE)
            return ZR_CORRUPT;
        if (rc != UNZ_OK)
            return ZR_READ;
        // Without a buffer the call answers the length of the field.
        int extraLen = unzGetLocalExtrafield(zip, nullptr, 0);
        if (extraLen > 0)
        {
            extra.resize(static_cast<size_t>(extraLen));
            if (unzGetLocalExtrafield(zip, extra.data(), static_cast<unsigned>(extraLen)) != extraLen)
            {
                unzCloseCurrentFile(zip);
                return ZR_READ;
            }
        }
        unzCloseCurrentFile(zip);
    }

    ZipEntry_S e;
    e.index = index;
    std::wstring wide = plat::utf8ToWide(name);
    if (wide.size() > MAX_PATH)
        wide.resize(MAX_PATH);
    // Judged before trimming, because trimStoredName removes the very parts that make a name
    // unsafe. The entry shows the trimmed name while the result still says ZR_UNSAFE.
    bool unsafe = isUnsafeName(wide);
    copyName(e.name, trimStoredName(wide));

    DWORD a = static_cast<DWORD>(info.external_fa);
    DWORD host = static_cast<DWORD>(info.version >> 8) & 0xFF;
    // The high half of the attributes is first read as a Unix mode: 0x40000000 marks a directory
    // and 0x800000 is the owner's write permission. 0x41ED0000, mode 040755, gives a directory
    // that is not read-only.
    bool dir = (a & 0x40000000) != 0, readOnly = (a & 0x800000) == 0, hidden = false, system = false,
         archive = true;
    // For these hosts the low byte is read as DOS attribute bits instead, and all five flags are
    // replaced.
    if (host == 0 || host == 7 || host == 11 || host == 14)
    {
        readOnly = a & 1;
        hidden = a & 2;
        system = a & 4;
        dir = a & 0x10;
        archive = a & 0x20;
    }
    e.attr = (dir ? FILE_ATTRIBUTE_DIRECTORY : 0) | (archive ? FILE_ATTRIBUTE_ARCHIVE : 0) |
             (hidden ? FILE_ATTRIBUTE_HIDDEN : 0) | (readOnly ? FILE_ATTRIBUTE_READONLY : 0) |
             (system ? FILE_ATTRIBUTE_SYSTEM : 0);
    // A ZIP64 marker is no size: leave both unknown rather than report 4294967295.
    e.compressedSize = zip64 ? 0 : static_cast<long>(info.compressed_size);
    e.uncompressedSize = zip64 ? 0 : static_cast<long>(info.uncompressed_size);

    // The DOS stamp is local time.
    DWORD date = static_cast<DWORD>(info.dosDate >> 16), time = static_cast<DWORD>(info.dosDate & 0xFFFF);
    struct tm t = {};
    // The year field counts from 1980 and tm_year from 1900, so a field of 29 gives 109. tm_mon
    // starts at 0, hence the 1 taken off the month.
    t.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
    t.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
    t.tm_mday = static_cast<int>(date & 31);
    t.tm_hour = static_cast<int>((time >> 11) & 31);
    t.tm_min = static_cast<int>((time >> 5) & 63);
    // Five bits cannot count to 59, so the stamp holds seconds in pairs: 29 means 58.
    t.tm_sec = static_cast<int>(2 * (time & 31));
    // A negative value lets mktime work out whether daylight saving time applied.
    t.tm_isdst = -1;
    // The one stamp fills all three times; the walk below replaces those that the extra field
    // supplies.
    e.mtime = e.atime = e.ctime = unixToFileTime(static_cast<int64_t>(mktime(&t)));

    // Blocks of id, size and data; a block whose size runs past the field ends the walk.
    size_t pos = 0;
    while (pos + 4 <= extra.size())
    {
        unsigned id = extra[pos] | (extra[pos + 1] << 8);
        size_t size = extra[pos + 2] | (extra[pos + 3] << 8);
        size_t data = pos + 4;
        size_t end = data + size;
        if (end > extra.size())
            break;
        // The extended timestamp block: a flag byte, then four bytes, lowest first, for each time
        // whose flag is set. With flags 5, mtime is read at data + 1 and ctime at data + 5, while
        // atime keeps the DOS stamp.
        if (id == 0x5455 && size > 0)
        {
            unsigned flags = extra[data];
            size_t p = data + 1;
            FILETIME* slots[3] = {&e.mtime, &e.atime, &e.ctime};
            for (int bit = 0; bit < 3; bit++)
            {
                if (!(flags & (1u << bit)))
                    continue;
                // A block too short for its flags still leaves the times read so far in place.
                if (p + 4 > end)
                    break;
                uint32_t secs = extra[p] | (extra[p + 1] << 8) | (extra[p + 2] << 16) |
                                (static_cast<uint32_t>(extra[p + 3]) << 24);
                *slots[bit] = unixToFileTime(static_cast<int64_t>(secs));
                p += 4;
            }
            break;
        }
        pos = data + size;
    }

    m_cachedEntry = e;
    m_nCachedIndex = index;
    // The verdict is cached with the entry, so a repeated request gets the same answer without
    // reading the headers again. ZR_UNSAFE hides ZR_ZIP64 when both hold, so openForReading has to
    // test the sizes for itself.
    m_cachedResult = unsafe ? ZR_UNSAFE : zip64 ? ZR_ZIP64 : ZR_OK;
    if (entry)
        *entry = e;
    return m_cachedResult;
}

// Puts the cursor on the item and delivers its entry, from the cache if it was the last one read.
// The entry is filled for ZR_UNSAFE and ZR_ZIP64 too, and unzipToHandle relies on that.
DWORD zqUnzip_C::prepareItem(int index, ZipEntry_S* entry)
{
    if (index < -1 || index >= m_nCount)
        return ZR_ARGS;
    DWORD closed = closeOpenItem();
    (void)closed; // a half-read item's checksum is of no interest here
    if (index == m_nCachedIndex)
    {
        if (entry)
            *entry = m_cachedEntry;
        // The cursor may have moved since the entry was cached, and extraction reads wherever it
        // stands.
        DWORD rc = moveTo(index);
        return rc != ZR_OK ? rc : m_cachedResult;
    }
    DWORD rc = moveTo(index);
    if (rc != ZR_OK)
        return rc;
    return fetchCurrent(index, entry);
}

DWORD zqUnzip_C::getItem(int index, ZipEntry_S* entry)
{
    if (!entry)
        return ZR_ARGS;
    // Blanked first, so that a refused index leaves no name or size from an earlier call.
    entry->index = 0;
    entry->name[0] = 0;
    entry->uncompressedSize = 0;
    // Index -1 asks about the archive itself: entry->index comes back as the number of items.
    if (index == -1)
    {
        *entry = ZipEntry_S();
        entry->index = m_nCount;
        return ZR_OK;
    }
    return prepareItem(index, entry);
}

DWORD zqUnzip_C::findItem(const wchar_t* name, bool ignoreCase, int* index, ZipEntry_S* entry)
{
    std::string utf8 = name ? plat::wideToUtf8(name) : std::string();
    // The comparison is with names as stored in the archive, not with the trimmed ones that
    // entries show. minizip takes 2 for ignoring case and 1 for an exact match. A miss leaves the
    // cursor and an open item as they were.
    if (!utf8.empty() && utf8.size() < kMaxNameBytes &&
        unzLocateFile(zipOf(m_zip), utf8.c_str(), ignoreCase ? 2 : 1) == UNZ_OK)
    {
        closeOpenItem();
        unz_file_pos pos;
        // The search moved minizip's cursor without moveTo, so m_nCurrent must be brought in line
        // before prepareItem relies on it.
        unzGetFilePos(zipOf(m_zip), &pos);
        m_nCurrent = static_cast<int>(pos.num_of_file);
        if (index)
            *index = m_nCurrent;
        ZipEntry_S found;
        // A match can still answer ZR_UNSAFE or ZR_ZIP64; index and entry are filled all the same.
        DWORD rc = prepareItem(m_nCurrent, &found);
        if (entry)
            *entry = found;
        return rc;
    }
    if (index)
        *index = -1;
    if (entry)
    {
        *entry = ZipEntry_S();
        entry->index = -1;
    }
    return ZR_NOTFOUND;
}

// Opens the item under the cursor for decompression. The caller must have moved the cursor there
// first, and sets m_nOpenItem once this succeeds.
DWORD zqUnzip_C::openForReading()
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zipOf(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZR_CORRUPT;
    if (hasZip64Sizes(info))
        return ZR_ZIP64;
    // Bit 0 of the flags marks an encrypted item. An empty password counts as none, and a password
    // is not used for an item that is not encrypted.
    bool encrypted = info.flag & 1;
    if (encrypted && (!m_bHasPassword || m_password.empty()))
        return ZR_PASSWORD;
    int rc = unzOpenCurrentFilePassword(zipOf(m_zip), encrypted ? m_password.c_str() : nullptr);
    // A minizip built without decryption refuses every password: the item cannot be read.
    if (encrypted && rc == UNZ_PARAMERROR)
        return ZR_PASSWORD;
    if (rc == UNZ_BADZIPFILE)
        return ZR_CORRUPT;
    if (rc != UNZ_OK)
        return ZR_READ;
    // Kept for copyItem, finishItem and unzipToMemory, which report bad data in an encrypted item
    // as a wrong password.
    m_bOpenEncrypted = encrypted;
    return ZR_OK;
}

// Closes an item after reading and, unlike closeOpenItem, takes encryption into account in its
// verdict. ZR_OK vouches for the data only if the whole item was read, since minizip checks
// nothing otherwise.
DWORD zqUnzip_C::finishItem()
{
    m_nOpenItem = -1;
    int rc = unzCloseCurrentFile(zipOf(m_zip));
    // A wrong password shows only as a checksum that does not match.
    if (rc == UNZ_CRCERROR)
        return m_bOpenEncrypted ? ZR_PASSWORD : ZR_CORRUPT;
    return ZR_OK;
}

DWORD zqUnzip_C::copyItem(int fd)
{
    // Allocated by the first copy and kept for later ones.
    if (m_copyBuffer.empty())
        m_copyBuffer.resize(kCopyBufferSize);
    unzFile zip = zipOf(m_zip);
    for (;;)
    {
        int n = unzReadCurrentFile(zip, m_copyBuffer.data(), static_cast<unsigned>(m_copyBuffer.size()));
        if (n < 0)
            return m_bOpenEncrypted ? ZR_PASSWORD : ZR_FLATE;
        // No bytes is success only when minizip says the item is complete; otherwise the stream
        // ended early.
        if (n == 0)
            return unzeof(zip) ? ZR_OK : ZR_FLATE;
        const unsigned char* p = m_copyBuffer.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0)
        {
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
            {
                // unzipToFile hands errno on together with ZR_WRITE, and a write of 0 bytes sets
                // none.
                if (w == 0)
                    errno = EIO;
                return ZR_WRITE;
            }
            // write may take fewer bytes than offered; the loop goes on with the rest.
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
}

// The order is: check the item, make the folders, create the file, decompress, set the times,
// close. An existing target is truncated before the item is opened, so a failure after that point
// removes it as well.
DWORD zqUnzip_C::unzipToFile(int index, const wchar_t* target)
{
    closeOpenItem();
    if (index < 0 || index >= m_nCount || !target || !*target)
        return ZR_ARGS;
    ZipEntry_S e;
    DWORD rc = prepareItem(index, &e);
    if (rc != ZR_OK)
        return rc; // an unsafe item is skipped here, before anything is created

    std::wstring path = target;
    bool absolute = isSep(path[0]);
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    // Relative targets are placed below the base folder and must stay there.
    if (!absolute && isUnsafeName(path))
        return ZR_UNSAFE;
    // An absolute target is the caller's own choice and is used without the base folder.
    const std::wstring* base = absolute ? nullptr : &m_baseDir;
    std::wstring prefix = absolute ? std::wstring() : m_baseDir;

    if (e.attr & FILE_ATTRIBUTE_DIRECTORY)
    {
        ensureZipFolder(base, path);
        return ZR_OK;
    }
    size_t slash = path.rfind(L'/');
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (folder.size() > MAX_PATH - 1)
        return ZR_ARGS;
    ensureZipFolder(base, folder);
    std::string full = plat::wideToUtf8(prefix + folder + file);
    // The mode governs later opens only, so a file created read-only can still be written through
    // this descriptor.
    mode_t mode = (e.attr & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return ZR_NOFILE;

    rc = openForReading();
    if (rc == ZR_OK)
    {
        m_nOpenItem = index;
        rc = copyItem(fd);
        // Needed even after a failed copy, or minizip would keep the item open. The copy's own
        // error takes precedence over the checksum's.
        DWORD closed = finishItem();
        if (rc == ZR_OK)
            rc = closed;
    }
    if (rc == ZR_OK)
    {
        // Set after the last write, which would move the modified time on, and before the close,
        // because futimens needs the descriptor.
        struct timespec times[2];
        times[0].tv_sec = static_cast<time_t>(fileTimeToUnix(e.atime));
        times[0].tv_nsec = 0;
        times[1].tv_sec = static_cast<time_t>(fileTimeToUnix(e.mtime));
        times[1].tv_nsec = 0;
        futimens(fd, times);
    }
    // Saved now because close and unlink may overwrite errno.
    int writeError = rc == ZR_WRITE ? errno : 0;
    // close can report a write error that was held back until then, so its failure counts as one.
    if (::close(fd) != 0 && rc == ZR_OK)
    {
        rc = ZR_WRITE;
        writeError = errno;
    }
    // A file cut by a checksum that fails, a stream that ends early or a full disk would pass
    // for the item: only a whole item stays.
    if (rc != ZR_OK)
        ::unlink(full.c_str());
    if (rc == ZR_WRITE)
        errno = writeError;
    return rc;
}

DWORD zqUnzip_C::unzipToHandle(int index, int fd)
{
    closeOpenItem();
    if (index < 0 || index >= m_nCount || fd < 0)
        return ZR_ARGS;
    ZipEntry_S e;
    DWORD rc = prepareItem(index, &e);
    if (rc != ZR_OK && rc != ZR_UNSAFE) // the caller chose the destination, the name plays no part
        return rc;
    // A folder has no data, so nothing is written and the call succeeds.
    if (e.attr & FILE_ATTRIBUTE_DIRECTORY)
        return ZR_OK;
    rc = openForReading();
    if (rc != ZR_OK)
        return rc;
    m_nOpenItem = index;
    rc = copyItem(fd);
    DWORD closed = finishItem();
    return rc != ZR_OK ? rc : closed;
}

// Delivers the next part of an item and keeps it open between calls. A 2500-byte item read with a
// 1000-byte buffer gives ZR_MORE twice, then the last 500 bytes with ZR_OK. The byte count is not
// returned; the caller has to work it out from the item's size. After the end, the same index
// starts over.
DWORD zqUnzip_C::unzipToMemory(int index, void* buffer, size_t length)
{
    if (!buffer || length == 0)
        return ZR_ARGS;
    unzFile zip = zipOf(m_zip);
    // The item that is already open continues where the last call stopped. The stored name is not
    // judged on this path, as only the caller's buffer is written.
    if (index != m_nOpenItem)
    {
        closeOpenItem();
        if (index < 0 || index >= m_nCount)
            return ZR_ARGS;
        DWORD rc = moveTo(index);
        if (rc == ZR_OK)
            rc = openForReading();
        if (rc != ZR_OK)
            return rc;
        m_nOpenItem = index;
    }
    // minizip takes the size as an unsigned int, so a larger buffer gets at most UINT_MAX bytes
    // per call.
    unsigned ask = length > UINT_MAX ? UINT_MAX : static_cast<unsigned>(length);
    int n = unzReadCurrentFile(zip, buffer, ask);
    if (n < 0)
    {
        finishItem();
        return m_bOpenEncrypted ? ZR_PASSWORD : ZR_FLATE;
    }
    // Asked straight after the read, so a buffer of exactly the item's size finishes in one call.
    if (unzeof(zip))
        return finishItem();
    // Nothing was read and the end is not reached: the stream broke off, and ZR_MORE would keep
    // the caller asking without progress.
    if (n == 0)
    {
        finishItem();
        return ZR_FLATE;
    }
    return ZR_MORE;
}

// ---- the handle API ----

ZipHandle_S* openZip(const wchar_t* path, const char* password)
{
    auto* unzip = new zqUnzip_C;
    return wrap(unzip, unzip->openFile(path, password));
}

ZipHandle_S* openZipHandle(int fd, const char* password)
{
    auto* unzip = new zqUnzip_C;
    return wrap(unzip, unzip->openHandle(fd, password));
}

ZipHandle_S* openZipMemory(const void* buffer, size_t length, const char* password)
{
    auto* unzip = new zqUnzip_C;
    return wrap(unzip, unzip->openMemory(buffer, length, password));
}

DWORD getZipItem(ZipHandle_S* handle, int index, ZipEntry_S* entry)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->getItem(index, entry)) : lastZipResult;
}

DWORD findZipItem(ZipHandle_S* handle, const wchar_t* name, bool ignoreCase, int* index, ZipEntry_S* entry)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->findItem(name, ignoreCase, index, entry)) : lastZipResult;
}

DWORD unzipItem(ZipHandle_S* handle, int index, const wchar_t* target)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->unzipToFile(index, target)) : lastZipResult;
}

DWORD unzipItemToHandle(ZipHandle_S* handle, int index, int fd)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->unzipToHandle(index, fd)) : lastZipResult;
}

DWORD unzipItemToMemory(ZipHandle_S* handle, int index, void* buffer, size_t length)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->unzipToMemory(index, buffer, length)) : lastZipResult;
}

DWORD setUnzipBaseDir(ZipHandle_S* handle, const wchar_t* folder)
{
    zqUnzip_C* unzip = unzipOf(handle);
    return unzip ? store(unzip->setBaseDir(folder)) : lastZipResult;
}

DWORD closeUnzip(ZipHandle_S* handle)
{
    zqUnzip_C* unzip = unzipOf(handle);
    if (!unzip)
        return lastZipResult;
    // The reader's destructor closes the archive and frees its source. The handle goes too, so the
    // caller must not use it again.
    delete unzip;
    handle->kind = 0;
    delete handle;
    return store(ZR_OK);
}

bool isZipHandle(const ZipHandle_S* handle)
{
    return handle && handle->kind == 1;
}

// Copies the text for a code, cut to fit and terminated, and returns the length of the full text.
// With size 5, Success is stored as Succ and 7 is returned; a null buffer asks for the length
// alone.
int formatZipMessage(DWORD code, wchar_t* buffer, size_t size)
{
    if (code == 1)
        code = lastZipResult;
    const wchar_t* text;
    switch (code)
    {
    case ZR_OK:
        text = L"Success";
        break;
    case ZR_DUPH:
        text = L"Culdn't duplicate handle";
        break;
    case ZR_NOFILE:
        text = L"Couldn't create/open file";
        break;
    case ZR_NOALLOC:
        text = L"Failed to allocate memory";
        break;
    case ZR_WRITE:
        text = L"Error writing to file";
        break;
    case ZR_NOTFOUND:
        text = L"File not found in the zipfile";
        break;
    case ZR_MORE:
        text = L"Still more data to unzip";
        break;
    case ZR_CORRUPT:
        text = L"Zipfile is corrupt or not a zipfile";
        break;
    case ZR_READ:
        text = L"Error reading file";
        break;
    case ZR_UNSAFE:
        text = L"Item path leads outside the target folder";
        break;
    case ZR_ZIP64:
        text = L"Item stores its sizes as ZIP64, which this reader does not support";
        break;
    case ZR_PASSWORD:
        text = L"Correct password required";
        break;
    case ZR_ARGS:
        text = L"Caller: faulty arguments";
        break;
    case ZR_NOTMMAP:
        text = L"Caller: can only get memory of a memory zipfile";
        break;
    case ZR_MEMSIZE:
        text = L"Caller: not enough space allocated for memory zipfile";
        break;
    case ZR_FAILED:
        text = L"Caller: there was a previous error";
        break;
    case ZR_ENDED:
        text = L"Caller: additions to the zip have already been ended";
        break;
    case ZR_MISSIZE:
        text = L"Zip-bug: the anticipated size turned out wrong";
        break;
    case ZR_PARTIALUNZ:
        text = L"Caller: the file had already been partially unzipped";
        break;
    case ZR_ZMODE:
        text = L"Caller: mixing creation and opening of zip";
        break;
    case ZR_NOTINITED:
        text = L"Zip-bug: internal initialisation not completed";
        break;
    case ZR_SEEK:
        text = L"Zip-bug: trying to seek the unseekable";
        break;
    case ZR_NOCHANGE:
        text = L"Zip-bug: tried to change mind, but not allowed";
        break;
    case ZR_FLATE:
        text = L"Zip-bug: an internal error during flation";
        break;
    default:
        text = L"unknown zip result code";
        break;
    }
    size_t len = wcslen(text);
    if (buffer && size > 0)
    {
        size_t n = len < size - 1 ? len : size - 1;
        wmemcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return static_cast<int>(len);
}
