#pragma once
// The entries of a folder (and optionally of its subfolders) as CFileInfo records, kept in
// path or size order as they are inserted.

#include "FileInfo.h"

#include <atomic>
#include <vector>

class CFileInfoArray
{
public:
    // Where addFileInfo puts a new record.
    enum SortMode : int
    {
        kNoSort = 0,
        kSizeAscending = 2,
        kSizeDescending = 3,
        kPathAscending = 4,
        kPathDescending = 5,
    };

    CFileInfoArray();
    virtual ~CFileInfoArray() = default;

    // Lists `folder` (which ends with its separator): its subfolders whatever the mask (when
    // `includeFolders`), then its files matching `mask` (wildcards, without case). Returns the
    // number of records added, those of the subfolders included.
    int addDir(const CString& folder, const CString& mask, bool recurse, int sortMode, bool includeFolders,
               const std::atomic<bool>* abort = nullptr, std::atomic<int>* counter = nullptr);
    int addFile(const CString& path, int sortMode);
    virtual int addFileInfo(const CFileInfo& info, int sortMode);

    int GetSize() const { return static_cast<int>(m_items.size()); }
    CFileInfo& operator[](int index) { return m_items.at(static_cast<size_t>(index)); }
    const CFileInfo& operator[](int index) const { return m_items.at(static_cast<size_t>(index)); }
    CFileInfo& GetAt(int index) { return (*this)[index]; }
    void RemoveAll() { m_items.clear(); }
    std::vector<CFileInfo>::const_iterator begin() const { return m_items.begin(); }
    std::vector<CFileInfo>::const_iterator end() const { return m_items.end(); }

    // Wildcard match of a name against a mask ('*' any run, '?' one character), without case;
    // "*.*" matches every name, with or without a dot.
    static bool matchesMask(const std::wstring& name, const std::wstring& mask);

private:
    std::vector<CFileInfo> m_items;
};
