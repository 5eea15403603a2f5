/*
 * Runs one transfer at a time on its own thread and passes the integer result to a callback there;
 * start raises the busy flag and refuses further work until finish lowers it.
 */
#include "WifiPageWorker.h"

#include "GuiServices.h"

CWifiPageWorker::~CWifiPageWorker()
{
    join();
}

bool CWifiPageWorker::start(const char* where, std::function<int()> work, std::function<void(int)> deliver)
{
    if (m_bBusy.exchange(true))
        return false;
    // Assigning to a std::thread that is still joinable would terminate the program.
    join();
    m_thread = std::thread([where, work = std::move(work), deliver = std::move(deliver)] {
        int result = 0;
        runGuarded(where, [&] { result = work(); });
        runGuarded(where, [&] { deliver(result); });
    });
    return true;
}

void CWifiPageWorker::finish()
{
    join();
    m_bBusy = false;
}

void CWifiPageWorker::join()
{
    // A thread that joins itself would deadlock, so a call from the worker thread does nothing.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
