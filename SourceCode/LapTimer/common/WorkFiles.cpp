/*
 * Turns CString paths into UTF-8 file-system paths and hands an error_code to each query and
 * removal, so a failing call throws no filesystem_error.
 */
#include "WorkFiles.h"

#include "Platform/Utf.h"

#include <system_error>

namespace workfile
{
std::filesystem::path pathOf(const CString& path)
{
    return std::filesystem::path(plat::wideToUtf8(path.str()));
}

bool isFile(const CString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(pathOf(path), ec);
}

void removeFile(const CString& path)
{
    std::error_code ec;
    std::filesystem::remove(pathOf(path), ec);
}
} // namespace workfile
