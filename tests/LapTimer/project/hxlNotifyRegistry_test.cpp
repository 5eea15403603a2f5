#include "hxlNotifyRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Each subscriber records "name:code" into the shared log.
struct Probe
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    hxlNotifyRegistry_C* registry = nullptr;
    int id = 0;
    int unsubscribeOnCall = 0;    // an id to unsubscribe when called
    unsigned rebroadcastCode = 0; // a code to broadcast when called with another code
    std::string subscribeOnCall;  // a new subscriber to add when called
    std::function<void(const std::string&)> subscribe;
};

int record(int, unsigned code, void* data, void* user)
{
    auto* p = static_cast<Probe*>(user);
    p->log->push_back(p->name + ":" + std::to_string(code));
    if (p->unsubscribeOnCall)
        p->registry->unsubscribe(p->unsubscribeOnCall);
    if (!p->subscribeOnCall.empty())
        p->subscribe(std::exchange(p->subscribeOnCall, std::string()));
    if (p->rebroadcastCode && code != p->rebroadcastCode)
        p->registry->broadcast(p->id, p->rebroadcastCode, data);
    return 0;
}

class NotifyRegistryTest : public testing::Test
{
protected:
    Probe& add(const std::string& name)
    {
        auto probe = std::make_unique<Probe>();
        probe->name = name;
        probe->log = &m_log;
        probe->registry = &m_registry;
        m_probes.push_back(std::move(probe));
        Probe& p = *m_probes.back();
        p.subscribe = [this](const std::string& n) { add(n); };
        p.id = m_registry.subscribe(record, &p);
        return p;
    }

    hxlNotifyRegistry_C m_registry;
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<Probe>> m_probes;
};
}

TEST_F(NotifyRegistryTest, NewestFirstAndTheSenderIsSkipped)
{
    Probe& a = add("A");
    Probe& b = add("B");
    Probe& c = add("C");
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(c.id, b.id + 1);
    EXPECT_GT(a.id, 0);

    m_registry.broadcast(b.id, 301, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:301", "A:301"}));
    m_log.clear();
    m_registry.broadcast(-1, 302, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:302", "B:302", "A:302"}));
}

TEST_F(NotifyRegistryTest, AFreedNodeIsReusedWithItsIdAndPlace)
{
    add("A");
    Probe& b = add("B");
    add("C");
    const int oldId = b.id;
    m_registry.unsubscribe(oldId);
    m_registry.unsubscribe(9999);  // never given out: nothing changes
    Probe& d = add("D");
    EXPECT_EQ(d.id, oldId);
    m_registry.broadcast(-1, 310, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:310", "D:310", "A:310"}));
}

TEST_F(NotifyRegistryTest, ChangesDuringABroadcast)
{
    Probe& a = add("A");
    add("B");
    Probe& c = add("C");
    c.unsubscribeOnCall = a.id;  // A is not reached yet, so it is not called
    m_registry.broadcast(-1, 313, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:313", "B:313"}));

    m_log.clear();
    c.unsubscribeOnCall = 0;
    c.rebroadcastCode = 307;  // as the status bar answers 309 with 307
    m_registry.broadcast(-1, 309, nullptr);
    // The inner broadcast runs to its end (skipping C, its sender) before B hears the outer code.
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:309", "B:307", "B:309"}));
}

TEST_F(NotifyRegistryTest, SubscribingDuringABroadcast)
{
    // A new node goes in front of the head, so the running broadcast does not reach it ...
    add("X");
    Probe& y = add("Y");
    Probe& z = add("Z");
    z.subscribeOnCall = "New";
    m_registry.broadcast(-1, 305, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Z:305", "Y:305", "X:305"}));

    // ... but a free node further down is reused, and the running broadcast reaches it there.
    m_log.clear();
    z.subscribeOnCall.clear();
    m_registry.unsubscribe(y.id);
    z.subscribeOnCall = "S";  // takes Y's free node, below Z
    m_registry.broadcast(-1, 305, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"New:305", "Z:305", "S:305", "X:305"}));
}

TEST_F(NotifyRegistryTest, OneCallbackSubscribedTwiceRunsTwice)
{
    Probe& a = add("A");
    m_registry.subscribe(record, &a);
    m_registry.broadcast(-1, 322, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"A:322", "A:322"}));
}

TEST(NotifyRegistry, IdsAreSharedAcrossRegistriesAndBroadcastsFromWorkersAreSafe)
{
    auto noop = [](int, unsigned, void*, void*) { return 0; };
    int app = getAppNotifyRegistry().subscribe(noop, nullptr);
    int tool = getToolNotifyRegistry().subscribe(noop, nullptr);
    EXPECT_NE(app, tool);

    // A device watcher broadcasts 308 while the GUI thread subscribes and leaves.
    hxlNotifyRegistry_C registry;
    std::atomic<int> calls{0};
    auto count = [](int, unsigned, void*, void* user) {
        ++*static_cast<std::atomic<int>*>(user);
        return 0;
    };
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            registry.broadcast(-1, 308, nullptr);
    });
    for (int i = 0; i < 2000; ++i)
        registry.unsubscribe(registry.subscribe(count, &calls));
    worker.join();
    int live = registry.subscribe(count, &calls);
    const int before = calls.load();
    registry.broadcast(-1, 308, nullptr);
    EXPECT_EQ(calls.load(), before + 1);
    registry.unsubscribe(live);
    getAppNotifyRegistry().unsubscribe(app);
    getToolNotifyRegistry().unsubscribe(tool);
}

