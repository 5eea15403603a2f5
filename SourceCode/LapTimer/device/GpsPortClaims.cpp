/*
 * Keeps one process-wide set of claimed port numbers under a mutex; a release wakes the waiting
 * claimers, which then check the set again.
 */
#include "GpsPortClaims.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
std::mutex g_mutex;
std::condition_variable g_released;
std::set<int> g_claimed;
} // namespace

bool claimGpsPort(int port, int waitMs)
{
    std::unique_lock lock(g_mutex);
    if (!g_released.wait_for(lock, std::chrono::milliseconds(waitMs), [port] { return !g_claimed.count(port); }))
        return false;
    g_claimed.insert(port);
    return true;
}

void releaseGpsPort(int port)
{
    {
        std::lock_guard lock(g_mutex);
        g_claimed.erase(port);
    }
    // Waiters may want different ports, so waking only one could pick a thread whose port is still
    // taken.
    g_released.notify_all();
}

bool gpsPortClaimed(int port)
{
    std::lock_guard lock(g_mutex);
    return g_claimed.count(port) != 0;
}
