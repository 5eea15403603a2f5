/*
 * Checks that failed assertions and fatal errors print their message and end the process with
 * SIGABRT, and that zqSysInfo_C describes the running program and refuses a second live instance.
 * Each fatal call runs in a child process, where the streams are swapped first because death tests
 * match standard error.
 */
#include "zqAssert.h"
#include "zqFileSys.h"
#include "zqSysInfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// Inside a death test: standard output goes where the test reads, standard error nowhere,
// so a match proves the message was written to standard output.
void onlyStdoutVisible()
{
    // The captured stream must be duplicated before descriptor 2 is redirected; in the other order
    // standard output would end up at /dev/null as well.
    const int captured = dup(2);
    dup2(captured, 1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
}
} // namespace

TEST(zqAssertDeathTest, WritesTheMessageToStandardOutputAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            onlyStdoutVisible();
            assertFailed("unit.cpp", 12);
        },
        testing::KilledBySignal(SIGABRT), "^Assertion failed in file unit\\.cpp, line 12\\.\n\n$");
    EXPECT_EXIT(
        {
            onlyStdoutVisible();
            assertFailed(nullptr, 12);
        },
        testing::KilledBySignal(SIGABRT), "^Assertion failed\\.\n\n$");
    EXPECT_EXIT(
        {
            onlyStdoutVisible();
            ZQ_ASSERT(1 + 1 == 3);
        },
        testing::KilledBySignal(SIGABRT), "zqAssert_test\\.cpp, line [0-9]+");
    // Of the 3000 characters only the first 1023 are printed, followed by a line feed.
    const std::string longText(3000, 'x');
    EXPECT_EXIT(
        {
            onlyStdoutVisible();
            fatalErrorA("%s", longText.c_str());
        },
        testing::KilledBySignal(SIGABRT), "^x{1023}\n$");
}

TEST(zqSysInfo, DescribesTheRunningProgram)
{
    const zqSysInfo_C info;
    EXPECT_STREQ(info.date(), L"2006/07/30");
    ASSERT_NE(info.noticeText(), nullptr);
    ASSERT_NE(info.programName(), nullptr);
    // This ties the test to its executable, which has to be called test_core.
    EXPECT_STREQ(info.programName(), L"test_core");
    EXPECT_STREQ(info.programFolder(), getModuleFolder());
}

TEST(zqSysInfoDeathTest, ASecondInstanceEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first object must still be alive when the second is built. The pattern also pins where
    // the assertion stands in zqSysInfo.cpp, so edits above it there change this expectation.
    EXPECT_EXIT(
        {
            onlyStdoutVisible();
            zqSysInfo_C first;
            zqSysInfo_C second;
        },
        testing::KilledBySignal(SIGABRT), "Assertion failed in file .*zqSysInfo\\.cpp, line 41\\.");
}
