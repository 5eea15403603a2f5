#pragma once
// A window's subscription to the application notifications: the one way windows subscribe.
// The handler always runs on the GUI thread. A broadcast made on the GUI thread reaches it at
// once, inside the broadcast, as the registry calls any subscriber. A broadcast from another
// thread is copied into a CNotice there (the broadcaster's record may be gone afterwards) and
// handed to the GUI thread (guiServices().callOnGui, in the order broadcast); it is dropped if the
// subscription has gone by the time it runs.
// Broadcasts that the subscriber sends with id() as sender do not come back to it.

#include "Notice.h"

#include <functional>
#include <memory>

class CNoticeSubscription
{
public:
    using Handler_F = std::function<void(const CNotice&)>;

    CNoticeSubscription() = default;
    explicit CNoticeSubscription(Handler_F handler) { subscribe(std::move(handler)); }
    ~CNoticeSubscription() { unsubscribe(); }
    CNoticeSubscription(const CNoticeSubscription&) = delete;
    CNoticeSubscription& operator=(const CNoticeSubscription&) = delete;

    // Replaces an earlier subscription of this object. On the GUI thread only, like
    // unsubscribe and the destructor.
    void subscribe(Handler_F handler);
    // Once this returns the handler is not called again, not even for a notice already on its
    // way to the GUI thread.
    void unsubscribe();
    // The sender id of the subscriber's own broadcasts (0 while not subscribed).
    int id() const { return m_nId; }

private:
    struct State_S : std::enable_shared_from_this<State_S>
    {
        Handler_F handler;
    };
    static int onNotify(int senderId, unsigned code, void* data, void* user);

    std::shared_ptr<State_S> m_pState;
    int m_nId = 0;
};
