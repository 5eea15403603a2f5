/*
 * Supplies the process-wide default clock, built on first use; steady_clock keeps measured waits
 * unaffected when the system's wall time is changed.
 */
#include "DevClock.h"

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
} // namespace

devClock_V& systemDevClock()
{
    static CSystemDevClock clock;
    return clock;
}
