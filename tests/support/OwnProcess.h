#pragma once
// Runs a test body in a process of its own, started afresh for this test alone (so nothing
// that earlier tests left in the process counts), for code that may happen only once in a
// program. The body's failures fail the test through the exit code and are shown as the
// child's message.

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testenv
{
// Writes the current test's failures to standard error, which the parent shows.
inline void reportFailuresToStderr()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
    {
        const testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
}

template <class Body> void inOwnProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            reportFailuresToStderr();
            std::fflush(stdout);
            std::fflush(stderr);
            tearDownTempHome(); // _Exit skips the exit handler that removes it
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace testenv
