#include "hxlNotifyRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <thread>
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
