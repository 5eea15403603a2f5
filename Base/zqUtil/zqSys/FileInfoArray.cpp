/*
 * Lists folders through std::filesystem, turns each entry into a CFileInfo and inserts it at the
 * place its sort mode asks for. addDir calls itself for subfolders with the same array, so one
 * sorted list covers the whole tree. Each record goes in through the virtual addFileInfo, where a
 * derived class can step in.
 */
#include "FileInfoArray.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
wchar_t fold(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// `isFolder` describes the target of a link, `isLink` the entry itself; a linked folder has both
// set.
struct Entry_S
{
    FindData_S find;
    bool isFolder = false;
    bool isLink = false;
};

// The folder's entries by name, so listings come out the same on every file system.
std::vector<Entry_S> listFolder(const std::wstring& folder)
{
    std::vector<Entry_S> entries;
    std::error_code ec;
    // An error while opening or advancing ends the loop, so an unreadable folder gives an empty or
    // shortened list and no exception.
    fs::directory_iterator it(fs::path(plat::wideToUtf8(folder)), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        Entry_S e;
        const std::wstring name = plat::utf8ToWide(it->path().filename().string());
        if (!CFileInfo::findData(folder + name, e.find))
            continue; // a dangling link
        e.isFolder = (e.find.attributes & CFileInfo::kAttrDirectory) != 0;
        e.isLink = it->is_symlink(ec);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry_S& a, const Entry_S& b) { return a.find.name < b.find.name; });
    return entries;
}
} // namespace

CFileInfoArray::CFileInfoArray()
{
    m_items.reserve(50);
}

bool CFileInfoArray::matchesMask(const std::wstring& name, const std::wstring& mask)
{
    if (mask == L"*" || mask == L"*.*")
        return true;
    // The mask position of the last '*' and the name position where its run currently ends. On a
    // mismatch the run grows by one character and matching resumes after the star: for "ab.txt"
    // against "*.txt" it grows over "a" and "b" before ".txt" fits.
    size_t n = 0, m = 0, starM = std::wstring::npos, starN = 0;
    while (n < name.size())
    {
        if (m < mask.size() && (mask[m] == L'?' || fold(mask[m]) == fold(name[n])))
        {
            ++n;
            ++m;
        }
        else if (m < mask.size() && mask[m] == L'*')
        {
            starM = m++;
            starN = n;
        }
        else if (starM != std::wstring::npos)
        {
            m = starM + 1;
            n = ++starN;
        }
        else
        {
            return false;
        }
    }
    // Stars left over at the end of the mask match an empty run.
    while (m < mask.size() && mask[m] == L'*')
        ++m;
    return m == mask.size();
}

int CFileInfoArray::addDir(const CString& folderIn, const CString& mask, bool recurse, int sortMode,
                           bool includeFolders, const std::atomic<bool>* abort, std::atomic<int>* counter)
{
    CString folder = folderIn;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/' &&
        folder[folder.GetLength() - 1] != L'\\')
        folder += L'/';
    const std::vector<Entry_S> entries = listFolder(folder.str());
    int added = 0;
    // `added` counts this level only and the recursive results are summed in below, while
    // `counter` is raised once per record at whichever level adds it.
    auto add = [&](const FindData_S& find) {
        CFileInfo info;
        info.createFromFind(find, folder, 0);
        addFileInfo(info, sortMode);
        ++added;
        if (counter)
            counter->fetch_add(1);
    };

    for (const auto& e : entries)
    {
        if (e.isFolder)
        {
            if (includeFolders)
                add(e.find);
            // A linked folder is listed but not entered, so a link loop cannot recurse forever.
            if (recurse && !e.isLink)
                added += addDir(folder + e.find.name.c_str() + L"/", mask, recurse, sortMode, includeFolders,
                                abort, counter);
        }
        // Also passes on a stop inside the subfolder just listed: as long as the flag stays set,
        // every level returns here with the count so far.
        if (abort && *abort)
            return added;
    }
    for (const auto& e : entries)
    {
        if (e.isFolder || !matchesMask(e.find.name, mask.str()))
            continue;
        add(e.find);
        if (abort && *abort)
            break;
    }
    return added;
}

// A path that does not exist still adds a record, one with an empty path and unset attributes.
int CFileInfoArray::addFile(const CString& path, int sortMode)
{
    CFileInfo info;
    info.create(path, 0);
    return addFileInfo(info, sortMode);
}

// Returns the index of the new record. The search is linear and expects the array to be in the
// order of `sortMode` already, so one array should be filled with one mode.
int CFileInfoArray::addFileInfo(const CFileInfo& info, int sortMode)
{
    // True for the first record that does not sort strictly ahead of the new one, so a new record
    // goes before its equals: size 3 into 1, 3, 3 lands at index 1. Without sorting nothing
    // qualifies and the record is appended.
    auto before = [&](const CFileInfo& existing) {
        switch (sortMode)
        {
        case kSizeAscending:
            return !(existing.getSize() < info.getSize());
        case kSizeDescending:
            return !(existing.getSize() > info.getSize());
        case kPathAscending:
            return !(existing.getPath().str() < info.getPath().str());
        case kPathDescending:
            return !(existing.getPath().str() > info.getPath().str());
        default:
            return false;
        }
    };
    const auto at = std::find_if(m_items.begin(), m_items.end(), before);
    // Taken before the insertion, which invalidates `at`.
    const auto index = at - m_items.begin();
    m_items.insert(at, info);
    return static_cast<int>(index);
}
