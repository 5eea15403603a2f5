#pragma once
// One file or folder found by a scan: its full path, attributes and size, and running
// digests of its contents that can be taken in several passes.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <atomic>
#include <cstdint>
#include <string>

// What a directory listing reports of one entry.
struct FindData_S
{
    std::wstring name;
    DWORD attributes = 0;
    uint64_t size = 0;
};

class CFileInfo
{
public:
    // Attribute bits as the program tests them.
    static constexpr DWORD kAttrReadOnly = 0x01;
    static constexpr DWORD kAttrHidden = 0x02;
    static constexpr DWORD kAttrDirectory = 0x10;
    static constexpr DWORD kAttrNormal = 0x80;
    static constexpr DWORD kAttrUnset = 0xFFFFFFFF;

    CFileInfo() = default;
    CFileInfo(const CFileInfo&) = default;
    CFileInfo& operator=(const CFileInfo&) = default;
    ~CFileInfo() = default;

    // `folder` ends with its separator.
    void createFromFind(const FindData_S& find, const CString& folder, DWORD userValue);
    // Looks the path up; a path that does not exist leaves the record unchanged.
    void create(const CString& path, DWORD userValue);

    // The system's find data of a path; false when it does not exist.
    static bool findData(const std::wstring& path, FindData_S& out);

    CString getDrive() const;
    CString getDir() const;
    CString getTitle() const;
    CString getExt() const;
    uint64_t getSize() const { return m_ullSize; }
    const CString& getPath() const { return m_strPath; }
    DWORD getAttributes() const { return m_dwAttributes; }
    bool isDirectory() const { return m_dwAttributes != kAttrUnset && (m_dwAttributes & kAttrDirectory); }
    DWORD getUserValue() const { return m_dwUserValue; }

    // Digests of the contents up to `limit` bytes (0: the whole file), continued from where the
    // previous call stopped unless `restart`. The checksum sums 32-bit little-endian words; the
    // CRC is the standard CRC-32, complemented once the end of the file is reached.
    DWORD getChecksum(uint64_t limit = 0, bool restart = false, const std::atomic<bool>* abort = nullptr,
                      std::atomic<uint64_t>* progress = nullptr);
    DWORD getCRC(uint64_t limit = 0, bool restart = false, const std::atomic<bool>* abort = nullptr,
                 std::atomic<uint64_t>* progress = nullptr);

private:
    template <typename Step>
    void digest(uint64_t limit, uint64_t& position, const std::atomic<bool>* abort,
                std::atomic<uint64_t>* progress, Step step);

    DWORD m_dwUserValue = 0;
    CString m_strPath;
    DWORD m_dwAttributes = kAttrUnset;
    uint64_t m_ullSize = 0;
    DWORD m_dwChecksum = 0;
    DWORD m_dwCRC = 0xFFFFFFFF;
    uint64_t m_ullCRCPos = 0;
    uint64_t m_ullChecksumPos = 0;
};
