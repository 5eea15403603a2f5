#pragma once
// A clock that stands still until the test moves it (handed to the objects that wait): what
// falls inside a delay is then decided by the test, not by how
// busy the machine is. A sleep moves it on by the time slept.

#include "DevClock.h"

#include <atomic>
#include <cstdint>
#include <thread>

class CManualDevClock : public devClock_V
{
public:
    int64_t nowMs() override { return m_nNowMs.load(); }
    void sleepMs(int ms) override
    {
        advanceMs(ms);
        std::this_thread::yield();
    }
    void advanceMs(int64_t ms) { m_nNowMs += ms; }

private:
    std::atomic<int64_t> m_nNowMs{0};
};
