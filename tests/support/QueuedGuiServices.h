#pragma once
// GUI services whose posted work waits in a queue for the GUI thread, as the program's event loop
// runs it: work posted on the GUI thread runs at once, work posted from any other thread runs
// in order when the GUI thread drains the queue (runQueued), never on the thread that posted it.
// The GUI thread is the one that made the object. Every other member answers as a program
// without a GUI does. While one is installed as a test program's outer services, the GUI
// thread drains it whenever it waits (testenv::pollUntil), as a GUI thread waiting in its event
// loop would.

#include "GuiServices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace testenv
{
class CQueuedGuiServices : public CHeadlessGuiServices
{
public:
    CQueuedGuiServices() : m_guiThread(std::this_thread::get_id()) {}

    bool onGuiThread() const { return std::this_thread::get_id() == m_guiThread; }

    void callOnGui(std::function<void()> task) override
    {
        if (onGuiThread())
        {
            task();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_posted.notify_all();
    }

    // On the GUI thread: runs what is queued, in order, with what that work posts in turn;
    // returns how many ran. Elsewhere it runs nothing.
    size_t runQueued()
    {
        if (!onGuiThread())
            return 0;
        size_t ran = 0;
        while (std::function<void()> task = take())
        {
            task();
            ++ran;
        }
        return ran;
    }
    // On the GUI thread: waits up to limit for work to arrive and runs it all; how many ran.
    size_t runQueuedWithin(std::chrono::milliseconds limit)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_posted.wait_for(lock, limit, [this] { return !m_queue.empty(); });
        }
        return runQueued();
    }
    size_t queuedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

private:
    std::function<void()> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty())
            return {};
        std::function<void()> task = std::move(m_queue.front());
        m_queue.pop_front();
        return task;
    }

    const std::thread::id m_guiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};
} // namespace testenv
