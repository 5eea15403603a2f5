#pragma once
// The one transfer thread of a WiFi page. The busy flag goes up when a transfer starts and down
// only when the page has taken its result on the GUI thread (finish), so the window stays
// disabled until then; the thread is always joined, at the latest when the page goes.

#include <atomic>
#include <functional>
#include <thread>

class CWifiPageWorker
{
public:
    CWifiPageWorker() = default;
    ~CWifiPageWorker();
    CWifiPageWorker(const CWifiPageWorker&) = delete;
    CWifiPageWorker& operator=(const CWifiPageWorker&) = delete;

    // Runs work on a thread of its own, then deliver with its result on that thread (0 when work
    // threw: the page still hears of the end). deliver posts to the page. False, running nothing,
    // while a transfer is busy.
    bool start(const char* where, std::function<int()> work, std::function<void(int)> deliver);
    bool busy() const { return m_bBusy.load(); }
    // The result is in: joins the thread (which has posted it and is ending) and clears busy.
    void finish();
    // Waits for a running thread; busy stays as it is.
    void join();

private:
    std::thread m_thread;
    std::atomic<bool> m_bBusy{false};
};
