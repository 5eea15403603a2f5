#pragma once
// Lets a lock-wait test see the wait happen instead of sleeping and hoping: while a probe lives,
// every connection of the process opened through CSqliteDb reports each round of waiting for
// another connection's lock. A test holds the lock, starts the waiting operation, releases the
// lock only once waitUntilWaiting() says the operation is waiting, and then checks that it
// succeeded and did wait. A probe made with kHolderNeverLetsGo ends every wait at its first round,
// as the busy timeout's end would: what a lock held past the timeout leads to, without the wait.

#include "Platform/sqlite/SqliteDb.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testenv
{
class CLockWaitProbe
{
public:
    enum Holder_E
    {
        kHolderLetsGo,
        kHolderNeverLetsGo,
    };

    explicit CLockWaitProbe(Holder_E holder = kHolderLetsGo) : m_bGiveUp(holder == kHolderNeverLetsGo)
    {
        CSqliteDb::setWaitObserver(&CLockWaitProbe::onWait, this);
    }
    ~CLockWaitProbe() { CSqliteDb::setWaitObserver(nullptr, nullptr); }
    CLockWaitProbe(const CLockWaitProbe&) = delete;
    CLockWaitProbe& operator=(const CLockWaitProbe&) = delete;

    // True once some connection has started waiting; false when none did within `limit`.
    bool waitUntilWaiting(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_cond.wait_for(lock, limit, [this] { return m_nWaits > 0; });
    }

    // Rounds of waiting seen so far (every connection together).
    int waits() const
    {
        std::lock_guard lock(m_mutex);
        return m_nWaits;
    }

private:
    static bool onWait(void* context, int)
    {
        auto* self = static_cast<CLockWaitProbe*>(context);
        {
            std::lock_guard lock(self->m_mutex);
            ++self->m_nWaits;
        }
        self->m_cond.notify_all();
        return !self->m_bGiveUp;
    }

    const bool m_bGiveUp;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_nWaits = 0;
};
} // namespace testenv
