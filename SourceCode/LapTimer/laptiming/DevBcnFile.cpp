/*
 * Reads a binary beacon file into memory, exports the loaded gates as text, and writes binary
 * files from a gate list. Both loaders go through read, which fills the header, entries and width
 * that saveBcns later turns into gate lines. Writing is separate from that state: saveBcnBinFile
 * opens and closes the file around writeBcnBinFile, which lays out the header and entries.
 * Multi-byte values pass through explicit little-endian helpers, so the layout does not depend on
 * the host.
 */
#include "DevBcnFile.h"

#include "GeoCalc.h"
#include "LocaleScopeC.h"
#include "Platform/Utf.h"
#include "zqFileSys.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kOpenTrackFlag = 132;

uint32_t leU32(const uint8_t* p)
{
    // Each byte is widened before shifting; as a plain int, a top byte of 128 or more shifted by
    // 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

bool CDevBcnFile::load(const wchar_t* path)
{
    return read(path, true, 0, kDefaultWidth);
}

bool CDevBcnFile::loadCount(const wchar_t* path, int count, int width)
{
    return read(path, false, count, width);
}

bool CDevBcnFile::read(const wchar_t* path, bool countFromSize, int count, int width)
{
    long long size = 0;
    FILE* file = openRegularFileW(path, size);
    if (!file)
        return false;

    const long long entryBytes = size > kHeaderSize ? size - kHeaderSize : 0;
    // Counting from the size drops a partial last entry, while a stated count may include it. With
    // 30 bytes after the header, load takes 2 entries and loadCount up to 3.
    long long entries = entryBytes / kEntrySize;
    if (!countFromSize)
    {
        // A count from another file must not allocate beyond what this one holds.
        const long long room = (entryBytes + kEntrySize - 1) / kEntrySize;
        entries = count < 0 ? 0 : (count < room ? count : room);
    }
    if (entries > INT_MAX)
        entries = INT_MAX;

    // Members change only from here on, after the open has succeeded, so a failed open keeps the
    // earlier contents. A file shorter than its header still counts as loaded, with no entries.
    m_nWidth = width;
    m_bLoaded = true;
    std::memset(m_header, 0, sizeof m_header);
    m_entries.assign(static_cast<size_t>(entries), DevBcnEntry_S{0.0f, 0.0f, 0.0f});

    const size_t got = std::fread(m_header, 1, sizeof m_header, file);
    (void)got; // a short header stays zero beyond its end
    std::vector<uint8_t> raw(static_cast<size_t>(entries) * kEntrySize, 0);
    if (!raw.empty())
    {
        const size_t read = std::fread(raw.data(), 1, raw.size(), file);
        (void)read; // a partial last entry keeps zero bytes
    }
    std::fclose(file);

    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const uint8_t* p = raw.data() + i * kEntrySize;
        m_entries[i].lat = std::bit_cast<float>(leU32(p));
        m_entries[i].lon = std::bit_cast<float>(leU32(p + 4));
        m_entries[i].heading = std::bit_cast<float>(leU32(p + 8));
    }
    return true;
}

int CDevBcnFile::getOpenTrackFlag() const
{
    return static_cast<int32_t>(leU32(m_header + kOpenTrackFlag));
}

int CDevBcnFile::gateType(int index, int count, int openTrackFlag)
{
    // With 4 gates, flag 1 gives types 1, 3, 3, 2 and flag 0 gives 0, 3, 3, 3. Any nonzero flag
    // makes the first gate a start, but only exactly 1 makes the last a finish.
    int type = 3;
    if (index == 0)
        type = openTrackFlag != 0 ? 1 : 0;
    if (index == count - 1 && openTrackFlag == 1)
        type = 2;
    return type;
}

