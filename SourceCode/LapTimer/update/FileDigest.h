#pragma once
// The MD5 proof of a downloaded file against the checksum the web service named for it.

#include <string>

// The file's MD5 digest as 32 upper-case hexadecimal digits, read in 64 KB blocks; empty when it
// cannot be read.
std::wstring fileMd5Hex(const std::wstring& path);

// True when the file's digest equals `expected` with the letters a to f in either case. Nothing
// else is forgiven: blanks, separators or another length never match; a missing file is a
// mismatch.
bool checkFileMd5(const std::wstring& path, const std::wstring& expected);