TEST_F(NotifyRegistryTest, ACallbackThatLeavesDuringItsOwnCallKeepsItsNodeUntilItReturns)
{
    add("A");
    Probe& b = add("B");
    Probe& c = add("C");
    // C leaves and a newcomer joins while C's own call runs: no wait on this thread, and the
    // newcomer gets a fresh node instead of C's, which is still in use.
    c.unsubscribeOnCall = c.id;
    c.subscribeOnCall = "N";
    b.unsubscribeOnCall = b.id; // B leaves too, after C's call has ended
    m_registry.broadcast(-1, 317, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"C:317", "B:317", "A:317"}));
    const Probe& n = *m_probes.back();
    EXPECT_GT(n.id, c.id);

    // Both free nodes are idle now: the next subscriber takes C's, the one nearest the head.
    m_log.clear();
    Probe& d = add("D");
    EXPECT_EQ(d.id, c.id);
    m_registry.broadcast(-1, 317, nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"N:317", "D:317", "A:317"}));
}

namespace
{
// A callback that spends a while in the middle of its call, so that an unsubscribe on another
// thread lands inside it.
struct SlowCall
{
    std::atomic<bool> entered{false};
    std::atomic<bool> unsubscribing{false};
    bool finished = false; // plain on purpose: read after unsubscribe returns
};

int slowCallback(int, unsigned, void*, void* user)
{
    auto* s = static_cast<SlowCall*>(user);
    s->entered = true;
    while (!s->unsubscribing)
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield();
    s->finished = true;
    return 0;
}
}

TEST(NotifyRegistry, UnsubscribeWaitsOutACallRunningOnAnotherThread)
{
    hxlNotifyRegistry_C registry;
    SlowCall slow;
    const int id = registry.subscribe(slowCallback, &slow);
    std::thread watcher([&] { registry.broadcast(-1, NOTIFY_DEVICE_STATE, nullptr); });
    while (!slow.entered)
        std::this_thread::yield();
    slow.unsubscribing = true;
    registry.unsubscribe(id);
    EXPECT_TRUE(slow.finished);
    watcher.join();
}

namespace
{
// Two subscribers, each called on its own thread, that unsubscribe each other from inside
// their calls: one of the two must not wait for the other.
struct Crossing
{
    hxlNotifyRegistry_C* registry = nullptr;
    std::latch* bothInside = nullptr;
    int other = 0;
};

int leaveTheOther(int, unsigned, void*, void* user)
{
    auto* c = static_cast<Crossing*>(user);
    c->bothInside->arrive_and_wait();
    c->registry->unsubscribe(c->other);
    return 0;
}
}

