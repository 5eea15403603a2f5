#pragma once
// The GUI services of the tests: message boxes and questions are recorded (questions answered
// from a script, "no" when it has run out), files and addresses are recorded instead of opened,
// progress and quits are counted. Posted work runs at once on the calling thread as in a
// program without a GUI, or, after holdPosts(true), work posted from another thread than the
// one that installed the fake waits in order for runPosted(). Not held, work posted from another
// thread goes to the services that were installed when the fake was made: in a GUI test program
// the real ones, so a worker's result still reaches the GUI thread and never a window off it. Debug-log texts go to the real
// debug log, so tests read them there. test_core installs one for the whole run
// (testGuiServices()); a test that needs its own installs a CScopedGuiServices.

#include "DebugLog.h"
#include "GuiServices.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testenv
{
class FakeGuiServices : public guiServices_V
{
public:
    struct Progress_S
    {
        CString caption;
        int position;
    };

    FakeGuiServices() : m_guiThread(std::this_thread::get_id()), m_pOuter(&guiServices()) {}

    // Forgets everything recorded and scripted; posting runs at once again.
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_guiThread = std::this_thread::get_id();
        m_hold = false;
        m_posted.clear();
        m_messages.clear();
        m_questions.clear();
        m_answers.clear();
        m_progress.clear();
        m_opened.clear();
        m_quits = 0;
        m_openResult = true;
    }

    void holdPosts(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
    }
    // Runs the held work in the order it was posted; returns how many ran.
    size_t runPosted()
    {
        size_t ran = 0;
        for (;;)
        {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_posted.empty())
                    return ran;
                task = std::move(m_posted.front());
                m_posted.pop_front();
            }
            task();
            ++ran;
        }
    }
    size_t postedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted.size();
    }

    void answerNext(bool yes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(yes);
    }
    // What openFile and openWebAddress return from now on.
    void setOpenResult(bool started)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openResult = started;
    }

    std::vector<CString> messages() const { return copy(m_messages); }
    std::vector<CString> questions() const { return copy(m_questions); }
    std::vector<Progress_S> progressCalls() const { return copy(m_progress); }
    std::vector<CString> opened() const { return copy(m_opened); }
    int quits() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_quits;
    }

    void callOnGui(std::function<void()> task) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_hold && std::this_thread::get_id() != m_guiThread)
            {
                m_posted.push_back(std::move(task));
                return;
            }
        }
        if (std::this_thread::get_id() != m_guiThread && m_pOuter != this)
        {
            m_pOuter->callOnGui(std::move(task));
            return;
        }
        task();
    }
    void messageBox(const CString& text, GuiMessageKind_E) override { add(m_messages, text); }
    bool askYesNo(const CString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_questions.push_back(text);
        if (m_answers.empty())
            return false;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    }
    void progress(const CString& caption, int position) override { add(m_progress, {caption, position}); }
    bool openFile(const CString& path) override { return open(path); }
    bool openWebAddress(const CString& address) override { return isWebAddress(address) && open(address); }
    void postQuit() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_quits;
    }
    void debugLog(const CString& text) override { writeDebugLog(text); }

private:
    template <class T> void add(std::vector<T>& list, T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list.push_back(std::move(value));
    }
    template <class T> std::vector<T> copy(const std::vector<T>& list) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return list;
    }
    bool open(const CString& target)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened.push_back(target);
        return m_openResult;
    }

    mutable std::mutex m_mutex;
    std::thread::id m_guiThread;
    guiServices_V* m_pOuter;
    bool m_hold = false;
    std::deque<std::function<void()>> m_posted;
    std::vector<CString> m_messages;
    std::vector<CString> m_questions;
    std::deque<bool> m_answers;
    std::vector<Progress_S> m_progress;
    std::vector<CString> m_opened;
    int m_quits = 0;
    bool m_openResult = true;
};

// The fake test_core installs for its whole run.
inline FakeGuiServices& testGuiServices()
{
    static FakeGuiServices fake;
    return fake;
}

// Installs services for one scope and puts the ones before back.
class CScopedGuiServices
{
public:
    explicit CScopedGuiServices(guiServices_V& services) : m_previous(&guiServices())
    {
        setGuiServices(&services);
    }
    ~CScopedGuiServices() { setGuiServices(m_previous); }
    CScopedGuiServices(const CScopedGuiServices&) = delete;
    CScopedGuiServices& operator=(const CScopedGuiServices&) = delete;

private:
    guiServices_V* m_previous;
};
} // namespace testenv
