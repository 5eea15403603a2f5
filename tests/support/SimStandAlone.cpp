/*
 * Announces where a simulator serves, then blocks until a signal or the end of input. The signal
 * handler only sets a flag, which both waiting loops test.
 */
#include "support/SimStandAlone.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

namespace
{
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int testenv::serveUntilStopped(const std::string& where, const std::string& whereFile, bool untilEof)
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::cout << where << std::endl;
    if (!whereFile.empty())
    {
        // Written whole under another name first, so a reader never sees half of it.
        const std::string part = whereFile + ".part";
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the rename gives it its final name.
        std::ofstream(part) << where << "\n";
        std::rename(part.c_str(), whereFile.c_str());
    }
    if (untilEof)
    {
        std::string line;
        while (!g_stop && std::getline(std::cin, line))
        {
        }
        return 0;
    }
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
