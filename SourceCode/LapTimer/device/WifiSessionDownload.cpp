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

void CWifiSessionDownload::clearFolder(const CString& folder)
{
    if (folder.IsEmpty())
        return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(localPath(folder), error))
    {
        if (!entry.is_directory(error))
            fs::remove(entry.path(), error);
    }
    fs::remove(localPath(folder), error);
}

bool CWifiSessionDownload::run(CTcpSocketConnect& client, int raceKind, const CString& folder,
                               const std::vector<CString>& names)
{
    m_nCount = static_cast<int>(names.size());
    m_nDone = 0;
    m_fraction = 0.0;
    std::error_code error;
    if (folder.IsEmpty() || (!fs::create_directories(localPath(folder), error) && error))
        return false;
    for (const CString& name : names)
    {
        if (client.downloadSessFiles(raceKind, folder, name, &m_fraction) != 1)
            return false;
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
