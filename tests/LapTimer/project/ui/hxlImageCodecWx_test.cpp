/*
 * Tiles a project's pictures with the wxWidgets codec and checks the index text, the sizes of the
 * JPEG files and a sample of their pixels.
 */
#include "hxlImageCodecWx.h"
#include "hxlImageTiles.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
wxSize sizeOf(const std::string& path)
{
    wxImage image;
    // Loading strictly as JPEG makes a missing file or one in another format give (-1, -1), which
    // no expected size matches.
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_JPEG))
        return wxSize(-1, -1);
    return image.GetSize();
}

TEST(hxlImageCodecWx, APhotoIsCutIntoJpegTilesOfTheRightSizes)
{
    hxlImageCodecWx_C codec; // makes the toolkit's image handlers ready
    const std::string project = testenv::makeTempDir("wxtiles");
    fs::create_directories(project + "/image");
    wxImage photo(1000, 700);
    photo.SetRGB(wxRect(0, 0, 1000, 700), 200, 40, 40);
    ASSERT_TRUE(photo.SaveFile(wxString::FromUTF8(project + "/image/PHOTO.PNG"), wxBITMAP_TYPE_PNG));
    testenv::writeFile(project + "/image/broken.jpg", "not a jpeg");

    // The broken picture is skipped; the photo is still tiled.
    EXPECT_FALSE(tileProjectImages(CString(plat::utf8ToWide(project)), codec));

    const std::string grid = project + "/imagegrid/PHOTO.PNG/";
    EXPECT_EQ(testenv::readAll(grid + "index"), "1\r\n22 2 240 1000 700");
    EXPECT_EQ(sizeOf(grid + "thumbnail.jpg"), wxSize(240, 168));
    // At full size 1000 x 700 needs 5 columns and 3 rows of 240, with 40 and 220 left at the
    // edges: tiles 1 to 15, row by row. At half size 500 x 350 needs 3 by 2, with 20 and 110 left:
    // tiles 16 to 21.
    EXPECT_EQ(sizeOf(grid + "image_1.jpg"), wxSize(240, 240));
    EXPECT_EQ(sizeOf(grid + "image_5.jpg"), wxSize(40, 240));
    EXPECT_EQ(sizeOf(grid + "image_15.jpg"), wxSize(40, 220));
    EXPECT_EQ(sizeOf(grid + "image_16.jpg"), wxSize(240, 240));
    EXPECT_EQ(sizeOf(grid + "image_21.jpg"), wxSize(20, 110));
    EXPECT_FALSE(fs::exists(grid + "image_22.jpg"));
    EXPECT_FALSE(fs::exists(project + "/imagegrid/broken.jpg/index"));

    // The tiles hold the picture's pixels.
    wxImage tile;
    ASSERT_TRUE(tile.LoadFile(wxString::FromUTF8(grid + "image_7.jpg"), wxBITMAP_TYPE_JPEG));
    // JPEG is lossy, hence the tolerance.
    EXPECT_NEAR(tile.GetRed(10, 10), 200, 8);
    EXPECT_NEAR(tile.GetGreen(10, 10), 40, 8);
}
} // namespace
