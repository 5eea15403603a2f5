#pragma once
// Reading what a child process writes to a pipe, with a deadline, for the programs we start
// with an argument vector.

#include <chrono>
#include <string>

namespace plat
{
// Appends everything read from `fd` until end of file. False when the deadline came first (the
// caller then kills the child); a read error ends the reading like end of file.
bool readChildOutput(int fd, std::chrono::steady_clock::time_point deadline, std::string& text);
} // namespace plat
