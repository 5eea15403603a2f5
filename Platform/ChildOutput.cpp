/*
 * Collects a child's output from a pipe by waiting in poll no longer than the deadline allows,
 * then reading what is there.
 */
#include "Platform/ChildOutput.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace plat
{
bool readChildOutput(int fd, std::chrono::steady_clock::time_point deadline, std::string& text)
{
    for (;;)
    {
        // Taken anew on each pass, so neither steady output nor interrupting signals extend the
        // wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return false;
        if (r < 0)
            return true;
        char buffer[4096];
        // A hang-up also wakes poll; the reads then drain what is left and finally return 0.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}
} // namespace plat
