// TIFF photos made here with the program's image codec and tagged by the real tag tool: quarter
// turns that keep every pixel and every tag, and the tag writes, copies and thumbnails of a TIFF.
#include "LapTimer/photo/RealPhotos.h"
#include "LapTimer/project/ProjectFixture.h"

#include "Photo.h"
#include "PhotoTags.h"
#include "hxlImageCodecWx.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace realphoto;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

// Every pixel its own colour, so any mirror or wrong turn shows.
Rgb pattern(int x, int y)
{
    return {static_cast<uint8_t>(10 + 30 * x), static_cast<uint8_t>(5 + 40 * y), static_cast<uint8_t>(7 * x + y)};
}

// The pixels as stored: the codec mirrors by a TIFF orientation tag, so only tag-free or
// upright files are read here.
Pixels storedPixels(const std::string& path)
{
    EXPECT_EQ(read(path, L"Orientation"), "1") << path;
    wxImage image;
    Pixels p;
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_TIF))
        return p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.rgb.assign(image.GetData(), image.GetData() + static_cast<size_t>(p.width) * p.height * 3);
    return p;
}

// clockwise: the new (x, y) shows the old (y, height - 1 - x).
Pixels turned(const Pixels& from, bool clockwise)
{
    Pixels to;
    to.width = from.height;
    to.height = from.width;
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
        {
            const Rgb c = clockwise ? from.at(y, from.height - 1 - x) : from.at(from.width - 1 - y, x);
            to.rgb.insert(to.rgb.end(), {c.r, c.g, c.b});
        }
    return to;
}

struct PhotoTiffTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The program's codec, made before the test writes its pictures: it installs the
        // toolkit's TIFF handler the writes use.
        codec = &wxImageCodec();
        photoTagTool() = CExifToolRunner();
        dir = testenv::makeTempDir("tiff photos");
    }
    void TearDown() override { photoTagTool() = CExifToolRunner(); }
    // A tagged TIFF; `stored` receives its pixels as written, before the orientation tag.
    std::string photo(const std::string& name, int width, int height, int orientation, int compression = 5,
                      Pixels* stored = nullptr)
    {
        const std::string path = dir + "/" + name;
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Rgb c = pattern(x, y);
                image.SetRGB(x, y, c.r, c.g, c.b);
            }
        image.SetOption(wxIMAGE_OPTION_TIFF_COMPRESSION, compression);
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_TIF));
        if (stored)
            *stored = storedPixels(path);
        CString orient;
        orient.Format(L"-Orientation#=%d", orientation);
        EXPECT_TRUE(tag(path, {L"-DateTimeOriginal=2023:07:14 09:30:12", L"-GPSLatitude=25.5",
                               L"-GPSLatitudeRef=S", L"-GPSLongitude=121.25", L"-GPSLongitudeRef=E",
                               L"-Make=Maker", orient}));
        return path;
    }
    std::string dir;
    hxlImageCodec_V* codec = nullptr;
};
} // namespace

