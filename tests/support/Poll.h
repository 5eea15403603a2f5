#pragma once
// Waiting for something another process or thread brings about: the condition is checked
// again every few milliseconds until it holds or the bound passes, so a slow machine only
// takes longer and a fast one does not wait for a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace testenv
{
// What the waiting thread does between two checks. A test program whose GUI thread drains a
// queue of posted work (QueuedGuiServices.h) sets it once at start, so a test waiting there for a
// worker's result lets that result reach the GUI thread, as the event loop would.
inline std::function<void()>& betweenChecks()
{
    static std::function<void()> pump;
    return pump;
}

// Lets the work that other threads posted for the GUI thread run now, where the test program
// queues it; nothing to do where posted work runs at once. For a test that reads on the GUI
// thread what a worker it has joined handed there.
inline void letPostedGuiWorkRun()
{
    if (betweenChecks())
        betweenChecks()();
}

// True as soon as `done()` holds; false when it still does not after `limit`.
template <class Done> bool pollUntil(Done done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (betweenChecks())
            betweenChecks()();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
} // namespace testenv
