#pragma once
// Serving GUI events in tests that wait for windows driven from other threads.

#include <wx/app.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace pdlgtest
{
// Serves events until `done` holds or `timeout` has passed; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        wxTheApp->Yield(true);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxMilliSleep(5);
    }
}

inline void pumpFor(std::chrono::milliseconds span)
{
    pumpUntil([] { return false; }, span);
}

// Runs `calls` on a thread of its own while the GUI thread keeps serving events.
inline void onWorker(const std::function<void()>& calls)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        calls();
        finished = true;
    });
    pumpUntil([&] { return finished.load(); }, std::chrono::seconds(30));
    worker.join();
}
} // namespace pdlgtest
