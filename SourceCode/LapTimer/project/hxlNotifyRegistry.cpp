#include "hxlNotifyRegistry.h"

#include "NeverDestroyed.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One id counter for every registry of the program (guarded by the shared lock).
int g_lastSubscriberId = 0;

// A callback that a broadcast is running: which subscriber of which node, on which thread.
struct Call_S
{
    const void* node;
    unsigned generation;
    std::thread::id thread;
};

// A thread inside unsubscribe, waiting for the running calls of one subscriber to end.
struct Wait_S
{
    std::thread::id thread;
    const void* node;
    unsigned generation;
};

struct Shared_S
{
    std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Call_S> calls;
    std::vector<Wait_S> waits;

    bool runsOnOtherThread(const Call_S& c, const void* node, unsigned generation, std::thread::id self) const
    {
        return c.node == node && c.generation == generation && c.thread != self;
    }

    bool busy(const void* node) const
    {
        return std::any_of(calls.begin(), calls.end(), [&](const Call_S& c) { return c.node == node; });
    }

    bool runningElsewhere(const void* node, unsigned generation, std::thread::id self) const
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const Call_S& c) { return runsOnOtherThread(c, node, generation, self); });
    }

    // Whether waiting for the calls of (node, generation) would close a circle: one of those
    // calls runs on a thread that waits, directly or through other waiting threads, for a call
    // this thread is inside.
    bool waitWouldDeadlock(const void* node, unsigned generation, std::thread::id self) const
    {
        std::vector<std::thread::id> pending;
        std::vector<std::thread::id> seen;
        auto addCallers = [&](const void* n, unsigned g, std::thread::id except) {
            for (const Call_S& c : calls)
                if (runsOnOtherThread(c, n, g, except) &&
                    std::find(seen.begin(), seen.end(), c.thread) == seen.end())
                {
                    seen.push_back(c.thread);
                    pending.push_back(c.thread);
                }
        };
        addCallers(node, generation, self);
        while (!pending.empty())
        {
            const std::thread::id t = pending.back();
            pending.pop_back();
            auto w = std::find_if(waits.begin(), waits.end(), [&](const Wait_S& x) { return x.thread == t; });
            if (w == waits.end())
                continue; // t is not blocked here, so its call ends on its own
            const bool selfIsAwaited = std::any_of(calls.begin(), calls.end(), [&](const Call_S& c) {
                return c.node == w->node && c.generation == w->generation && c.thread == self;
            });
            if (selfIsAwaited)
                return true;
            addCallers(w->node, w->generation, t);
        }
        return false;
    }
};

// Never destroyed, like the program's registries below: both may be used during the exit.
Shared_S& shared()
{
    static CNeverDestroyed<Shared_S> s;
    return s.value;
}
}

int hxlNotifyRegistry_C::subscribe(NotifyCallback callback, void* userData)
{
    Shared_S& s = shared();
    std::lock_guard lock(s.mutex);
    Node_S* node = m_pHead.get();
    // A node whose former subscriber is still being called stays out of reach, so that a
    // caller's unsubscribe cannot be mistaken for the new subscriber's and no broadcast in
    // flight mixes the two.
    while (node && (node->callback != nullptr || s.busy(node)))
        node = node->next.get();
    if (!node)
    {
        auto fresh = std::make_unique<Node_S>();
        fresh->id = ++g_lastSubscriberId;
        fresh->next = std::move(m_pHead);
        m_pHead = std::move(fresh);
        node = m_pHead.get();
    }
    ++node->generation;
    node->userData = userData;
    node->callback = callback;
    return node->id;
}

void hxlNotifyRegistry_C::unsubscribe(int id)
{
    Shared_S& s = shared();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(s.mutex);
    for (Node_S* node = m_pHead.get(); node; node = node->next.get())
    {
        if (node->id != id)
            continue;
        node->callback = nullptr;
        const unsigned generation = node->generation;
        while (s.runningElsewhere(node, generation, self) && !s.waitWouldDeadlock(node, generation, self))
        {
            s.waits.push_back({self, node, generation});
            s.callEnded.wait(lock);
            s.waits.erase(std::find_if(s.waits.begin(), s.waits.end(),
                                       [&](const Wait_S& w) { return w.thread == self; }));
        }
    }
}

void hxlNotifyRegistry_C::broadcast(int senderId, unsigned code, void* data)
{
    Shared_S& s = shared();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(s.mutex);
    for (Node_S* node = m_pHead.get(); node; node = node->next.get())
    {
        if (node->id == senderId || node->callback == nullptr)
            continue;
        // Callback and user data are taken together under the lock, so they always belong to
        // the same subscriber.
        const NotifyCallback callback = node->callback;
        void* const userData = node->userData;
        s.calls.push_back({node, node->generation, self});
        struct CallEnd
        {
            Shared_S& s;
            std::unique_lock<std::mutex>& lock;
            Call_S call;
            ~CallEnd()
            {
                lock.lock();
                // The newest matching entry is this call: nested calls of the same subscriber on
                // this thread have all ended by now.
                auto it = std::find_if(s.calls.rbegin(), s.calls.rend(), [&](const Call_S& c) {
                    return c.node == call.node && c.generation == call.generation && c.thread == call.thread;
                });
                s.calls.erase(std::next(it).base());
                if (!s.waits.empty())
                    s.callEnded.notify_all();
            }
        } callEnd{s, lock, s.calls.back()};
        lock.unlock();
        callback(senderId, code, data, userData);
    }
}

hxlNotifyRegistry_C& getAppNotifyRegistry()
{
    static CNeverDestroyed<hxlNotifyRegistry_C> registry;
    return registry.value;
}

hxlNotifyRegistry_C& getToolNotifyRegistry()
{
    static CNeverDestroyed<hxlNotifyRegistry_C> registry;
    return registry.value;
}
