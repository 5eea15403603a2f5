#pragma once
// Runs a dialog's web requests off the GUI thread. While one runs, the dialog shows the wait
// cursor and its buttons are disabled; the result comes back to the GUI thread through the GUI
// services (callOnGui) and is dropped when the task (a member of the dialog) has gone by then.
// One request at a time: a second start while one runs is refused.
//
// The task's end (the dialog's) stops the worker's transfers and joins it, so no thread outlives
// the dialog; the worker still uses only objects that outlive any dialog (the process's web
// client and user store) and the copies it was given.

#include "GuiServices.h"
#include "HttpMethod.h"

#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

class wxWindow;

class CWebTask
{
public:
    explicit CWebTask(wxWindow* owner) : m_owner(owner) {}
    ~CWebTask();
    CWebTask(const CWebTask&) = delete;
    CWebTask& operator=(const CWebTask&) = delete;

    bool busy() const { return m_bBusy; }

    template <class Result> bool start(std::function<Result()> work, std::function<void(const Result&)> done)
    {
        if (m_bBusy)
            return false;
        setBusy(true);
        // The last worker has handed its result back by now; it only has to end.
        if (m_thread.joinable())
            m_thread.join();
        m_thread = std::thread([post = m_alive.post(), work = std::move(work), done = std::move(done),
                                this]() mutable {
            // A work that threw has no result: the window is only free again.
            std::optional<Result> result;
            runGuarded("CWebTask", [&] {
                CHttpStopScope stopScope(&m_bStop);
                result.emplace(work());
            });
            post([done = std::move(done), result = std::move(result), this] {
                setBusy(false);
                if (result)
                    done(*result);
            });
        });
        return true;
    }

private:
    void setBusy(bool busy);

    wxWindow* m_owner;
    CGuiAlive m_alive;
    bool m_bBusy = false;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
