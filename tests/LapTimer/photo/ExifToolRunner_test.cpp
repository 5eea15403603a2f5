// The tag tool's runner against stub tools: what arrives as arguments, the exit status and the
// time limit.
#include "ExifToolRunner.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace
{
CString stubTool(const std::string& body)
{
    const std::string path = testenv::makeTempDir("tool") + "/stub tool";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0700);
    return CString(plat::utf8ToWide(path));
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}
} // namespace

TEST(ExifToolRunner, PassesEveryArgumentIntactWithoutAShell)
{
    const CExifToolRunner tool(stubTool("pwd\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"));
    const std::string folder = testenv::makeTempDir("wörk dir");
    std::string output;
    ASSERT_TRUE(tool.run({L"-n", L"-DateTimeOriginal=2023:07:14 09:30:12"},
                         {L"-a b.jpg", L"it's \"x\" $(touch y).jpg", L"Fötö 写真.jpg"},
                         CString(plat::utf8ToWide(folder)), &output));
    EXPECT_EQ(lines(output),
              (std::vector<std::string>{folder, "-n", "-DateTimeOriginal=2023:07:14 09:30:12", "--",
                                        "-a b.jpg", "it's \"x\" $(touch y).jpg", "Fötö 写真.jpg"}));
}

TEST(ExifToolRunner, FailsOnAnExitStatusOrAMissingTool)
{
    EXPECT_FALSE(CExifToolRunner(stubTool("exit 3\n")).run({}, {L"a.jpg"}, L""));
    EXPECT_TRUE(CExifToolRunner(stubTool("exit 0\n")).run({}, {L"a.jpg"}, L""));
    EXPECT_FALSE(CExifToolRunner(CString(plat::utf8ToWide(testenv::makeTempDir("none") + "/exiftool")))
                     .run({}, {L"a.jpg"}, L""));
}

TEST(ExifToolRunner, KillsAToolThatOutlivesTheLimit)
{
    // The stub's own child holds the output open too: the whole group must go.
    const CExifToolRunner hung(stubTool("sleep 60 &\nsleep 60\n"), std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(hung.run({}, {L"a.jpg"}, L""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // Output closed early, process still running: the limit still holds.
    const CExifToolRunner quiet(stubTool("exec >/dev/null\nsleep 60\n"), std::chrono::milliseconds(200));
    EXPECT_FALSE(quiet.run({}, {L"a.jpg"}, L""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(55));
}
