#pragma once
// Path, folder-scan and project-file helpers of the project library. Every helper takes
// absolute paths and none uses the process's current folder. '/' and '\' both end a folder
// when a path is taken apart; paths are built with '/'.

#include "Platform/mfc/CString.h"

class hxlNameList_C;

// folder, exactly one separator, name (its trailing separators dropped), and a trailing
// separator when asFolder. An empty folder gives an empty path, so no caller lands on the
// file-system root.
CString joinPath(const CString& folder, const CString& name, bool asFolder);
// The path with one trailing separator added when missing (add), or one removed when present.
CString setPathBackslash(const CString& path, bool add);

// The subfolders, or the entries that are not folders, of a folder: the list is emptied with
// room for exactly that many, then filled in scan order (name, extension with its dot).
int listSubfolders(const CString& folder, hxlNameList_C& list);
int listFiles(const CString& folder, hxlNameList_C& list);
// The file of the folder whose name, with or without its extension, equals name exactly;
// the last in scan order when several do; empty when none.
CString findFileInFolder(const CString& folder, const CString& name);
// The name of the last "*.bin" file in scan order; empty when none.
CString findBinFile(const CString& folder);
// Copies obuser.obx, obuser.poi and the .bin file (when there is one) from one project
// folder into another, replacing what is there.
void copyProjectFiles(const CString& from, const CString& to);
