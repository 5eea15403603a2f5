#pragma once
// Thin wrappers over the file system and the process. Wide paths are passed to the system as
// UTF-8. Each wrapper reports success by its result only.

#include <cstdint>
#include <cstdio>
#include <cwchar>

bool createDirectoryW(const wchar_t* path);
// One folder; its parent must exist.
bool createFolder(const wchar_t* path);
// An empty folder.
bool removeFolder(const wchar_t* path);
bool deleteFileW(const wchar_t* path);

// The C library's open with a wide mode text ("rb", "wb", "w+,ccs=UTF-16LE"). A ccs=UTF-16LE
// (or UNICODE) stream is wide-oriented: written files start with a byte-order mark, and a
// mark at the start of a file read is skipped. Null on failure.
FILE* openFileW(const wchar_t* path, const wchar_t* mode);
bool closeFile(FILE* file);
// Opens a regular file for binary reading and gives its size; null for a missing file and for
// anything that is not a plain file (a folder opens for reading on Linux).
FILE* openRegularFileW(const wchar_t* path, long long& size);
// One character from an open file; WEOF / EOF at the end.
wint_t readCharW(FILE* file);
int readCharA(FILE* file);

// The running program's folder with a trailing '/', in a per-thread buffer of 1024
// characters that keeps its previous content when the path cannot be had.
const wchar_t* getModuleFolder();
int64_t getClockTicks();
