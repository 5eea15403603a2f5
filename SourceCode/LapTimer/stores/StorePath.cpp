#include "StorePath.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

CString joinPath(const CString& folder, const wchar_t* name)
{
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'/')
        path += L'/';
    return path + name;
}

CString localEnvDbPath()
{
    const std::string appData = plat::localAppDataFolder();
    plat::ensureFolder(appData);
    return localEnvDbPathIn(CString(plat::utf8ToWide(appData + "/Lapmira")));
}

CString localEnvDbPathIn(const CString& folder)
{
    plat::ensureFolder(plat::wideToUtf8(folder.str()));
    return joinPath(folder, L"local_env.db");
}
