// The GUI services' headless side: what it opens and how (xdg-open with one argument, http(s)
// only for addresses), the installed object taking over, and workers that throw.

#include "GuiServices.h"
#include "LangString.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A stand-in xdg-open first on PATH that writes its argument count and arguments to a file.
class XdgOpenRecorder
{
public:
    XdgOpenRecorder()
    {
        const std::string bin = testenv::makeTempDir("bin");
        m_record = testenv::makeTempDir("record") + "/args.txt";
        testenv::writeFile(bin + "/xdg-open",
                           "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + m_record + "'\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
    }
    ~XdgOpenRecorder() { setenv("PATH", m_oldPath.c_str(), 1); }

    // What the stand-in got, once it has written something.
    std::string waitForRecord() const
    {
        // The program runs in its own process and may write after the open call has returned. A
        // timeout is not reported here; it shows as an empty record in the caller's comparison.
        testenv::pollUntil([&] { return !testenv::readAll(m_record).empty(); }, std::chrono::seconds(5));
        return testenv::readAll(m_record);
    }
    std::string record() const { return testenv::readAll(m_record); }

private:
    std::string m_record;
    std::string m_oldPath;
};

TEST(GuiServicesTest, HeadlessOpenGivesXdgOpenTheTargetAsOneArgument)
{
    XdgOpenRecorder xdg;
    CHeadlessGuiServices headless;
    // The blank, the semicolon and the $(...) would split the name or run a command if a shell saw
    // it, so only a target handed over directly arrives unchanged.
    const std::string file = testenv::makeTempDir("out") + "/a b; $(touch x).kml";
    ASSERT_TRUE(headless.openFile(CString(plat::utf8ToWide(file))));
    EXPECT_EQ(xdg.waitForRecord(), "1|" + file + "|");
}

TEST(GuiServicesTest, AnOpenThatFailsTellsTheUserWhatCouldNotBeOpened)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // A failed ASSERT returns from the test at once, so a destructor puts PATH back on that way
    // out too.
    struct Restore
    {
        std::string path;
        ~Restore() { setenv("PATH", path.c_str(), 1); }
    } restore{oldPath};
    const std::string file = testenv::makeTempDir("out") + "/lap.kml";
    const struct
    {
        const char* what;
        const char* xdgOpen; // null: none on PATH
        // What openFile returns: true as soon as xdg-open could be started, even if it later exits
        // with an error.
        bool started;
        // Number of the language string the user's message is made from. Exit code 3 shares 2102
        // with a missing xdg-open, while exit code 4 gives 2103.
        int message;
    } cases[] = {
        {"no xdg-open installed", nullptr, false, 2102},
        {"no program for the file", "#!/bin/sh\nexit 3\n", true, 2102},
        {"the program failed", "#!/bin/sh\nexit 4\n", true, 2103},
    };
    for (const auto& c : cases)
    {
        // Drops the previous case's message, so that the count of one below belongs to this case
        // alone.
        testenv::testGuiServices().reset();
        const std::string bin = testenv::makeTempDir("bin");
        if (c.xdgOpen)
        {
            testenv::writeFile(bin + "/xdg-open", c.xdgOpen);
            chmod((bin + "/xdg-open").c_str(), 0755);
        }
        // Only the test's folder: no xdg-open of the machine is found.
        setenv("PATH", bin.c_str(), 1);
        CHeadlessGuiServices headless;
        EXPECT_EQ(headless.openFile(CString(plat::utf8ToWide(file))), c.started) << c.what;
        // With a started xdg-open the failure is known only once it has exited, after openFile has
        // returned true, so the message has to be waited for.
        ASSERT_TRUE(testenv::pollUntil([] { return !testenv::testGuiServices().messages().empty(); },
                                       std::chrono::seconds(10)))
            << c.what;
        const std::vector<CString> messages = testenv::testGuiServices().messages();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(messages[0].str().find(plat::utf8ToWide(file)), std::wstring::npos) << c.what;
        CString format;
        loadLangString(c.message, format);
        // The loaded string is still a format while the message has the path filled in, so only
        // the first ten characters of the two are compared.
        EXPECT_EQ(messages[0].str().substr(0, 10), format.str().substr(0, 10)) << c.what;
    }
    // A viewer that opens the file says nothing.
    testenv::testGuiServices().reset();
    // PATH still points at the last case's folder with its failing script; the recorder puts its
    // own folder in front of that. It is destroyed before restore, so the PATH from before the
    // test is what remains.
    XdgOpenRecorder xdg;
    ASSERT_TRUE(CHeadlessGuiServices().openFile(CString(plat::utf8ToWide(file))));
    // Without this wait the check for no messages could pass before the viewer had even run.
    xdg.waitForRecord();
    EXPECT_TRUE(testenv::testGuiServices().messages().empty());
}

