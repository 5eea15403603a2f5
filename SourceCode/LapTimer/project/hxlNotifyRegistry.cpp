#include "hxlNotifyRegistry.h"

namespace
{
// One id counter for every registry of the program.
std::atomic<int> g_nextSubscriberId{0};
}

int hxlNotifyRegistry_C::subscribe(NotifyCallback callback, void* userData)
{
    std::lock_guard lock(m_subscribeMutex);
    Node_S* node = m_pHead.load();
    while (node && node->callback.load() != nullptr)
        node = node->next;
    if (!node)
    {
        node = new Node_S;
        node->id = ++g_nextSubscriberId;
        node->next = m_pHead.load();
        m_pHead.store(node);
    }
    node->userData.store(userData);
    node->callback.store(callback);
    return node->id;
}

void hxlNotifyRegistry_C::unsubscribe(int id)
{
    std::lock_guard lock(m_subscribeMutex);
    for (Node_S* node = m_pHead.load(); node; node = node->next)
    {
        if (node->id == id)
            node->callback.store(nullptr);
    }
}

void hxlNotifyRegistry_C::broadcast(int senderId, unsigned code, void* data)
{
    for (Node_S* node = m_pHead.load(); node; node = node->next)
    {
        if (node->id == senderId)
            continue;
        if (NotifyCallback cb = node->callback.load())
            cb(senderId, code, data, node->userData.load());
    }
}

hxlNotifyRegistry_C& getAppNotifyRegistry()
{
    static hxlNotifyRegistry_C registry;
    return registry;
}

hxlNotifyRegistry_C& getToolNotifyRegistry()
{
    static hxlNotifyRegistry_C registry;
    return registry;
}
