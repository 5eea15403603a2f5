// The Google Earth view's KML file.

#include "ExportFixture.h"

#include "DesktopOpen.h"

#include <atomic>

using namespace exporttest;

namespace
{
using DesktopOpenTest = ExportTest;

// Progress is preset to 7, so a final value that was never written would show. A written file ends
// at 100; session id 0 and a session without points both give an empty path and -1.
TEST_F(DesktopOpenTest, ViewerFileOfTheCurrentSessionEndsProgressAt100OrMinusOne)
{
    const int id = addSession(SessList_S{},
                              {point(1, 1709681400, 0, 24.5, 121.25), point(2, 1709681401, 0, 24.6, 121.3)});
    std::atomic<int> progress{7};
    const CString path = writeSessionKmlForViewer(id, &progress);
    EXPECT_EQ(progress.load(), 100);
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path.Right(6), CString(L"/t.kml"));
    // KML puts the longitude first, here with six decimals.
    EXPECT_NE(testenv::readAll(plat::wideToUtf8(path.str())).find("121.300000,24.600000"), std::string::npos);

    EXPECT_TRUE(writeSessionKmlForViewer(0, &progress).IsEmpty());
    EXPECT_EQ(progress.load(), -1);
    const int empty = addSession(SessList_S{}, {});
    progress = 7;
    EXPECT_TRUE(writeSessionKmlForViewer(empty, &progress).IsEmpty());
    EXPECT_EQ(progress.load(), -1);
}
} // namespace
