// The tag tool's runner against stub tools: what arrives as arguments, the exit status and the
// time limit.
#include "ExifToolRunner.h"

#include "Platform/Utf.h"
#include "support/Poll.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <signal.h>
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

// A process that exists and is not a zombie waiting for its parent.
bool runningProcess(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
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
    // The stub's own child holds the output open too: the whole group must go, that child with it.
    const CString hungTool = stubTool("sleep 60 &\necho $! > \"$0.child\"\nsleep 60\n");
    const CExifToolRunner hung(hungTool, std::chrono::milliseconds(200));
    EXPECT_FALSE(hung.run({}, {L"a.jpg"}, L""));
    std::ifstream childFile(plat::wideToUtf8(hungTool.str()) + ".child");
    pid_t child = 0;
    ASSERT_TRUE(childFile >> child);
    EXPECT_TRUE(testenv::pollUntil([child] { return !runningProcess(child); }, std::chrono::seconds(30)))
        << "the tool's child outlived the limit";

    // Output closed early, process still running: the limit still holds (a tool left to end by
    // itself would succeed).
    const CExifToolRunner quiet(stubTool("exec >/dev/null\nsleep 60\n"), std::chrono::milliseconds(200));
    EXPECT_FALSE(quiet.run({}, {L"a.jpg"}, L""));
}
