#include "DevClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class CSystemDevClock : public devClock_V
{
public:
    int64_t nowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

CSystemDevClock g_systemClock;
std::atomic<devClock_V*> g_clock{&g_systemClock};
} // namespace

devClock_V& getDevClock()
{
    return *g_clock.load(std::memory_order_acquire);
}

void setDevClock(devClock_V* clock)
{
    g_clock.store(clock ? clock : &g_systemClock, std::memory_order_release);
}
