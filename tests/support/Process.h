#pragma once
// Starting helper programs from tests: an argument vector, never a shell.

#include <chrono>
#include <string>
#include <vector>

namespace testenv
{
struct ProcessResult
{
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // standard output and error together
};

// Runs the program to its end and collects what it printed. With a `limit`, a program still
// running after it is killed (exit code -1): a helper that hangs cannot hold up a test.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& unsetVars = {},
                         std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

// Starts the program in the background; returns its pid (or -1).
int startProcess(const std::vector<std::string>& argv);
// The same with its standard output and error written to `outputFile` (made anew).
int startProcess(const std::vector<std::string>& argv, const std::string& outputFile);
// Waits for a started program; its exit code, or -1 when it was killed or timed out.
int waitProcess(int pid, int timeoutMs);
}
