/*
 * Builds store paths as strings from a workspace or data folder; the local_env.db functions also
 * create their folders. The workspace forms all go through sessionsFolderOf and pass its empty
 * result on instead of joining a file name to it.
 */
#include "StorePath.h"

#include "RegistrySetting.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

CString joinPath(const CString& folder, const wchar_t* name)
{
    // An empty folder gets no slash, so the result is the bare relative name; "/ws" and "/ws/"
    // both give "/ws/name".
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'/')
        path += L'/';
    return path + name;
}

CString sessionsFolderOf(const CString& workspace)
{
    std::wstring folder = workspace.str();
    if (folder.empty())
        return CString();
    // The size test keeps a lone "/", which gives "/sessions"; stripped to nothing, it would
    // become the relative "sessions". "/ws//" gives "/ws/sessions".
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    return joinPath(CString(folder), L"sessions");
}

CString workspaceSessionsFolder()
{
    return sessionsFolderOf(CRegistrySetting::g_GetWorkspaceLocation());
}

CString sessionListDbPath(const CString& workspace)
{
    const CString folder = sessionsFolderOf(workspace);
    return folder.IsEmpty() ? CString() : joinPath(folder, L"sessionList.db");
}

CString sessDbPath(const CString& workspace, int sessId)
{
    const CString folder = sessionsFolderOf(workspace);
    if (folder.IsEmpty())
        return CString();
    CString name;
    name.Format(L"sess_%d.db", sessId);
    return joinPath(folder, name);
}

CString sanaDbPath(const CString& workspace, int sessId, int variant)
{
    const CString folder = sessionsFolderOf(workspace);
    if (folder.IsEmpty())
        return CString();
    CString name;
    if (variant == 0)
        name.Format(L"sana_%d.db", sessId);
    else
        name.Format(L"sana_%d_%d.db", sessId, variant);
    return joinPath(folder, name);
}

CString localTracksDbPath(const CString& dataFolder)
{
    // An empty data folder gives the relative "maps/local_tracks.db", not "".
    return joinPath(joinPath(dataFolder, L"maps"), L"local_tracks.db");
}

CString trackMapDbPath(const CString& dataFolder)
{
    return joinPath(joinPath(dataFolder, L"maps"), L"maps.db");
}

CString localEnvDbPath()
{
    const std::string appData = plat::localAppDataFolder();
    // The parent comes first; localEnvDbPathIn then makes the Lapmira folder inside it.
    plat::ensureFolder(appData);
    return localEnvDbPathIn(CString(plat::utf8ToWide(appData + "/Lapmira")));
}

CString localEnvDbPathIn(const CString& folder)
{
    plat::ensureFolder(plat::wideToUtf8(folder.str()));
    return joinPath(folder, L"local_env.db");
}
