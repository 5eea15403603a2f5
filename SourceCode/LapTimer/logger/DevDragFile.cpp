/*
 * Reads a drag session file into a fixed header and one contiguous byte vector of records. load()
 * fills both, and the getters decode header integers from the buffer on each call.
 */
#include "DevDragFile.h"

#include "DevFileFields.h"
#include "zqFileSys.h"

#include <cstring>

namespace
{
constexpr int kCount = 8;
}

bool CDevDragFile::load(const std::wstring& path)
{
    std::memset(m_header, 0, sizeof m_header);
    m_records.clear();
    long long size = 0;
    FILE* file = openRegularFileW(path.c_str(), size);
    if (!file)
        return false;
    devfile::readInto(file, m_header, sizeof m_header);
    // The announced count is capped by the real size: 5 records announced in a 1328-byte file
    // leave 1200 bytes, so 2 are kept, the second ending in 1000 zero bytes.
    const size_t count =
        devfile::boundedCount(devfile::leI32(m_header + kCount), size - kHeaderSize, kRecordSize);
    m_records.assign(count * kRecordSize, 0);
    devfile::readInto(file, m_records.data(), m_records.size());
    std::fclose(file);
    return true;
}

int CDevDragFile::getHeaderValue56() const
{
    return devfile::leI32(m_header + 56);
}

int CDevDragFile::getHeaderValue60() const
{
    return devfile::leI32(m_header + 60);
}

int CDevDragFile::getHeaderValue64() const
{
    return devfile::leI32(m_header + 64);
}

int CDevDragFile::getHeaderValue68() const
{
    return devfile::leI32(m_header + 68);
}
