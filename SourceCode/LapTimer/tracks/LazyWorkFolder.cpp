/*
 * Makes the folder on the first path() call and removes it on destruction.
 */
#include "LazyWorkFolder.h"

#include "ShellHelpers.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

CLazyWorkFolder::~CLazyWorkFolder()
{
    if (m_strPath.IsEmpty())
        return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(plat::wideToUtf8(m_strPath.str())), ec);
}

const CString& CLazyWorkFolder::path()
{
    if (m_strPath.IsEmpty())
        m_strPath = makeTempWorkFolder();
    return m_strPath;
}
