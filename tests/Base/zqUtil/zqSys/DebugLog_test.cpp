/*
 * Checks the debug log by writing through its free functions and then reading the file back from
 * disk as UTF-16LE. The log is shared by the whole process, so the tests call restartDebugLog to
 * drop the state an earlier one left, and the fixture does so again afterwards. Expected texts are
 * compared whole, including the line written on opening and the one written on closing.
 */
#include "DebugLog.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace
{
// Functions, not constants: the test HOME is set only when main starts.
std::string dataFolder()
{
    return plat::documentsFolder() + "/Lapmira";
}

std::string logFile()
{
    return dataFolder() + "/racing_debug.log";
}

std::wstring logText()
{
    const std::string bytes = testenv::readAll(logFile());
    // A missing or too short file yields this marker text, so the comparison fails with a readable
    // message.
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE")
        return L"<no byte-order mark>";
    return plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

class DebugLogTest : public testing::Test
{
protected:
    // The log does not create its folder, as the test without the folder shows, so it must exist
    // before the first write.
    void SetUp() override { std::filesystem::create_directories(dataFolder()); }
    void TearDown() override { restartDebugLog(); }
};
}

TEST_F(DebugLogTest, FirstAndLastLinesAndTextsUnchanged)
{
    restartDebugLog();
    writeDebugLog(L"[CSessListDb::initDb] add column 'driver' ... ");
    writeDebugLog(L"[success]\n");  // no line end before: runs on on the same line
    writeDebugLog(L"Zürich \U0001F3C1\n");
    // Every text is on disk at once, before the log is closed.
    EXPECT_EQ(logText(), L">> Start debug dumping\n[CSessListDb::initDb] add column 'driver' ... [success]\n"
                         L"Zürich \U0001F3C1\n");
    restartDebugLog();
    // Opening alone, with no text written, is enough to empty the file and put the first line in
    // it.
    getDebugLog();
    // A new start empties the file and begins again.
    EXPECT_EQ(logText(), L">> Start debug dumping\n");
    writeDebugLog(nullptr, L"ignored");
}

TEST_F(DebugLogTest, ClosingWritesTheLastLine)
{
    restartDebugLog();
    writeDebugLog(L"x\n");
    // Closing adds a line end of its own, hence the blank line after "x\n".
    closeDebugLog(getDebugLog());
    EXPECT_EQ(logText(), L">> Start debug dumping\nx\n\n>> End of debug dumping\n");
    writeDebugLog(L"after the end\n");  // closed: nothing happens
    EXPECT_EQ(logText(), L">> Start debug dumping\nx\n\n>> End of debug dumping\n");
}

TEST_F(DebugLogTest, WithoutTheDataFolderNothingIsWritten)
{
    restartDebugLog();
    std::filesystem::remove_all(dataFolder());
    restartDebugLog();
    writeDebugLog(L"lost\n");
    EXPECT_FALSE(std::filesystem::exists(dataFolder()));
    // The failed open is not retried even once the folder exists.
    std::filesystem::create_directories(dataFolder());
    writeDebugLog(L"lost too\n");
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(DebugLogTest, TextsFromSeveralThreadsStayWhole)
{
    restartDebugLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                writeDebugLog(CString(L"[thread ") + std::to_wstring(t).c_str() + L"] line "
                              + std::to_wstring(i).c_str() + L" ... [done]\n");
        });
    }
    for (auto& th : threads)
        th.join();
    const std::wstring text = logText();
    std::set<std::wstring> lines;
    // Skips the opening line, which has no thread prefix.
    size_t start = text.find(L'\n') + 1;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    {
        std::wstring line = text.substr(start, end - start);
        EXPECT_EQ(line.rfind(L"[thread ", 0), 0u) << std::string(line.begin(), line.end());
        EXPECT_EQ(line.substr(line.size() - 11), L" ... [done]");
        lines.insert(line);
    }
    // 8 threads times 200 lines, all different, so a lost line makes the set smaller.
    EXPECT_EQ(lines.size(), 1600u);
}
