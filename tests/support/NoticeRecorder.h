#pragma once
// The application notices a test watches for, each written as a text by the test's own
// describer, in the order they came; notices from worker threads are taken as well.

#include "hxlNotifyRegistry.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testenv
{
class NoticeRecorder
{
public:
    // The text of a notice, or nothing for a notice the test does not watch.
    using Describe_F = std::optional<std::string> (*)(unsigned code, void* data);

    explicit NoticeRecorder(Describe_F describe) : m_describe(describe)
    {
        m_nId = getAppNotifyRegistry().subscribe(&NoticeRecorder::onNotify, this);
    }
    ~NoticeRecorder() { getAppNotifyRegistry().unsubscribe(m_nId); }
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    std::vector<std::string> all() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }

private:
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<NoticeRecorder*>(user);
        std::optional<std::string> text = self->m_describe(code, data);
        if (!text)
            return 0;
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_seen.push_back(std::move(*text));
        return 0;
    }

    Describe_F m_describe;
    mutable std::mutex m_lock;
    std::vector<std::string> m_seen;
    int m_nId = 0;
};
} // namespace testenv
