#pragma once
// A scripted stand-in for the main window, for core tests: it records what the core asked of
// it and answers message boxes from a queue (Cancel when the queue is empty).

#include "FrameUi.h"
#include "ScreenCaptureFile.h"

#include "support/FakeGuiServices.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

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

    void closeFrame() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nCloses;
    }
    void reloadRecordList() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nRecordListReloads;
    }
    void reloadAllPages() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nPageReloads;
    }
    void stopChartReplay() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nChartReplayStops;
    }
    void showNewsIcon() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nNewsIcons;
    }
    void updateUserLabel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nUserLabels;
    }
    void runExportWizard(const std::vector<CString>& sessionIds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wizardRuns.push_back(sessionIds);
    }
    void runDbConvertRestartDialog() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nRestartDialogs;
    }
    bool capturePage(CapturedImage_S& out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_capture.width <= 0)
            return false;
        out = m_capture;
        return true;
    }

    // Thread-safe snapshots for tests polling a worker.
    size_t boxCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes.size();
    }
    void setBusy(bool busy) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nBusyJobs += busy ? 1 : -1;
    }
    int busyJobs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nBusyJobs;
    }
    int newsIcons()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nNewsIcons;
    }
    int userLabels()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nUserLabels;
    }

    std::mutex m_mutex;
    int m_nBusyJobs = 0;
    int m_nCloses = 0;
    int m_nRecordListReloads = 0;
    int m_nPageReloads = 0;
    int m_nNewsIcons = 0;
    int m_nUserLabels = 0;
    int m_nRestartDialogs = 0;
    std::vector<std::vector<CString>> m_wizardRuns;
    CapturedImage_S m_capture; // width 0: capturing fails
    std::vector<bool> m_enableCalls;
    int m_nChartReplayStops = 0;
    std::deque<int> m_answers;
    std::vector<Box_S> m_boxes;
    std::vector<Message_S> m_messages;
    int m_nRefreshes = 0;
    std::vector<CString> m_opened;
    std::map<int, int> m_timers;         // running timer id -> period
    std::map<int, bool> m_failingTimers; // ids whose start fails
};

// Runs a command whose requests go to a worker, then the GUI half the worker hands back, on the
// test's thread as the program runs it on the GUI thread: `gui` holds what workers post
// meanwhile and it runs here. Fails the test when a job does not end within the bound.
template <class Command> void runWebCommand(FakeFrameUi& ui, FakeGuiServices& gui, Command command)
{
    gui.holdPosts(true);
    command();
    EXPECT_TRUE(pollUntil(
        [&] {
            gui.runPosted();
            return ui.busyJobs() == 0;
        },
        std::chrono::seconds(20)))
        << "a web job did not end";
    gui.holdPosts(false);
    gui.runPosted();
}
} // namespace testenv