CString CDevBcnFile::saveBcns(const wchar_t* folder) const
{
    if (!m_bLoaded || !folder)
        return CString();
    CString path(folder);
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
        path += L'/';
    path += L"bcns.bcns";

    FILE* file = std::fopen(plat::wideToUtf8(path.str()).c_str(), "wb");
    if (!file)
        return CString();
    // Keeps the decimal point a dot, since a comma would be mistaken for the field separator.
    LocaleScopeC cLocale;
    const int flag = getOpenTrackFlag();
    const int count = getCount();
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        const DevBcnEntry_S& e = m_entries[static_cast<size_t>(i)];
        double ends[4];
        gateEndPointsSphere(e.lat, e.lon, e.heading, m_nWidth, ends);
        // The print stands before "&& ok" so that every line is still attempted after a failure,
        // while one failure is remembered to the end.
        ok = std::fprintf(file, "%d, %.10f, %.10f, %.10f, %.10f, %.10f\r\n", gateType(i, count, flag),
                          ends[0], ends[1], ends[2], ends[3], static_cast<double>(e.heading)) > 0 &&
             ok;
    }
    // Buffered data may reach the disk only at close, so its result counts too; it comes first in
    // the test so the file is closed in any case.
    ok = std::fclose(file) == 0 && ok;
    return ok ? path : CString();
}

namespace
{
void putLeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

void devBcnDescription(int n, bool openTrack, uint8_t out[128])
{
    // The first gate is the line and the rest are splits, except that an open track's last is the
    // finish: 5 open gates read "3 splits and S4 = Finish Line".
    CString text;
    if (openTrack)
        text.Format(L"User track\nOT(Open Track)\nWith Start Line\n%d splits and S%d = Finish Line", n - 2,
                    n - 1);
    else
        text.Format(L"User track\nCT(Close Track)\nWith Start/Finish Line and %d splits", n - 1);
    std::memset(out, 0, 128);
    int at = 0;
    const int length = text.GetLength();
    // Stopping at 127 leaves the last byte zero. The write index falls behind the read index once
    // a character is left out, so no gap appears.
    for (int i = 0; i < length && i < 127; ++i)
    {
        const wchar_t c = text[i];
        if (c == L'\n')
            out[at++] = 0;
        else if (static_cast<unsigned>(c) <= 255)
            out[at++] = static_cast<uint8_t>(c);
    }
}

bool writeBcnBinFile(FILE* file, int n, const Beacon_S* gates)
{
    if (!file || n < 1 || !gates)
        return false;
    const bool openTrack = gates[0].type == 1;
    uint8_t header[CDevBcnFile::kHeaderSize] = {};
    devBcnDescription(n, openTrack, header);
    // Four bytes include the string's terminating zero and fill offsets 128 to 131, right up to
    // the flag.
    std::memcpy(header + 128, "TRA", 4);
    putLeU32(header + kOpenTrackFlag, openTrack ? 1u : 0u);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header)
        return false;
    for (int i = 0; i < n; ++i)
    {
        uint8_t entry[CDevBcnFile::kEntrySize];
        // Narrowing to float costs precision: near 48 degrees neighbouring values lie 2^-18
        // degrees apart, about 0.4 m of latitude.
        putLeU32(entry, std::bit_cast<uint32_t>(static_cast<float>(gates[i].lat)));
        putLeU32(entry + 4, std::bit_cast<uint32_t>(static_cast<float>(gates[i].lon)));
        putLeU32(entry + 8, std::bit_cast<uint32_t>(static_cast<float>(gates[i].heading)));
        if (std::fwrite(entry, 1, sizeof entry, file) != sizeof entry)
            return false;
    }
    return true;
}

int saveBcnBinFile(const std::string& path, bool exclusive, int n, const Beacon_S* gates)
{
    FILE* file = std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
    // Returning here skips the remove below, so a file that made an exclusive open fail is not
    // deleted.
    if (!file)
        return errno ? errno : EIO;
    // The first step's errno: what a later step meets follows from it.
    errno = 0;
    // Refused arguments, such as n of 0, set no errno and are reported as EIO.
    int err = writeBcnBinFile(file, n, gates) ? 0 : (errno ? errno : EIO);
    // Later steps still run after an error but cannot replace the first code.
    if (std::fflush(file) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (std::fclose(file) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err != 0)
        std::remove(path.c_str());
    return err;
}
