/*
 * Reads a session file in one forward pass: the fixed header, two blocks, then as many groups as
 * both the header and the remaining bytes allow. load() empties the object first and hands a
 * running count of bytes left to readBlock(), so each block is sized by what the earlier ones used
 * up. The numeric getters decode from the stored header on every call.
 */
#include "DevTrackFile.h"

#include "DevFileFields.h"
#include "zqFileSys.h"

#include <cstring>

namespace
{
constexpr int kGroupCount = 1056;
constexpr int kBeaconCount = 1064;
constexpr int kBeaconFileName = 1072;
constexpr int kBeaconFileNameSize = 64;
constexpr int kGateWidth = 1136;

// One head record and up to `beacons` records, as far as the file reaches.
void readBlock(FILE* file, long long& bytesLeft, long long beacons, DevTrackBlock_S& block)
{
    // Zeroed before the read so that bytes a short file cannot supply stay zero.
    std::memset(block.head, 0, sizeof block.head);
    devfile::readInto(file, block.head, sizeof block.head);
    // The whole head comes off even if the file held less, so the count can fall below zero.
    bytesLeft -= sizeof block.head;
    const size_t count = devfile::boundedCount(beacons, bytesLeft, CDevTrackFile::kRecordSize);
    block.records.assign(count * CDevTrackFile::kRecordSize, 0);
    devfile::readInto(file, block.records.data(), block.records.size());
    bytesLeft -= static_cast<long long>(block.records.size());
}
} // namespace

void CDevTrackFile::clear()
{
    std::memset(m_header, 0, sizeof m_header);
    m_sBeaconFileName.clear();
    m_first = {};
    m_second = {};
    m_groups.clear();
}

bool CDevTrackFile::load(const std::wstring& path)
{
    clear();
    long long size = 0;
    FILE* file = openRegularFileW(path.c_str(), size);
    if (!file)
        return false;
    devfile::readInto(file, m_header, sizeof m_header);

    const std::string name = devfile::fixedText(m_header + kBeaconFileName, kBeaconFileNameSize);
    if (devfile::isPlainFileName(name))
        m_sBeaconFileName = name;

    const int beacons = getCount();
    // A count outside this range skips the blocks, yet load() still returns true with the header
    // kept.
    if (beacons >= 1 && beacons < kBeaconCountLimit)
    {
        long long bytesLeft = size - kHeaderSize;
        readBlock(file, bytesLeft, beacons, m_first);
        readBlock(file, bytesLeft, beacons, m_second);
        // Only as many groups as could begin in what is left of the file.
        const long long groupSize = kRecordSize + static_cast<long long>(beacons) * kRecordSize;
        // With 3 beacons a group takes 36 + 3 * 36 = 144 bytes; the arithmetic is 64-bit because
        // the largest accepted counts times 36 exceed an int.
        const size_t groups =
            devfile::boundedCount(devfile::leI32(m_header + kGroupCount), bytesLeft, groupSize);
        m_groups.resize(groups);
        for (auto& group : m_groups)
            readBlock(file, bytesLeft, beacons, group);
    }
    std::fclose(file);
    return true;
}

int CDevTrackFile::getCount() const
{
    return devfile::leI32(m_header + kBeaconCount);
}

int CDevTrackFile::getHeaderValue1136() const
{
    return devfile::leI32(m_header + kGateWidth);
}
