#pragma once
// A test that cannot run where it is run (a tool or a right the machine does not give) is
// skipped with the reason, except where CI is set in the environment (.ci/run exports it itself,
// whatever the runner sets): there the skip fails the test, since a run that leaves out what it
// cannot do would pass without it.
// The keyring's ctest entry fails on a skip for the same reason (TokenKeyring.SecretService in
// tests/CMakeLists.txt); this does it inside the test, so the test program run by itself under
// CI fails as well.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testenv
{
inline bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci;
}
} // namespace testenv

#define LAPMIRA_CANNOT_RUN(why)                                                                      \
    do                                                                                               \
    {                                                                                                \
        const std::string lapmiraWhy_ = (why);                                                       \
        if (testenv::underCi())                                                                      \
            FAIL() << "cannot run, and CI is set, so this is not skipped: " << lapmiraWhy_;          \
        GTEST_SKIP() << lapmiraWhy_;                                                                 \
    } while (false)
