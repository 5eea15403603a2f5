#pragma once
// The process's own memory figures and a stopwatch, for the benchmarks that report peak memory
// growth next to their time.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

// A "<key>: <n> kB" line of /proc/self/status; -1 when missing.
inline long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size() + 1);
    }
    return -1;
}

// Restarts the peak resident size (VmHWM) from the current one.
inline void resetPeakMemory()
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
}

inline double secondsSince(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
