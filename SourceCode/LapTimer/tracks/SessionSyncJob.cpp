#include "SessionSyncJob.h"
#include "GuiServices.h"
#include "HttpMethod.h"
#include "WebApiClient.h"
#include "WebSessionDownload.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace
{
void makeFolder(const CString& path)
{
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(plat::wideToUtf8(path.str())), ec);
}
} // namespace

CSessionSyncJob::CSessionSyncJob(CWebApiClient& client, const CString& dataFolder)
    : m_client(client), m_strDataFolder(dataFolder)
{}

CSessionSyncJob::~CSessionSyncJob()
{
    stop();
}

bool CSessionSyncJob::start(const CString& folder)
{
    if (folder.IsEmpty() || m_thread.joinable())
        return false;
    m_strFolder = folder;
    makeFolder(folder);
    makeFolder(folder + L"/sessions");
    m_nDone = 0;
    m_nTotal = -1;
    m_bFinished = false;
    m_bStop = false;
    m_bFailed = false;
    m_thread = guardedThread("CSessionSyncJob::thread_sync_user_sessions", &CSessionSyncJob::thread_sync_user_sessions, this);
    return true;
}

void CSessionSyncJob::stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int CSessionSyncJob::progressPosition() const
{
    const int total = m_nTotal.load();
    if (total < 0)
        return 1;
    if (total == 0)
        return 0;
    const int position = static_cast<int>(static_cast<float>(m_nDone.load()) * 100.0f / static_cast<float>(total));
    // The bar never falls back below the 1 it showed at the start.
    return position < 1 ? 1 : position > 100 ? 100 : position;
}

void CSessionSyncJob::thread_sync_user_sessions()
{
    // The count too runs here: a slow service never holds the window. Stop ends the transfer
    // under way, not only the loop.
    CHttpStopScope stopScope(&m_bStop);
    const int total = m_client.getUserSessionCount();
    if (total < 0)
    {
        m_bFailed = true;
        m_bFinished = true;
        return;
    }
    m_nTotal = total;
    CWebSessionDownload download(m_client, m_strDataFolder);
    const int maxPages = total / kPageSize + 2;
    for (int page = 0, offset = 0; page < maxPages && m_nDone.load() < total && !m_bStop.load();
         ++page, offset += kPageSize)
    {
        const int handled = download.downloadUserSessions(m_strFolder, offset, kPageSize, &m_nDone, &m_bStop);
        if (onPageDone)
            onPageDone(offset);
        if (handled == 0)
            break;
    }
    // Sessions counted but not all fetched: a page or a store failed, or the run was stopped.
    m_bFailed = m_nDone.load() < total;
    m_bFinished = true;
}
