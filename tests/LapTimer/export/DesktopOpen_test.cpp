// Opening exported files: xdg-open started with the path as one argument (a stand-in xdg-open
// on PATH records what it got), the replaceable opener, and the Google Earth view's KML file.

#include "ExportFixture.h"

#include "DesktopOpen.h"

#include "support/Poll.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

using namespace exporttest;

namespace
{
class DesktopOpenTest : public ExportTest
{
protected:
    void TearDown() override
    {
        setDesktopOpener({});
        if (!m_oldPath.empty())
            setenv("PATH", m_oldPath.c_str(), 1);
        ExportTest::TearDown();
    }
    std::string m_oldPath;
};

TEST_F(DesktopOpenTest, XdgOpenGetsThePathAsOneArgument)
{
    const std::string bin = testenv::makeTempDir("bin");
    const std::string record = outFile("args.txt");
    testenv::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);

    const std::string file = outFile("a b; $(touch x).kml");
    ASSERT_TRUE(openWithDesktop(wide(file)));
    ASSERT_TRUE(
        testenv::pollUntil([&] { return !testenv::readAll(record).empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(testenv::readAll(record), "1|" + file + "|");
}

TEST_F(DesktopOpenTest, TheOpenerCanBeReplaced)
{
    std::vector<CString> opened;
    setDesktopOpener([&](const CString& path) {
        opened.push_back(path);
        return true;
    });
    EXPECT_TRUE(openWithDesktop(L"/tmp/x.kml"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString(L"/tmp/x.kml"));
}

TEST_F(DesktopOpenTest, ViewerFileOfTheCurrentSessionEndsProgressAt100OrMinusOne)
{
    const int id = addSession(SessList_S{},
                              {point(1, 1709681400, 0, 24.5, 121.25), point(2, 1709681401, 0, 24.6, 121.3)});
    std::atomic<int> progress{7};
    const CString path = writeSessionKmlForViewer(id, &progress);
    EXPECT_EQ(progress.load(), 100);
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path.Right(6), CString(L"/t.kml"));
    EXPECT_NE(testenv::readAll(plat::wideToUtf8(path.str())).find("121.300000,24.600000"), std::string::npos);

    EXPECT_TRUE(writeSessionKmlForViewer(0, &progress).IsEmpty());
    EXPECT_EQ(progress.load(), -1);
    const int empty = addSession(SessList_S{}, {});
    progress = 7;
    EXPECT_TRUE(writeSessionKmlForViewer(empty, &progress).IsEmpty());
    EXPECT_EQ(progress.load(), -1);
}
} // namespace