TEST_F(PhotoTiffTest, QuarterTurnsKeepEveryPixelAndTheTags)
{
    struct Case
    {
        const char* name;
        int width, height, orientation, compression;
        std::vector<int> turns;      // rotate() calls after construction
        std::vector<bool> expected;  // quarter turns from the stored pixels, true = clockwise
    };
    const Case cases[] = {
        {"clockwise", 5, 3, 1, 5, {13}, {true}},
        {"counter-clockwise", 5, 3, 1, 5, {15}, {false}},
        {"there and back", 5, 3, 1, 1, {13, 15}, {true, false}},
        {"four turns", 6, 3, 1, 1, {13, 13, 13, 13}, {true, true, true, true}},
        {"tag 6 turns at construction", 5, 3, 6, 5, {}, {true}},
        {"tag 8 turns at construction", 5, 3, 8, 5, {}, {false}},
        {"tag 6 then a turn", 5, 3, 6, 1, {15}, {true, false}},
        // A camera that turned the picture itself leaves the tag: a tall picture stays.
        {"tall picture keeps tag 6", 3, 5, 6, 5, {}, {}},
        // Lossy compressed source: the turned copy is written without loss.
        {"JPEG-compressed source", 16, 8, 1, 7, {13}, {true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pixels stored;
        const std::string path = photo(std::string(c.name) + ".tif", c.width, c.height, c.orientation,
                                       c.compression, &stored);
        ASSERT_EQ(stored.width, c.width);
        const std::string source = bytes(path);
        CPhoto p(wide(path), 0, 0, nullptr, doc.get(), codec);
        ASSERT_TRUE(p.hasExif());
        for (int t : c.turns)
            ASSERT_TRUE(p.rotate(t));
        Pixels expected = stored;
        for (bool clockwise : c.expected)
            expected = turned(expected, clockwise);

        const std::string working = plat::wideToUtf8(p.getWorkingPath().str());
        EXPECT_EQ(bytes(path), source);
        if (c.expected.empty())
        {
            EXPECT_EQ(working, path);
            // The thumbnail shows the stored pixels, not a mirror of them.
            ASSERT_TRUE(p.saveThumbnail(wide(dir + "/thumb.jpg")));
            const Pixels thumb = decode(dir + "/thumb.jpg");
            EXPECT_EQ(thumb.height, 120);
            EXPECT_TRUE(near(thumb.at(2, 2), pattern(0, 0)));
            continue;
        }
        EXPECT_NE(working, path);
        EXPECT_EQ(photoKind(p.getWorkingPath()), PhotoKind_E::tiff);
        const Pixels out = storedPixels(working);
        EXPECT_EQ(out.width, expected.width);
        EXPECT_EQ(out.height, expected.height);
        EXPECT_TRUE(out.rgb == expected.rgb);
        // The tags came along; the size tags are the turned picture's own.
        EXPECT_EQ(read(working, L"ImageWidth"), std::to_string(expected.width));
        EXPECT_EQ(read(working, L"ImageHeight"), std::to_string(expected.height));
        EXPECT_EQ(read(working, L"Compression"), c.compression == 7 ? "5" : std::to_string(c.compression));
        PhotoTags_S tags;
        ASSERT_TRUE(readPhotoTags(p.getWorkingPath(), tags));
        EXPECT_EQ(tags.time, p.getTime());
        EXPECT_DOUBLE_EQ(tags.latitude, -25.5);
        EXPECT_DOUBLE_EQ(tags.longitude, 121.25);
        EXPECT_EQ(tags.camera.make, L"Maker");
    }
}

TEST_F(PhotoTiffTest, TagWritesCopiesAndThumbnailsOfATiff)
{
    Pixels stored;
    const std::string path = photo("w.tif", 8, 4, 1, 5, &stored);
    CPhoto p(wide(path), 0, 0, nullptr, doc.get(), codec);
    ASSERT_TRUE(p.hasExif());

    // Through the tool, then through the library when the tool fails: a TIFF takes both writes,
    // and its pixels stay as they were.
    for (bool toolWorks : {true, false})
    {
        SCOPED_TRACE(toolWorks ? "tool" : "library");
        if (!toolWorks)
            photoTagTool() = CExifToolRunner(L"/bin/false");
        ASSERT_TRUE(p.shiftTime(toolWorks ? 36000000000LL : -72000000000LL));
        p.setPosition(toolWorks ? 10.5 : -33.25, 20.75, 100);
        ASSERT_TRUE(p.writePosition());
        EXPECT_EQ(read(path, L"DateTimeOriginal"), toolWorks ? "2023:07:14 10:30:12" : "2023:07:14 08:30:12");
        EXPECT_EQ(read(path, L"GPSLatitude"), toolWorks ? "10.5" : "-33.25");
        EXPECT_EQ(read(path, L"GPSLongitude"), "20.75");
        EXPECT_TRUE(storedPixels(path).rgb == stored.rgb);
        EXPECT_EQ(photoKind(p.getSourcePath()), PhotoKind_E::tiff);
    }
    photoTagTool() = CExifToolRunner();

    ASSERT_TRUE(p.saveThumbnail(wide(dir + "/thumb.jpg")));
    EXPECT_EQ(photoKind(wide(dir + "/thumb.jpg")), PhotoKind_E::jpeg);
    EXPECT_EQ(decode(dir + "/thumb.jpg").width, 240);

    ASSERT_TRUE(p.saveResized(wide(dir + "/copy.tif"), 0));
    EXPECT_EQ(bytes(dir + "/copy.tif"), bytes(path));

    // A scaled copy stays a TIFF, whatever its name, and keeps the tags.
    const std::string small = dir + "/p1.jpg";
    ASSERT_TRUE(p.saveResized(wide(small), 4));
    EXPECT_EQ(photoKind(wide(small)), PhotoKind_E::tiff);
    EXPECT_EQ(read(small, L"ImageWidth"), "4");
    EXPECT_EQ(read(small, L"ImageHeight"), "2");
    EXPECT_EQ(read(small, L"DateTimeOriginal"), "2023:07:14 08:30:12");
    EXPECT_EQ(read(small, L"GPSLatitude"), "-33.25");
}

TEST_F(PhotoTiffTest, StampOfATaggedTiffKeepsItsPixelsStanding)
{
    // Wide enough for the stamp's box to leave the left edge alone.
    Pixels stored;
    const std::string path = photo("s.tif", 400, 200, 3, 5, &stored);
    const std::string original = bytes(path);
    CPhoto p(wide(path), 0, 0, nullptr, doc.get(), codec);
    ASSERT_TRUE(p.stampText(true, false));
    EXPECT_EQ(bytes(path + "_original"), original);
    EXPECT_EQ(photoKind(p.getSourcePath()), PhotoKind_E::tiff);
    // The tag still says how to show it, so the stored pixels must not have been mirrored by it.
    EXPECT_EQ(read(path, L"Orientation"), "3");
    ASSERT_TRUE(tag(path, {L"-Orientation#=1"}));
    const Pixels stamped = storedPixels(path);
    EXPECT_EQ(stamped.at(0, 0), stored.at(0, 0));
    EXPECT_EQ(stamped.at(0, 199), stored.at(0, 199));
}