TEST(NotifyRegistry, TwoCallbacksOnTwoThreadsUnsubscribingEachOtherDoNotDeadlock)
{
    hxlNotifyRegistry_C registry;
    std::latch bothInside(2);
    Crossing x{&registry, &bothInside}, y{&registry, &bothInside};
    const int xId = registry.subscribe(leaveTheOther, &x);
    const int yId = registry.subscribe(leaveTheOther, &y);
    x.other = yId;
    y.other = xId;
    // Each broadcast names the other subscriber as its sender, so it calls only one of them.
    std::thread worker([&] { registry.broadcast(yId, NOTIFY_DEVICE_DATA_CHANGED, nullptr); });
    registry.broadcast(xId, NOTIFY_SESSION_SELECTED, nullptr);
    worker.join();

    int calls = 0;
    auto count = [](int, unsigned, void*, void* user) { return ++*static_cast<int*>(user); };
    registry.subscribe(count, &calls);
    registry.broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
    EXPECT_EQ(calls, 1); // both have left
}

namespace
{
// A subscriber's record: every callback checks that it got its own record and that the record's
// owner has not unsubscribed yet (the owner frees it right after unsubscribe returns).
struct Tagged
{
    int tag = 0;
    std::atomic<bool> live{true};
    std::atomic<int>* faults = nullptr;
};

template <int Tag> int checkTag(int, unsigned, void*, void* user)
{
    auto* t = static_cast<Tagged*>(user);
    if (t->tag != Tag || !t->live)
        ++*t->faults;
    std::this_thread::yield(); // widens the window for an unsubscribe on another thread
    if (!t->live)
        ++*t->faults;
    return 0;
}

// Called by the worker's broadcasts: drops the subscriber it added last time and adds another.
struct Changer
{
    hxlNotifyRegistry_C* registry = nullptr;
    std::vector<std::unique_ptr<Tagged>> pool;
    size_t next = 0;
    int current = 0;
};

int changeSubscribers(int, unsigned, void*, void* user)
{
    auto* c = static_cast<Changer*>(user);
    if (c->current)
        c->registry->unsubscribe(c->current);
    c->current = c->registry->subscribe(checkTag<3>, c->pool[c->next++ % c->pool.size()].get());
    return 0;
}
}

// Built into a ThreadSanitizer program too: a callback running after its unsubscribe returned
// or with another subscriber's user data touches freed memory there.
TEST(NotifyRegistry, SubscribersComeAndGoWhileAWorkerBroadcasts)
{
    hxlNotifyRegistry_C registry;
    std::atomic<int> faults{0};
    Changer changer;
    changer.registry = &registry;
    for (int i = 0; i < 4; ++i)
    {
        changer.pool.push_back(std::make_unique<Tagged>());
        changer.pool.back()->tag = 3;
        changer.pool.back()->faults = &faults;
    }
    const int changerId = registry.subscribe(changeSubscribers, &changer);

    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done)
            registry.broadcast(-1, NOTIFY_DEVICE_STATE, nullptr);
    });
    for (int i = 0; i < kRounds; ++i)
    {
        auto a = std::make_unique<Tagged>();
        a->tag = 1;
        a->faults = &faults;
        auto b = std::make_unique<Tagged>();
        b->tag = 2;
        b->faults = &faults;
        const int aId = registry.subscribe(checkTag<1>, a.get());
        const int bId = registry.subscribe(checkTag<2>, b.get());
        if (i % 8 == 0) // the GUI thread broadcasts too; the changer runs on the worker only
            registry.broadcast(changerId, NOTIFY_SESSION_SELECTED, nullptr);
        registry.unsubscribe(i % 2 ? aId : bId);
        (i % 2 ? a : b)->live = false;
        registry.unsubscribe(i % 2 ? bId : aId);
        a->live = false;
        b->live = false;
    }
    done = true;
    worker.join();
    EXPECT_EQ(faults.load(), 0);
}
