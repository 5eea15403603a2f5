#pragma once
// Unpacking a zip archive into a folder and packing a folder tree into an open archive.
// Folders are given as absolute paths; nothing here uses the process's current folder, so
// these may run on several threads at once.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

class zqZipWriter_C;

// Extracts every item under its stored name ('/' or '\' separators) below folder. An item
// whose name would leave the folder is refused by the unzip wrapper and nothing is written for
// it; the others are still extracted. ZR_OK, or the first failure (ZR_UNSAFE for such an item,
// the open's result for an archive that does not open).
DWORD unzipToFolder(const CString& folder, const CString& zipFile);
// The same into a new temporary folder (makeTempWorkFolder), which is returned even when the
// archive does not open; empty when no folder could be made.
CString unzipToTempFolder(const CString& zipFile, DWORD* result = nullptr);

// Adds the tree below folder to the archive, each entry named prefix + separator + its path
// relative to folder (without prefix the relative path alone); formats whose readers expect
// backslashes pass '\\' (and keep them in the writer). A subfolder whose name without
// extension is "image" (any case) is left out at depth 1. Linked folders are added as folder
// entries but not entered. Returns the writer's first error, 0 when none.
int packFolderRecursive(zqZipWriter_C* writer, const CString& folder, const CString& prefix, int depth,
                        wchar_t separator = L'/');
