/*
 * Unpacks archives item by item into a folder and packs a folder tree by recursion into an open
 * writer. Both directions carry on after a failed entry and report the first error.
 */
#include "hxlZipFolder.h"

#include "ShellHelpers.h"
#include "hxlFolderScan.h"

#include "FileInfoArray.h"
#include "zqUnzip.h"
#include "zqZipWriter.h"

#include "Platform/Utf.h"

#include <filesystem>

DWORD unzipToFolder(const CString& folder, const CString& zipFile)
{
    if (folder.IsEmpty())
        return ZR_ARGS;
    ZipHandle_S* zip = openZip(zipFile, nullptr);
    // A failed open must not be reported as ZR_OK, so ZR_NOFILE stands in when no other code was
    // recorded.
    if (!zip)
        return lastZipResult != ZR_OK ? lastZipResult : ZR_NOFILE;
    DWORD result = setUnzipBaseDir(zip, folder);
    ZipEntry_S all;
    // Index -1 asks for the archive as a whole, whose index field is the number of items. If this
    // or the base folder fails, count is 0 and the loop is skipped, but the archive is still
    // closed.
    const DWORD counted = result == ZR_OK ? getZipItem(zip, -1, &all) : result;
    const int count = counted == ZR_OK ? all.index : 0;
    if (counted != ZR_OK)
        result = counted;
    for (int i = 0; i < count; ++i)
    {
        ZipEntry_S entry;
        DWORD rc = getZipItem(zip, i, &entry);
        // An unsafe item is refused here with the wrapper's own code; its extraction would be too.
        if (rc == ZR_OK || rc == ZR_ZIP64)
            rc = unzipItem(zip, i, entry.name);
        if (rc != ZR_OK && result == ZR_OK)
            result = rc;
    }
    closeUnzip(zip);
    return result;
}

CString unzipToTempFolder(const CString& zipFile, DWORD* result)
{
    const CString folder = makeTempWorkFolder();
    const DWORD rc = folder.IsEmpty() ? ZR_NOFILE : unzipToFolder(folder, zipFile);
    if (result)
        *result = rc;
    return folder;
}

// depth is the level of the entries in folder: starting at 1 leaves out "image" directly below it,
// starting at 2 leaves out none.
int packFolderRecursive(zqZipWriter_C* writer, const CString& folder, const CString& prefix, int depth,
                        wchar_t separator)
{
    CFileInfoArray entries;
    entries.addDir(folder, L"*", false, CFileInfoArray::kNoSort, true);
    int firstError = 0;
    auto note = [&firstError](int rc) {
        if (rc != 0 && firstError == 0)
            firstError = rc;
    };
    for (const CFileInfo& info : entries)
    {
        const std::wstring& path = info.getPath().str();
        const size_t slash = path.find_last_of(L"/\\");
        const CString name(slash == std::wstring::npos ? path : path.substr(slash + 1));
        // Prefix "a" and name "b.txt" give "a/b.txt" with the default separator.
        const CString archiveName = prefix.IsEmpty() ? name : prefix + CString(std::wstring(1, separator)) + name;
        if (info.isDirectory())
        {
            if (depth == 1 && info.getTitle().CompareNoCase(L"image") == 0)
                continue;
            note(zipAddFolder(writer, archiveName));
            std::error_code ec;
            // Not entering links keeps one that points back up the tree from recursing without
            // end.
            if (!std::filesystem::is_symlink(plat::wideToUtf8(path), ec))
                note(packFolderRecursive(writer, joinPath(folder, name, true), archiveName, depth + 1, separator));
        }
        else
        {
            note(zipAddFile(writer, archiveName, info.getPath()));
        }
    }
    return firstError;
}
