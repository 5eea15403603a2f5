#include "SystemPoolIconMgr.h"

#include "hxlFolderScan.h"

#include "Platform/Utf.h"

#include <filesystem>

SystemPoolIconMgr& getSystemPoolIconMgr()
{
    static SystemPoolIconMgr s_mgr;
    return s_mgr;
}

void SystemPoolIconMgr::setFolder(const CString& folder)
{
    m_strFolder = folder.IsEmpty() ? CString() : setPathBackslash(folder, true);
}

int SystemPoolIconMgr::removeIcon(const CString& name)
{
    // Only a file listed in the pool can go, so no name reaches a file outside it.
    const CString path = findFileInFolder(m_strFolder, name);
    std::error_code ec;
    if (path.IsEmpty() || !std::filesystem::remove(plat::wideToUtf8(path.str()), ec))
        return 5;
    return 0;
}

int SystemPoolIconMgr::listIcons(hxlNameList_C& list)
{
    return listFiles(m_strFolder, list);
}

CString SystemPoolIconMgr::getIconPath(const CString& name)
{
    return findFileInFolder(m_strFolder, name);
}
