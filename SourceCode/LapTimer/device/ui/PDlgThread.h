#pragma once
// The progress window for work that blocks its own thread. Every call is safe from any
// thread: it stores the value and hands the change to the GUI thread, where the window lives.
// The window appears 500 ms after show unless hide, endDialog or close came first, and stays
// about a second after close so the last texts can be read; both delays run on the clock it was
// made with (DevClock.h), so tests decide them on a clock of their own.
//
// Two ways to use it:
// - From a worker: show, then setText / setPos / isCancelled between steps, close at the end.
// - From the GUI thread: run(work) runs `work` on a worker while the GUI thread keeps serving
//   events with every other window disabled, and returns what `work` returned; close after.

#include "DevClock.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class CPDlgThread
{
public:
    // The clock must outlive the holder; a window that lingers after it runs on the system clock.
    explicit CPDlgThread(devClock_V& clock = systemDevClock());
    // Closes the window when the holder was not closed.
    ~CPDlgThread();
    CPDlgThread(const CPDlgThread&) = delete;
    CPDlgThread& operator=(const CPDlgThread&) = delete;

    void setCaption(const CString& text);
    // Shown when the window is made and after each Cancel click.
    void setButtonText(const CString& text);
    // Line 1 or 2; any other line changes nothing.
    void setText(int line, const CString& text);
    // The maximum is always kept; the position only once the window exists.
    void setPosMax(int pos, int maximum);
    void setPos(int pos);
    bool isCancelled() const;
    // The flag the Cancel button sets, for work that polls it (a transfer's stop flag); it
    // lives as long as this holder.
    const std::atomic<bool>* cancelFlag() const;
    // The Cancel button stays hidden from now on.
    void hideCancel();

    void show();
    // Takes the window off the screen; texts and positions keep reaching it.
    void hide();
    // Ends the window; a later show makes it again.
    void endDialog();
    // The window goes about a second later (at once when it never appeared); the holder is
    // not used after this.
    void close();

    // On the GUI thread only: shows the window, runs `work` on a worker while the GUI thread
    // keeps serving events (every other window disabled), and returns what `work` returned.
    // An exception that leaves `work` is thrown again here.
    template <class Work> auto run(Work&& work) -> decltype(work())
    {
        using Result = decltype(work());
        if constexpr (std::is_void_v<Result>)
            runOnWorker([&work] { work(); });
        else
        {
            std::optional<Result> result;
            runOnWorker([&work, &result] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    struct Shared;

private:
    void runOnWorker(const std::function<void()>& body);
    // Carries the stored state to the GUI thread.
    void post() const;

    std::shared_ptr<Shared> m_pShared;
};
