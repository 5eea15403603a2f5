#include "support/crash/CutRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/Files.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace
{
constexpr int kOperationFailed = 87;
// Far above any operation of the fixtures: a loop that never ends is a failure of its own.
constexpr int64_t kMostWrites = 20000;

// The child's end: the exit status, or -1 with the signal that ended it in *signal.
int runChild(crashtest::CutMode_E mode, int64_t n, const crashtest::CutTrial_S& trial, int* signal)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0)
    {
        if (n > 0)
            crashtest::armWriteCut(mode, n);
        const bool ok = trial.operation();
        // The exit handlers belong to the test program (its temporary home): left out.
        if (n > 0 && crashtest::writeCutReached())
            ::_exit(crashtest::kCutExitStatus);
        if (n > 0 && mode == crashtest::CutMode_E::PowerCut && ok)
        {
            // What the operation left unsynced when it said it was done is lost too.
            crashtest::cutPowerNow();
            ::_exit(crashtest::kPowerCutAfterEndStatus);
        }
        ::_exit(ok ? 0 : kOperationFailed);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
    }
    if (WIFSIGNALED(status))
    {
        *signal = WTERMSIG(status);
        return -1;
    }
    return WEXITSTATUS(status);
}
} // namespace

testing::AssertionResult crashtest::runCutAt(CutMode_E mode, int64_t n, const CutTrial_S& trial, bool* reached)
{
    installWriteCounting();
    int signal = 0;
    const int status = runChild(mode, n, trial, &signal);
    *reached = status == kCutExitStatus;
    if (status == 0 || status == kCutExitStatus)
        return testing::AssertionSuccess();
    if (status == -1)
        return testing::AssertionFailure() << "the operation ended by signal " << signal;
    return testing::AssertionFailure() << "the operation failed (exit status " << status << ")";
}

testing::AssertionResult crashtest::runUncut(const CutTrial_S& trial)
{
    installWriteCounting();
    trial.reset();
    int signal = 0;
    const int status = runChild(CutMode_E::Kill, 0, trial, &signal);
    if (status == 0)
        return testing::AssertionSuccess();
    if (status == -1)
        return testing::AssertionFailure() << "the operation ended by signal " << signal;
    return testing::AssertionFailure() << "the operation failed uncut (exit status " << status << ")";
}

namespace
{
// The kills of `cutAtEveryWrite` from one run of the operation: a copy of the files before each
// write this share cuts, then each copy put back and checked in turn.
testing::AssertionResult killsFromOneRun(const crashtest::CutTrial_S& trial, int64_t* writes,
                                         const std::function<void(int64_t, const std::string&)>& check)
{
    const std::string root = testenv::makeTempDir("kills");
    const auto copyAt = [&root](int64_t n) { return root + "/" + std::to_string(n); };
    crashtest::CutTrial_S run = trial;
    run.operation = [&] {
        std::string previous;
        crashtest::armWriteSnapshots(1 + trial.share, std::max(1, trial.shares), [&](int64_t n) {
            trial.keepAt(copyAt(n), previous);
            previous = copyAt(n);
        });
        const bool ok = trial.operation();
        const int64_t counted = crashtest::writesCounted();
        std::FILE* out = std::fopen((root + "/writes").c_str(), "w");
        const bool noted = out && std::fprintf(out, "%lld", static_cast<long long>(counted)) > 0;
        return (out ? std::fclose(out) == 0 : false) && noted && ok;
    };
    const testing::AssertionResult ran = crashtest::runUncut(run);
    if (!ran)
        return ran;
    const int64_t total = std::stoll(testenv::readAll(root + "/writes"));
    for (int64_t n = 1 + trial.share; n <= total; n += std::max(1, trial.shares))
    {
        if (!std::filesystem::is_directory(copyAt(n)))
            return testing::AssertionFailure() << "no copy of the files before write " << n;
        trial.putBack(copyAt(n));
        check(n, "write " + std::to_string(n));
        std::filesystem::remove_all(copyAt(n));
    }
    std::filesystem::remove_all(root);
    if (writes)
        *writes = total;
    return testing::AssertionSuccess();
}
} // namespace

testing::AssertionResult crashtest::cutAtEveryWrite(CutMode_E mode, const CutTrial_S& trial, int64_t* writes)
{
    installWriteCounting();
    std::ostringstream failures;
    int64_t firstFailure = 0;
    int failed = 0;
    int tried = 0;
    // The next start after the cut, checked; the first few failures kept to be said.
    auto check = [&](int64_t n, const std::string& where) {
        ++tried;
        const testing::AssertionResult checked = trial.check(n);
        if (checked)
            return;
        if (failed++ == 0)
            firstFailure = n;
        if (failed <= 3)
            failures << "  " << where << ": " << checked.message() << "\n";
    };
    // Every write tried: what the checks found.
    auto verdict = [&]() -> testing::AssertionResult {
        if (failed == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << failed << " of " << tried << " cuts left a broken workspace; "
                                           << "first at write " << firstFailure << ":\n"
                                           << failures.str();
    };
    if (mode == CutMode_E::Kill && trial.keepAt && trial.putBack)
    {
        const testing::AssertionResult ran = killsFromOneRun(trial, writes, check);
        return ran ? verdict() : ran;
    }
    for (int64_t n = 1 + trial.share; n <= kMostWrites; n += std::max(1, trial.shares))
    {
        trial.reset();
        int signal = 0;
        const int status = runChild(mode, n, trial, &signal);
        if (status == -1)
            return testing::AssertionFailure() << "cut at write " << n << ": the child ended by signal " << signal;
        if (status == crashtest::kPowerCutAfterEndStatus)
            check(n, "power cut once done");
        if (status == 0 || status == crashtest::kPowerCutAfterEndStatus)
        {
            // Ran to its end before its n-th write: every write was tried.
            if (writes)
                *writes = n - 1;
            return verdict();
        }
        if (status == kOperationFailed)
            return testing::AssertionFailure() << "the operation failed with no write cut (cut armed at " << n << ")";
        if (status != kCutExitStatus)
            return testing::AssertionFailure() << "cut at write " << n << ": exit status " << status;
        check(n, "write " + std::to_string(n));
    }
    return testing::AssertionFailure() << "the operation made more than " << kMostWrites << " writes";
}
