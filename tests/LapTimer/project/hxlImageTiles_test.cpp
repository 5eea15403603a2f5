/*
 * Cuts pictures into tiles with a fake codec, for which a picture is a text file such as
 * "1000x700". The tiles and thumbnails it writes hold their size as text too, so the geometry can
 * be checked without real image data. Each test fills the project's image folder, runs
 * tileProjectImages() and reads the result under imagegrid, where each tiled picture has a folder
 * of its own.
 */
#include "hxlImageTiles.h"

#include "LapTimer/project/FakeImageCodec.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

TEST(hxlImageTiles, ExtensionsMapToFormatIdsWhateverTheirCase)
{
    struct Case_S
    {
        const wchar_t* extension;
        int id;
    };
    // Several spellings may share an id, as jpg and jpeg do with 3. An unknown or empty extension
    // gives 0.
    const Case_S cases[] = {{L"bmp", 1},  {L"GIF", 2},  {L"JPG", 3},  {L"jpeg", 3}, {L"png", 4},
                            {L"ico", 5},  {L"Tiff", 6}, {L"tga", 7},  {L"pcx", 8},  {L"wbmp", 9},
                            {L"emf", 10}, {L"j2k", 11}, {L"j2c", 12}, {L"pgx", 13}, {L"ppm", 14},
                            {L"ras", 15}, {L"txt", 0},  {L"", 0}};
    for (const Case_S& c : cases)
        EXPECT_EQ(imageFormatFromExtension(c.extension), c.id) << c.extension;
}

TEST(hxlImageTiles, APictureOfThousandBySevenHundredGivesTwoLevelsOfTwentyOneTiles)
{
    const std::string project = testenv::makeTempDir("tiles");
    fs::create_directories(project + "/image");
    testenv::writeFile(project + "/image/PHOTO.JPG", "1000x700");
    // The content would pass as a picture for the fake codec, so it must be the extension that
    // keeps this file out.
    testenv::writeFile(project + "/image/notes.txt", "500x500");
    fs::create_directories(project + "/imagegrid/stale");

    fakecodec::FakeCodec codec;
    EXPECT_TRUE(tileProjectImages(wide(project), codec));

    const std::string grid = project + "/imagegrid/PHOTO.JPG";
    std::vector<std::string> expected;
    // Full size, row by row: the width 1000 is 4 * 240 + 40 and the height 700 is 2 * 240 + 220,
    // which makes 5 * 3 = 15 tiles.
    for (int h : {240, 240, 220})
        for (int w : {240, 240, 240, 240, 40})
            expected.push_back(fakecodec::sizeText(w, h));
    // The second level is half the size, 500x350: widths 240, 240, 20 and heights 240, 110 add 6
    // tiles, 21 in total.
    for (int h : {240, 110})
        for (int w : {240, 240, 20})
            expected.push_back(fakecodec::sizeText(w, h));
    // Tile numbers start at 1 and run on from the first level into the second.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(testenv::readAll(grid + "/image_" + std::to_string(i + 1) + ".jpg"), expected[i]) << i + 1;
    EXPECT_FALSE(fs::exists(grid + "/image_22.jpg"));
    // The longer side becomes 240 and the other follows in proportion: 700 * 240 / 1000 = 168.
    EXPECT_EQ(testenv::readAll(grid + "/thumbnail.jpg"), "240x168");
    // The second line holds the tile count plus one (21 + 1), the number of levels, the tile side
    // and the picture's width and height.
    EXPECT_EQ(testenv::readAll(grid + "/index"), "1\r\n22 2 240 1000 700");

    // Only the picture has a folder: the old grid and the text file left nothing.
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(project + "/imagegrid"))
        folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{"PHOTO.JPG"});
}

TEST(hxlImageTiles, SmallAndTallPicturesGiveOneLevelAndAThumbnailOnTheirLongerSide)
{
    const std::string project = testenv::makeTempDir("tiles");
    fs::create_directories(project + "/image");
    testenv::writeFile(project + "/image/tall.png", "300x600");
    fakecodec::FakeCodec codec;
    EXPECT_TRUE(tileProjectImages(wide(project), codec));
    const std::string grid = project + "/imagegrid/tall.png";
    // 300 splits into 240 + 60 and 600 into 240 + 240 + 120, so 2 * 3 = 6 tiles give the 7. The
    // sixth is the bottom right corner, 60x120.
    EXPECT_EQ(testenv::readAll(grid + "/index"), "1\r\n7 1 240 300 600");
    EXPECT_EQ(testenv::readAll(grid + "/image_6.jpg"), "60x120");
    EXPECT_EQ(testenv::readAll(grid + "/thumbnail.jpg"), "120x240");
}

TEST(hxlImageTiles, OnlyTextFilesGiveAnEmptyGridAndAnUnreadablePictureIsReported)
{
    const std::string project = testenv::makeTempDir("tiles");
    fs::create_directories(project + "/image");
    testenv::writeFile(project + "/image/readme.txt", "hello");
    fakecodec::FakeCodec codec;
    // Having nothing to tile is a success, and the grid folder is made all the same.
    EXPECT_TRUE(tileProjectImages(wide(project), codec));
    EXPECT_TRUE(fs::is_directory(project + "/imagegrid"));
    EXPECT_TRUE(fs::is_empty(project + "/imagegrid"));

    testenv::writeFile(project + "/image/broken.wmf", "not a picture");
    // Unlike the text file, a .wmf is tried as a picture. Its failure turns the result to false
    // and leaves no folder for it.
    EXPECT_FALSE(tileProjectImages(wide(project), codec));
    EXPECT_TRUE(fs::is_empty(project + "/imagegrid"));
}
} // namespace