TEST(GuiServicesTest, HeadlessOpensOnlyWebAddressesAsAddresses)
{
    XdgOpenRecorder xdg;
    CHeadlessGuiServices headless;
    EXPECT_FALSE(headless.openWebAddress(L"file:///etc/passwd"));
    EXPECT_FALSE(headless.openWebAddress(L"/tmp/page.html"));
    ASSERT_TRUE(headless.openWebAddress(L"https://example.com/a?b=1&c=$(x)"));
    EXPECT_EQ(xdg.waitForRecord(), "1|https://example.com/a?b=1&c=$(x)|");
}

TEST(GuiServicesTest, WebAddressesAreHttpOrHttpsWithSomethingAfter)
{
    const struct
    {
        const wchar_t* address;
        bool web;
    } cases[] = {
        {L"http://example.com", true},
        {L"HTTPS://example.com/x", true},
        {L"hTtP://a", true},
        {L"http://", false},
        {L"https://", false},
        {L"ftp://example.com", false},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L" http://example.com", false},
        {L"/home/user/page.html", false},
        {L"", false},
        {L"httpx://example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.address), c.web) << plat::wideToUtf8(c.address);
}

TEST(GuiServicesTest, InstalledServicesTakeOverUntilTheirScopeEnds)
{
    guiServices_V* before = &guiServices();
    testenv::FakeGuiServices mine;
    {
        testenv::CScopedGuiServices scope(mine);
        EXPECT_EQ(&guiServices(), &mine);
        EXPECT_TRUE(guiServices().openFile(L"/tmp/x.kml"));
        // Scripts a single answer: the first question takes it and the second, with none left,
        // gets false.
        mine.answerNext(true);
        EXPECT_TRUE(guiServices().askYesNo(L"Go on?"));
        EXPECT_FALSE(guiServices().askYesNo(L"Again?")); // the script has run out
    }
    EXPECT_EQ(&guiServices(), before);
    EXPECT_EQ(mine.opened(), std::vector<CString>{L"/tmp/x.kml"});
    EXPECT_EQ(mine.questions(), (std::vector<CString>{L"Go on?", L"Again?"}));
    EXPECT_TRUE(testenv::testGuiServices().opened().empty());
}

TEST(GuiServicesTest, WorkerThatThrowsEndsInOneLogLineAndOneMessage)
{
    const struct
    {
        const char* where;
        std::function<void()> body;
        std::wstring what;
    } cases[] = {
        {"CTest::thread_runtime", [] { throw std::runtime_error("disk gone"); }, L"disk gone"},
        {"CTest::thread_other", [] { throw 42; }, L"unknown exception"},
    };
    for (const auto& c : cases)
    {
        testenv::DebugLogCapture log;
        testenv::testGuiServices().reset();
        // An exception leaving a thread's function would end the whole process through
        // std::terminate, so guardedThread has to catch it inside the worker. The thrown int has
        // no what() text, hence the fixed wording in the second case.
        std::thread worker = guardedThread(c.where, c.body);
        // Once joined, the worker can add nothing more, so the log and the message list are
        // complete when read.
        worker.join();

        const std::wstring where = plat::utf8ToWide(c.where);
        EXPECT_EQ(log.text(), L"[" + where + L"] uncaught exception: " + c.what + L"\n");
        const std::vector<CString> messages = testenv::testGuiServices().messages();
        ASSERT_EQ(messages.size(), 1u) << c.where;
        EXPECT_NE(messages[0].str().find(where + L": " + c.what), std::wstring::npos) << c.where;
    }
}

TEST(GuiServicesTest, WorkerThatReturnsLogsAndShowsNothing)
{
    testenv::DebugLogCapture log;
    int ran = 0;
    // The arguments after the body are passed on to it, so step is 2. The plain int needs no lock
    // because it is read only after the join.
    std::thread worker = guardedThread(
        "CTest::thread_fine", [&ran](int step) { ran += step; }, 2);
    worker.join();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(log.text(), L"");
    EXPECT_TRUE(testenv::testGuiServices().messages().empty());
}
} // namespace
