#include "NoticeSubscription.h"

#include "GuiServices.h"
#include "hxlNotifyRegistry.h"

#include <wx/app.h>
#include <wx/thread.h>

void CNoticeSubscription::subscribe(Handler_F handler)
{
    unsubscribe();
    m_pState = std::make_shared<State_S>();
    m_pState->handler = std::move(handler);
    m_nId = getAppNotifyRegistry().subscribe(&CNoticeSubscription::onNotify, m_pState.get());
}

void CNoticeSubscription::unsubscribe()
{
    if (!m_pState)
        return;
    // The registry waits for a worker's call in flight, so no worker reads the state below.
    getAppNotifyRegistry().unsubscribe(m_nId);
    m_nId = 0;
    // The notices still queued hold it weakly: they find it gone.
    m_pState.reset();
}

int CNoticeSubscription::onNotify(int senderId, unsigned code, void* data, void* user)
{
    auto* state = static_cast<State_S*>(user);
    CNotice notice = CNotice::decode(senderId, code, data);
    if (wxIsMainThread())
    {
        // The handler may end the subscription (its window closes); the state stays until it
        // returns.
        const std::shared_ptr<State_S> keep = state->shared_from_this();
        keep->handler(notice);
        return 0;
    }
    if (!wxTheApp)
        return 0;
    std::weak_ptr<State_S> alive = state->weak_from_this();
    guiServices().callOnGui([alive, notice = std::move(notice)] {
        if (const std::shared_ptr<State_S> s = alive.lock())
            s->handler(notice);
    });
    return 0;
}
