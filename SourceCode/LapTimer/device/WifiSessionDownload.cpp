#include "WifiSessionDownload.h"

#include "RegistrySetting.h"
#include "StorePath.h"
#include "TcpSocketConnect.h"
#include "WifiPageRules.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
fs::path localPath(const CString& path)
{
    return fs::path(plat::wideToUtf8(path.str()));
}
} // namespace

CString CWifiSessionDownload::folderPath()
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    if (workspace.IsEmpty())
        return CString();
    return joinPath(workspace, L"wifidownload") + L"/";
}

void CWifiSessionDownload::clearLeftovers()
{
    clearFolder(folderPath());
}

void CWifiSessionDownload::clearFolder(const CString& folder)
{
    if (folder.IsEmpty())
        return;
    std::error_code error;
    // The folder's own entry, not what a trailing '/' resolves it to.
    fs::path dir = localPath(folder);
    if (!dir.has_filename())
        dir = dir.parent_path();
    // Only a folder of the program's own: a link would lead the removal out of the workspace,
    // and a file in the way is the user's.
    if (!fs::is_directory(fs::symlink_status(dir, error)))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
    {
        if (!entry.is_directory(error))
            fs::remove(entry.path(), error);
    }
    fs::remove(dir, error);
}

bool CWifiSessionDownload::run(CTcpSocketConnect& client, int raceKind, const CString& folder,
                               const std::vector<CString>& names)
{
    m_nCount = static_cast<int>(names.size());
    m_nDone = 0;
    m_fraction = 0.0;
    m_nWriteError = 0;
    std::error_code error;
    if (folder.IsEmpty() || (!fs::create_directories(localPath(folder), error) && error))
    {
        m_nWriteError = error.value();
        return false;
    }
    for (const CString& name : names)
    {
        if (client.downloadSessFiles(raceKind, folder, name, &m_fraction) != 1)
        {
            m_nWriteError = client.localWriteError();
            return false;
        }
        // The share goes back first, so the bar never adds a whole session twice.
        m_fraction = 0.0;
        ++m_nDone;
    }
    return true;
}

int CWifiSessionDownload::barPosition() const
{
    const int count = m_nCount.load();
    const int done = m_nDone.load();
    if (done >= count)
        return count > 0 ? 100 : 0;
    return CWifiPageRules::sessionBarWhile(done, count, m_fraction.load());
}
