#pragma once
// Files by their CString paths, for the packages, track commands and downloads that pass them
// on; a failure only shows in the answer (nothing removed, not a file).

#include "Platform/mfc/CString.h"

#include <filesystem>

namespace workfile
{
std::filesystem::path pathOf(const CString& path);
bool isFile(const CString& path);
void removeFile(const CString& path);
} // namespace workfile
