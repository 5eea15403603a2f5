/*
 * Looks up a path with POSIX calls, presents the result as Windows-style attributes, and splits
 * the stored path into its parts by searching for separators. The two digests share one block
 * reader but each keeps its own position and running value, so they can be taken in passes
 * independently of each other.
 */
#include "FileInfo.h"

#include "Platform/Utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwctype>
#include <vector>

namespace
{
// Built once, on the first call. Entry i is the CRC register after shifting the single byte i
// through eight steps; for i = 128 seven shifts leave 1 and the eighth gives 0xEDB88320.
const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Gives -1 when the path has no separator, so callers add 1 and get 0: the whole path is then the
// name and the folder is empty.
int lastSeparator(const CString& path)
{
    return std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
}

CString fileName(const CString& path)
{
    return path.Mid(lastSeparator(path) + 1);
}
} // namespace

// stat follows links, so a link reports its target and a dangling one counts as not existing. On
// failure `out` is left untouched.
bool CFileInfo::findData(const std::wstring& path, FindData_S& out)
{
    struct stat st
    {
    };
    const std::string narrow = plat::wideToUtf8(path);
    if (::stat(narrow.c_str(), &st) != 0)
        return false;
    size_t slash = path.find_last_of(L"/");
    out.name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kAttrDirectory;
    if (::access(narrow.c_str(), W_OK) != 0)
        attributes |= kAttrReadOnly;
    if (!out.name.empty() && out.name[0] == L'.')
        attributes |= kAttrHidden;
    // The normal bit stands alone: it is set only when no other attribute applies.
    out.attributes = attributes ? attributes : kAttrNormal;
    return true;
}

void CFileInfo::createFromFind(const FindData_S& find, const CString& folder, DWORD userValue)
{
    m_strPath = folder + find.name.c_str();
    m_dwAttributes = find.attributes;
    m_ullSize = find.size;
    m_ullCRCPos = 0;
    m_ullChecksumPos = 0;
    m_dwUserValue = userValue;
}

void CFileInfo::create(const CString& path, DWORD userValue)
{
    FindData_S find;
    if (!findData(path.str(), find))
        return;
    createFromFind(find, path.Left(lastSeparator(path) + 1), userValue);
}

CString CFileInfo::getDrive() const
{
    if (m_strPath.GetLength() >= 2 && m_strPath[1] == L':' &&
        std::iswalpha(static_cast<wint_t>(m_strPath[0])))
        return m_strPath.Left(2);
    return CString();
}

// The part between drive and name, with its last separator. For "C:/a/b.txt" the drive takes 2
// characters and the last separator is at 4, so 3 characters from 2 on give "/a/".
CString CFileInfo::getDir() const
{
    const int start = getDrive().GetLength();
    return m_strPath.Mid(start, lastSeparator(m_strPath) + 1 - start);
}

CString CFileInfo::getTitle() const
{
    const CString name = fileName(m_strPath);
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileInfo::getExt() const
{
    const CString name = fileName(m_strPath);
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

// Feeds the bytes from `position` up to `limit` to `step` in blocks and moves `position` along.
// The abort flag is looked at between blocks, so a stopped digest is consistent and the next call
// carries on from there. A file that cannot be opened changes nothing.
template <typename Step>
void CFileInfo::digest(uint64_t limit, uint64_t& position, const std::atomic<bool>* abort,
                       std::atomic<uint64_t>* progress, Step step)
{
    FindData_S find;
    const uint64_t size = findData(m_strPath.str(), find) ? find.size : m_ullSize;
    // Rounded up to whole 32-bit words, then cut to the file size: a limit of 10 becomes 12, or 11
    // in a file of 11 bytes.
    limit = (limit + 3) & ~uint64_t(3);
    if (limit == 0 || limit > size)
        limit = size;
    if (position >= limit)
        return;
    FILE* f = std::fopen(plat::wideToUtf8(m_strPath.str()).c_str(), "rb");
    if (!f)
        return;
    std::vector<unsigned char> block(16384);
    if (::fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0)
    {
        while (position < limit && !(abort && *abort))
        {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), limit - position));
            const size_t got = std::fread(block.data(), 1, want, f);
            if (got == 0)
                break;
            step(block.data(), got);
            position += got;
            if (progress)
                progress->fetch_add(got);
        }
    }
    std::fclose(f);
}

DWORD CFileInfo::getChecksum(uint64_t limit, bool restart, const std::atomic<bool>* abort,
                             std::atomic<uint64_t>* progress)
{
    if (restart)
    {
        m_dwChecksum = 0;
        m_ullChecksumPos = 0;
    }
    // Reads stop on word boundaries except at the end, so every block starts a new word.
    digest(limit, m_ullChecksumPos, abort, progress, [this](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; i += 4)
        {
            // A last word with fewer than four bytes is filled up with zeros: 01 02 03 adds
            // 0x00030201.
            uint32_t word = 0;
            for (size_t b = 0; b < 4 && i + b < n; ++b)
                word |= static_cast<uint32_t>(p[i + b]) << (8 * b);
            m_dwChecksum += word;
        }
    });
    return m_dwChecksum;
}

DWORD CFileInfo::getCRC(uint64_t limit, bool restart, const std::atomic<bool>* abort,
                        std::atomic<uint64_t>* progress)
{
    if (restart)
    {
        m_dwCRC = 0xFFFFFFFF;
        m_ullCRCPos = 0;
    }
    const auto& table = crcTable();
    digest(limit, m_ullCRCPos, abort, progress, [this, &table](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            m_dwCRC = table[(m_dwCRC ^ p[i]) & 0xFF] ^ (m_dwCRC >> 8);
    });
    FindData_S find;
    const uint64_t size = findData(m_strPath.str(), find) ? find.size : m_ullSize;
    // The member keeps the uncomplemented register, so a later pass can continue from it and a
    // repeated call returns the same value. An empty file gives 0.
    return m_ullCRCPos >= size ? ~m_dwCRC : m_dwCRC;
}
