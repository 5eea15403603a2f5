#pragma once
// Why each skipped case was skipped, for the run's output: ctest shows nothing of a skipped
// test's output, so the reason goes to the run's list of skips (a file per process in the folder
// that LAPMIRA_SKIP_REPORT names), which `make test` prints once ctest is done. A skip that gives
// no reason fails the case. (A case that failed and then skipped is a failure already: gtest
// reports it failed, and ctest with it.)

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testenv
{
class CSkipReport : public testing::EmptyTestEventListener
{
    // Called before the result printer's own OnTestEnd (gtest calls the ends in reverse order),
    // while the case is still the current one: a failure added here is the case's.
    void OnTestEnd(const testing::TestInfo& info) override
    {
        const testing::TestResult* result = info.result();
        if (!result || !result->Skipped())
            return;
        std::string why;
        for (int i = 0; i < result->total_part_count(); ++i)
        {
            const testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message() && *part.message())
                why += (why.empty() ? "" : "; ") + std::string(part.message());
        }
        if (why.empty())
        {
            ADD_FAILURE() << "skipped without saying why: a skip must give its reason";
            return;
        }
        const char* folder = std::getenv("LAPMIRA_SKIP_REPORT");
        if (!folder || !*folder)
            return;
        for (char& c : why)
            if (c == '\n')
                c = ' ';
        const std::string file = std::string(folder) + "/" + std::to_string(::getpid()) + ".txt";
        if (std::FILE* out = std::fopen(file.c_str(), "a"))
        {
            std::fprintf(out, "%s.%s: %s\n", info.test_suite_name(), info.name(), why.c_str());
            std::fclose(out);
        }
    }
};

// What a test program returns: a run that skipped a case and failed none ends with kSkipCode,
// which ctest is told to take for a skip (tests/cmake/GTestGroups.cmake); a failure stays one.
inline constexpr int kSkipCode = 77;

inline int runResult(int rc)
{
    if (rc == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkipCode;
    return rc;
}

// Appended to the program's listeners, which own it.
inline void installSkipReport()
{
    testing::UnitTest::GetInstance()->listeners().Append(new CSkipReport);
}
} // namespace testenv
