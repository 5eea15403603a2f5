/*
 * Subscribes to the application's notify registry on construction and unsubscribes on destruction.
 * In between, the callback turns each broadcast into an entry and appends it under a lock, while
 * tests read copies filtered by code. Entries keep their order of arrival.
 */
#pragma once
// Keeps every application notification broadcast while it lives, with the fields of the records
// the session browser sends copied out.

#include "NotifyData.h"
#include "SessList.h"
#include "hxlNotifyRegistry.h"

#include <mutex>
#include <vector>

namespace sessionstest
{
class NotifyRecorder
{
public:
    // The -1 defaults tell "no data came" apart from real values such as session id 0.
    struct Entry_S
    {
        int sender = 0;
        unsigned code = 0;
        bool hasData = false;
        TreeSelection_S tree;     // 305
        int sessionId = -1;       // 301: the session's id, 0 for none
        TrackRotation_S rotation; // 319
        int page = -1;            // 307 and 309
    };

    // The registry gets this object's address, which is why copying is forbidden: a copy would
    // unsubscribe the same id again.
    NotifyRecorder() { m_nId = getAppNotifyRegistry().subscribe(&NotifyRecorder::onNotify, this); }
    ~NotifyRecorder() { getAppNotifyRegistry().unsubscribe(m_nId); }
    NotifyRecorder(const NotifyRecorder&) = delete;
    NotifyRecorder& operator=(const NotifyRecorder&) = delete;

    std::vector<Entry_S> of(unsigned code) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Entry_S> out;
        for (const Entry_S& e : m_entries)
        {
            if (e.code == code)
                out.push_back(e);
        }
        return out;
    }
    size_t count(unsigned code) const { return of(code).size(); }
    void clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_entries.clear();
    }

private:
    static int onNotify(int sender, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<NotifyRecorder*>(user);
        // The entry is filled before the lock is taken, so only the append is guarded.
        Entry_S e;
        e.sender = sender;
        e.code = code;
        e.hasData = data != nullptr;
        if (data)
        {
            // The code alone decides what data is cast to, so a new case must name the type its
            // sender passes.
            switch (code)
            {
            case NOTIFY_TREE_NODE_SELECTED:
                e.tree = *static_cast<TreeSelection_S*>(data);
                break;
            case NOTIFY_SESSION_SELECTED: {
                const SessList_S* s = static_cast<SessionSelection_S*>(data)->session;
                // Keeps the id instead of the pointer, so the entry does not depend on the session
                // living on.
                e.sessionId = s ? s->id : 0;
                break;
            }
            case NOTIFY_TRACK_ROTATION_CHANGED:
                e.rotation = *static_cast<TrackRotation_S*>(data);
                break;
            case NOTIFY_SHOW_PAGE:
                e.page = static_cast<PageChoice_S*>(data)->page;
                break;
            case NOTIFY_SESSION_PAGE_TOGGLE:
                e.page = *static_cast<int*>(data);
                break;
            default:
                break;
            }
        }
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_entries.push_back(e);
        return 0;
    }

    // Mutable so that the const of() can lock it.
    mutable std::mutex m_lock;
    std::vector<Entry_S> m_entries;
    int m_nId = 0;
};
} // namespace sessionstest
