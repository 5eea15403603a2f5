// User tracks as device beacon files: only whole gate lines on the globe, files made in a
// private folder, numbered apart within one second, and removed again.
#include "WifiUserTracks.h"

#include "DevBcnFile.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// The id leads to the gate file, so track 7 is read from 7.bcns; the name is only carried along.
LocalTrack_S track(int id, const wchar_t* name)
{
    LocalTrack_S t;
    t.id = id;
    t.fName = name;
    return t;
}

TEST(WifiUserTracks, OnlyWholeGatesOnTheGlobeReachTheFile)
{
    // Of the five lines two survive. The second has a latitude that is not a number, the third one
    // of 95 degrees, beyond the pole, and the fourth ends too early. The last lacks just the
    // heading and still counts as a whole gate.
    const std::string bcns = testenv::makeTempDir("bcns");
    testenv::writeFile(bcns + "/7.bcns", "0, 50.0, 8.0, 50.0, 8.002, 90\r\n"
                                         "3, nan, 8.0, 50.01, 8.002, 90\r\n"
                                         "3, 95.0, 8.0, 50.01, 8.002, 90\r\n"
                                         "3, 50.01\r\n"
                                         "2, 50.02, 8.0, 50.02, 8.002\r\n");
    testenv::writeFile(bcns + "/8.bcns", "0, nan, nan, nan, nan, 0\r\n");
    const std::vector<WifiUserTrackFile_S> files =
        CWifiUserTracks::makeFiles({track(7, L"*Home"), track(8, L"*Broken")}, wide(bcns), 1700023456);
    ASSERT_EQ(1u, files.size()) << "a track with no whole gate gives no file";
    CDevBcnFile made;
    // Read back through CDevBcnFile, so the check is on what the file means and not on its raw
    // bytes.
    ASSERT_TRUE(made.load(files[0].path.GetString()));
    ASSERT_EQ(2, made.getCount());
    EXPECT_FLOAT_EQ(50.0f, made.getEntry(0).lat);
    // The file holds one point for a gate, midway between the line's two ends: 8.0 and 8.002 give
    // 8.001.
    EXPECT_FLOAT_EQ(8.001f, made.getEntry(0).lon);
    EXPECT_FLOAT_EQ(90.0f, made.getEntry(0).heading);
    EXPECT_FLOAT_EQ(50.02f, made.getEntry(1).lat);
    EXPECT_FLOAT_EQ(8.001f, made.getEntry(1).lon);
    CWifiUserTracks::removeFiles(files);
}

TEST(WifiUserTracks, FilesOfOneClickDifferAndGoAgain)
{
    const std::string bcns = testenv::makeTempDir("bcns");
    testenv::writeFile(bcns + "/7.bcns", "0, 50.0, 8.0, 50.0, 8.002, 90\r\n3, 50.01, 8.0, 50.01, 8.002, 90\r\n");
    testenv::writeFile(bcns + "/8.bcns", "0, 51.0, 7.0, 51.0, 7.002, 180\r\n");
    // Track 9 has an empty gate file and track 10 has none. Both are passed over and do not stop
    // the tracks around them.
    testenv::writeFile(bcns + "/9.bcns", "");

    const std::vector<WifiUserTrackFile_S> files = CWifiUserTracks::makeFiles(
        {track(7, L"*Home"), track(9, L"*Empty"), track(8, L"*Away"), track(10, L"*Missing")}, wide(bcns),
        1700023456);
    ASSERT_EQ(2u, files.size());
    // The number is the time modulo 100000 plus the track's place in the list. *Home at place 0
    // gets 23456 and *Away at place 2 gets 23458; the 23457 of the empty track is not given to
    // another.
    EXPECT_EQ(CString(L"BCN23456"), files[0].deviceName);
    EXPECT_EQ(CString(L"*Home"), files[0].trackName);
    EXPECT_EQ(CString(L"BCN23458"), files[1].deviceName);
    EXPECT_EQ(CString(L"*Away"), files[1].trackName);
    // Made apart from the data folder's beacon files.
    EXPECT_NE(0, files[0].path.Find(wide(bcns).GetString()));

    CDevBcnFile made;
    ASSERT_TRUE(made.load(files[0].path.GetString()));
    ASSERT_EQ(2, made.getCount());
    EXPECT_FLOAT_EQ(50.01f, made.getEntry(1).lat);

    CWifiUserTracks::removeFiles(files);
    // removeFiles leaves the list itself unchanged, so the path can still be read from it
    // afterwards.
    const std::filesystem::path first = plat::wideToUtf8(files[0].path.str());
    EXPECT_FALSE(std::filesystem::exists(first));
    // The private folder goes along with its files, so repeated transfers leave nothing behind.
    EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
}
} // namespace
