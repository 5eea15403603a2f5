/*
 * Cuts the pictures of a project's image folder into JPEG tiles of at most 240 by 240 pixels at
 * repeatedly halved sizes, and adds a thumbnail and an index to each set. tileProjectImages
 * rebuilds the imagegrid folder from nothing, with one subfolder per picture named after its file.
 * tilePicture then shrinks a single loaded picture in place from level to level, so the steps
 * depend on their order. Files with an extension outside the format table are skipped and do not
 * count as failures.
 */
#include "hxlImageTiles.h"

#include "hxlFolderScan.h"
#include "hxlImageCodec.h"
#include "hxlNameList.h"

#include "DebugLog.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

namespace
{
constexpr int kTileSize = 240;
constexpr int kMaxLevels = 20;
// A level whose halves hold fewer pixels than this is the last one tiled.
constexpr long long kMinLevelPixels = 160000;

struct FormatName_S
{
    const wchar_t* extension;
    int id;
};

// Extensions stand in lower case and without the dot, the form imageFormatFromExtension compares
// with.
constexpr FormatName_S kFormats[] = {
    {L"bmp", 1},  {L"gif", 2},  {L"jpg", 3},  {L"jpeg", 3}, {L"png", 4},  {L"ico", 5},
    {L"tif", 6},  {L"tiff", 6}, {L"tga", 7},  {L"pcx", 8},  {L"wbmp", 9}, {L"wmf", 10},
    {L"emf", 10}, {L"jp2", 11}, {L"j2k", 11}, {L"jpc", 12}, {L"j2c", 12}, {L"pgx", 13},
    {L"pnm", 14}, {L"pgm", 14}, {L"ppm", 14}, {L"ras", 15},
};

// Two lines of 8-bit text, the second without a line end.
bool writeIndex(const CString& path, int nextTile, int levels, int width, int height)
{
    // Binary mode keeps the line end exactly as written on every platform.
    std::ofstream out(plat::wideToUtf8(path.str()), std::ios::binary | std::ios::trunc);
    out.imbue(std::locale::classic()); // no digit grouping, whatever the user's locale
    // nextTile is one more than the number of tiles, as numbering starts at 1; width and height
    // are those of the full picture.
    out << "1\r\n" << nextTile << ' ' << levels << ' ' << kTileSize << ' ' << width << ' ' << height;
    return static_cast<bool>(out);
}

// One picture into its own tile folder; false when it could not be read.
bool tilePicture(hxlImageCodec_V& codec, const CString& source, int formatId, const CString& tileFolder)
{
    std::unique_ptr<hxlPicture_V> picture = codec.load(source, formatId);
    if (!picture || picture->getWidth() <= 0 || picture->getHeight() <= 0)
        return false;
    std::error_code ec;
    // Made only once the picture has loaded, so an unreadable file leaves no empty folder behind.
    std::filesystem::create_directory(plat::wideToUtf8(tileFolder.str()), ec);
    const int fullWidth = picture->getWidth();
    const int fullHeight = picture->getHeight();
    int width = fullWidth;
    int height = fullHeight;
    // Numbers run row by row and on across levels. A 1000 x 800 picture gives 5 x 4 = 20 tiles,
    // then 500 x 400 gives 3 x 2 = 6, numbered 21 to 26. The next size, 250 x 200, has only 50000
    // pixels, so tiling ends with 2 levels and tile at 27.
    int tile = 1;
    int levels = 0;
    while (levels < kMaxLevels)
    {
        for (int y = 0; y < height; y += kTileSize)
        {
            for (int x = 0; x < width; x += kTileSize)
            {
                CString name;
                name.Format(L"image_%d.jpg", tile);
                // Tiles at the right and lower edge are cut to what is left, since the rectangle
                // must lie inside the picture: at width 500 the third tile is 20 pixels wide.
                picture->saveRectAsJpeg(x, y, std::min(kTileSize, width - x), std::min(kTileSize, height - y),
                                        joinPath(tileFolder, name, false));
                ++tile;
            }
        }
        ++levels;
        width /= 2;
        height /= 2;
        // Tested before resampling, so on leaving the loop here the picture still has the size of
        // the last level tiled.
        if (static_cast<long long>(width) * height < kMinLevelPixels)
            break;
        picture->resample(width, height);
    }
    // The thumbnail comes from the last level tiled, so its longer side becomes 240.
    const int lastWidth = picture->getWidth();
    const int lastHeight = picture->getHeight();
    // Multiplying before dividing keeps the proportions in whole numbers: 500 x 400 becomes 240 x
    // 192.
    if (lastWidth > lastHeight)
        picture->resample(kTileSize, lastHeight * kTileSize / lastWidth);
    else
        picture->resample(lastWidth * kTileSize / lastHeight, kTileSize);
    picture->saveAsJpeg(joinPath(tileFolder, L"thumbnail.jpg", false));
    writeIndex(joinPath(tileFolder, L"index", false), tile, levels, fullWidth, fullHeight);
    return true;
}
} // namespace

int imageFormatFromExtension(const CString& extension)
{
    CString lower = extension;
    lower.MakeLower();
    for (const FormatName_S& f : kFormats)
    {
        if (lower == f.extension)
            return f.id;
    }
    return 0;
}

bool tileProjectImages(const CString& projectFolder, hxlImageCodec_V& codec)
{
    const CString grid = joinPath(projectFolder, L"imagegrid", false);
    const CString images = joinPath(projectFolder, L"image", false);
    std::error_code ec;
    const std::string gridPath = plat::wideToUtf8(grid.str());
    // Clearing the whole grid first keeps tiles of pictures no longer in the image folder from
    // staying behind.
    std::filesystem::remove_all(gridPath, ec);
    std::filesystem::create_directory(gridPath, ec);

    hxlNameList_C files;
    const int count = listFiles(images, files);
    bool allTiled = true;
    for (int i = 0; i < count; ++i)
    {
        const CString name = files.getName(i);
        const CString extension = files.getValue(i);
        // The list holds the extension with its dot, which Mid(1) drops; a file without an
        // extension gets format 0 and is skipped.
        const int formatId = imageFormatFromExtension(extension.IsEmpty() ? CString() : extension.Mid(1));
        if (formatId == 0)
            continue;
        if (!tilePicture(codec, joinPath(images, name, false), formatId, joinPath(grid, name, false)))
        {
            // One unreadable picture only turns the result false; the remaining ones are still
            // tiled.
            allTiled = false;
            writeDebugLog(L"[tileProjectImages] picture not readable: " + name + L"\r\n");
        }
    }
    return allTiled;
}
