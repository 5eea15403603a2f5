#pragma once
// Whole-file and whole-folder operations: copy, move, rename and delete by path or wildcard
// pattern, done with std::filesystem. Patterns come from the program, never unchecked from a
// device or a download. Nothing here changes the process's working directory.
//
// "silent" means the caller wants no questions: an existing target is then replaced. Without
// it there is nobody to ask, so an existing target makes the operation fail instead.

#include "Platform/WinTypes.h"

#include <filesystem>
#include <system_error>

// The last error of this thread's shell operation: 0 on success, kShellErrorOnlyFolders when
// a files-only operation matched nothing but folders, else a system error number.
constexpr DWORD kShellErrorOnlyFolders = 0x10000000;
DWORD getShellLastError();

[[nodiscard]] bool copyFilesShell(const wchar_t* from, const wchar_t* to, bool silent);
[[nodiscard]] bool deleteFilesShell(const wchar_t* path, bool silent);
[[nodiscard]] bool renameFilesShell(const wchar_t* from, const wchar_t* to, bool silent);
[[nodiscard]] bool copyFolderShell(const wchar_t* from, const wchar_t* to, bool silent);
[[nodiscard]] bool deleteFolderShell(const wchar_t* path, bool silent);
[[nodiscard]] bool moveFolderShell(const wchar_t* from, const wchar_t* to, bool silent);

// 0 when the pattern matches nothing, 1 when all it matches are folders, 2 when it matches a file.
int matchesOnlyFolders(const wchar_t* pattern);

// The drive letter of "X:" or "X:\", else 0.
wchar_t isDriveRoot(const wchar_t* path);
// Whether `path` lies inside `folder` (compared without case).
bool isUnderFolder(const wchar_t* folder, const wchar_t* path);

// The rename the move uses; tests replace it to act out a move across file systems.
using ShellRenameFn = void (*)(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::error_code& ec);
void setShellRenameFn(ShellRenameFn fn);
