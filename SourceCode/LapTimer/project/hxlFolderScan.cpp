/*
 * Builds paths, lists and searches a folder, and copies a project's files. Listing and searching
 * share one scan helper and differ only in which entries they keep. The searches run through to
 * the last entry without stopping, which is why a later match replaces an earlier one. Paths are
 * handled as wide text and turned into UTF-8 only for the file-system call.
 */
#include "hxlFolderScan.h"

#include "hxlNameList.h"

#include "FileInfoArray.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

std::wstring trimTrailing(std::wstring text)
{
    while (!text.empty() && isSeparator(text.back()))
        text.pop_back();
    return text;
}

// The name after the last separator of a scanned entry's path.
CString entryName(const CFileInfo& info)
{
    const std::wstring& path = info.getPath().str();
    size_t at = path.find_last_of(L"/\\");
    return CString(at == std::wstring::npos ? path : path.substr(at + 1));
}

void scan(const CString& folder, CFileInfoArray& entries)
{
    // An empty folder name leaves the entries empty, so lists come out empty and searches find
    // nothing.
    if (!folder.IsEmpty())
        entries.addDir(folder, L"*", false, CFileInfoArray::kNoSort, true);
}

int listEntries(const CString& folder, hxlNameList_C& list, bool folders)
{
    CFileInfoArray entries;
    scan(folder, entries);
    // Counted in a pass of its own because the list is given its room before the first entry is
    // added.
    int n = 0;
    for (const CFileInfo& info : entries)
        n += info.isDirectory() == folders ? 1 : 0;
    list.removeAll(n);
    for (const CFileInfo& info : entries)
    {
        if (info.isDirectory() == folders)
            list.add(entryName(info), info.getExt());
    }
    return n;
}
} // namespace

CString joinPath(const CString& folder, const CString& name, bool asFolder)
{
    if (folder.IsEmpty())
        return CString();
    // Separators are stripped on both sides of the joint, so "/a/b/" and "/c/" as a folder give
    // "/a/b/c/". The root "/" trims to nothing and gets its separator back below, giving "/c" for
    // a file c.
    std::wstring path = trimTrailing(folder.str());
    std::wstring leaf = trimTrailing(name.str());
    size_t first = 0;
    while (first < leaf.size() && isSeparator(leaf[first]))
        ++first;
    path += L'/';
    path += leaf.substr(first);
    if (asFolder)
        path += L'/';
    return CString(std::move(path));
}

CString setPathBackslash(const CString& path, bool add)
{
    std::wstring text = path.str();
    const bool ends = !text.empty() && isSeparator(text.back());
    if (add && !ends)
        text += L'/';
    else if (!add && ends)
        text.pop_back();
    return CString(std::move(text));
}

int listSubfolders(const CString& folder, hxlNameList_C& list)
{
    return listEntries(folder, list, true);
}

int listFiles(const CString& folder, hxlNameList_C& list)
{
    return listEntries(folder, list, false);
}

CString findFileInFolder(const CString& folder, const CString& name)
{
    CFileInfoArray entries;
    scan(folder, entries);
    CString found;
    for (const CFileInfo& info : entries)
    {
        if (info.isDirectory())
            continue;
        const CString entry = entryName(info);
        // Both "lap.jpg" and "lap" find lap.jpg. With a lap.png beside it, "lap" gives whichever
        // of the two is scanned last.
        if (entry == name || info.getTitle() == name)
            found = joinPath(folder, entry, false);
    }
    return found;
}

CString findBinFile(const CString& folder)
{
    CFileInfoArray entries;
    scan(folder, entries);
    CString found;
    for (const CFileInfo& info : entries)
    {
        const CString entry = entryName(info);
        if (!info.isDirectory() && CFileInfoArray::matchesMask(entry.str(), L"*.bin"))
            found = entry;
    }
    return found;
}

void copyProjectFiles(const CString& from, const CString& to)
{
    const CString bin = findBinFile(from);
    for (const CString& name : {CString(L"obuser.obx"), CString(L"obuser.poi"), bin})
    {
        // Without a .bin file the name is empty, and joining it would give the folder itself as
        // the file to copy.
        if (name.IsEmpty())
            continue;
        // With an error code a missing file does not throw, so the names after it are still
        // copied.
        std::error_code ec;
        fs::copy_file(plat::wideToUtf8(joinPath(from, name, false).str()),
                      plat::wideToUtf8(joinPath(to, name, false).str()), fs::copy_options::overwrite_existing,
                      ec);
    }
}
