#pragma once
// Waiting for something another process or thread brings about: the condition is checked
// again every few milliseconds until it holds or the bound passes, so a slow machine only
// takes longer and a fast one does not wait for a fixed time.

#include <chrono>
#include <thread>

namespace testenv
{
// True as soon as `done()` holds; false when it still does not after `limit`.
template <class Done> bool pollUntil(Done done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
} // namespace testenv
