#pragma once
// A scripted stand-in for the main window, for core tests: it records what the core asked of
// it and answers message boxes from a queue (Cancel when the queue is empty).

#include "FrameUi.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace testenv
{
class FakeFrameUi : public frameUi_V
{
public:
    struct Message_S
    {
        unsigned message;
        intptr_t wParam;
        intptr_t lParam;
    };
    struct Box_S
    {
        CString text;
        CString caption;
        unsigned style;
    };

    void enableFrame(bool enable) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_enableCalls.push_back(enable);
    }
    int messageBox(const CString& text, const CString& caption, unsigned style) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(Box_S{text, caption, style});
        if (m_answers.empty())
            return kIdCancel;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    void postFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(Message_S{message, wParam, lParam});
    }
    void refreshViews() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nRefreshes;
    }
    bool openFileOrAddress(const CString& target) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened.push_back(target);
        return true;
    }
    bool setTimer(int id, int milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failingTimers.count(id))
            return false;
        m_timers[id] = milliseconds;
        return true;
    }
    void killTimer(int id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timers.erase(id);
    }

    std::mutex m_mutex;
    std::vector<bool> m_enableCalls;
    std::deque<int> m_answers;
    std::vector<Box_S> m_boxes;
    std::vector<Message_S> m_messages;
    int m_nRefreshes = 0;
    std::vector<CString> m_opened;
    std::map<int, int> m_timers;         // running timer id -> period
    std::map<int, bool> m_failingTimers; // ids whose start fails
};
} // namespace testenv
