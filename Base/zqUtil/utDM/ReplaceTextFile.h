#pragma once
// A text file the program keeps (gate files, name files) replaced whole: UTF-16LE with its
// byte-order mark, as CStdioFileEx writes it in Unicode mode, through plat::CReplaceFile, so a
// kill or a failed write keeps the old file.

#include "Platform/mfc/CString.h"

#include <string>

// False with *err (errno) when the file could not be replaced; it is then as it was.
bool replaceUnicodeTextFile(const CString& path, const CString& text, int* err = nullptr);
// The bytes such a file holds: the byte-order mark, then the text as UTF-16LE.
std::string unicodeTextBytes(const CString& text);
