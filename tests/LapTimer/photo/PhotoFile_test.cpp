// Photos made here and tagged by the real tag tool: what the program reads from them, what its
// writes leave in them (read back by the tool) and the lossless quarter turns.
#include "LapTimer/photo/RealPhotos.h"
#include "LapTimer/project/ProjectFixture.h"

#include "ExifToolRunner.h"
#include "JpegTurn.h"
#include "Photo.h"
#include "PhotoTags.h"
#include "hxlFileTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace realphoto;

namespace
{
uint64_t fileTime(int64_t unixSeconds)
{
    hxlFileTime_S t{};
    t.setUnixTime(unixSeconds, 0);
    return t.value();
}

CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

struct RealPhotoTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        photoTagTool() = CExifToolRunner();
        dir = testenv::makeTempDir("real photos");
    }
    void TearDown() override
    {
        photoTagTool() = CExifToolRunner();
        setPhotoFileReplacer(nullptr);
    }
    // A 32 by 16 photo taken 2023-07-14 09:30:12 with the given further tags.
    std::string photo(const std::string& name, std::vector<CString> tags = {}, int width = 32, int height = 16)
    {
        const std::string path = dir + "/" + name;
        writeJpeg(path, width, height, [](int x, int y) { return x < 8 && y < 8 ? kRed : kBlue; });
        tags.push_back(L"-DateTimeOriginal=2023:07:14 09:30:12");
        EXPECT_TRUE(tag(path, tags));
        return path;
    }
    std::string dir;
};

// A tool that fails every write, so the library's writer has to do it.
CString failingTool()
{
    const std::string path = testenv::makeTempDir("tool") + "/fails";
    std::ofstream(path) << "#!/bin/sh\nexit 1\n";
    ::chmod(path.c_str(), 0700);
    return wide(path);
}
} // namespace

TEST_F(RealPhotoTest, ReadsTimePositionAndCameraFromTheFile)
{
    const std::string path = photo("-a b 'q' \"Fötö\".jpg",
                                   {L"-GPSLatitude=33.5", L"-GPSLatitudeRef=S", L"-GPSLongitude=70.25",
                                    L"-GPSLongitudeRef=W", L"-Make=Maker", L"-Model=X1", L"-EXIF:Flash#=9",
                                    L"-ExposureTime=0.2", L"-FNumber=2.8", L"-ISO=400", L"-FocalLength=35"});
    // No tool at all: the library reads the file itself.
    photoTagTool() = CExifToolRunner(failingTool());
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    double lat = 0, lon = 0, alt = 0;
    ASSERT_TRUE(p.getPosition(&lat, &lon, &alt));
    EXPECT_DOUBLE_EQ(lat, -33.5);
    EXPECT_DOUBLE_EQ(lon, -70.25);
    const PhotoCamera_S& c = p.getCamera();
    EXPECT_EQ(c.make, CString(L"Maker"));
    EXPECT_EQ(c.model, CString(L"X1"));
    EXPECT_TRUE(c.flashFired);
    EXPECT_EQ(c.exposure, 5);
    EXPECT_DOUBLE_EQ(c.fNumber, 2.8);
    EXPECT_EQ(c.iso, 400);
    EXPECT_DOUBLE_EQ(c.focalLength, 35);
    EXPECT_EQ(p.getName(), CString(L"-a b 'q' \"Fötö\".jpg"));
}

TEST_F(RealPhotoTest, FlashAndExposureValues)
{
    struct Case
    {
        const wchar_t* flash;
        const wchar_t* exposure;
        bool fired;
        int value;
    } cases[] = {{L"-EXIF:Flash#=16", L"-ExposureTime=0.5", false, 0},
                 {L"-EXIF:Flash#=9", L"-ExposureTime=0.2", true, 5},
                 {L"-EXIF:Flash#=1", L"-ExposureTime=2", true, -2}};
    int n = 0;
    for (const Case& c : cases)
    {
        CPhoto p(wide(photo("f" + std::to_string(n++) + ".jpg", {c.flash, c.exposure})), 0, 0, nullptr, doc.get());
        EXPECT_EQ(p.getCamera().flashFired, c.fired) << plat::wideToUtf8(c.flash);
        EXPECT_EQ(p.getCamera().exposure, c.value) << plat::wideToUtf8(c.exposure);
    }
}

TEST_F(RealPhotoTest, ATagWithoutAValueIsLeftOutAndThePhotoRead)
{
    const std::string path = dir + "/empty orientation.jpg";
    writeJpegWithEmptyOrientation(path, "2023:07:14 09:30:12");
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    // No value counts as upright.
    EXPECT_EQ(p.getOrientation(), 1);
    EXPECT_EQ(readPhotoOrientation(wide(path)), 1);
}

TEST_F(RealPhotoTest, ALatitudeWithoutItsReferenceIsNoPosition)
{
    const std::string path = photo("noref.jpg", {L"-GPSLatitude=33.5", L"-GPSLongitude=70.25"});
    ASSERT_EQ(read(path, L"GPSLatitudeRef"), "");
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    double lat = 0, lon = 0, alt = 0;
    EXPECT_FALSE(p.getPosition(&lat, &lon, &alt));
    EXPECT_FALSE(p.hasStoredPosition());
}

TEST_F(RealPhotoTest, ADateOnlyInXmpIsFoundByTheTool)
{
    const std::string path = dir + "/xmp.jpg";
    writeJpeg(path, 32, 16, [](int, int) { return kBlue; });
    ASSERT_TRUE(tag(path, {L"-XMP-exif:DateTimeOriginal=2023:07:14 09:30:12"}));
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    // Without the tool nothing gives the date.
    photoTagTool() = CExifToolRunner(failingTool());
    EXPECT_FALSE(CPhoto(wide(path), 0, 0, nullptr, doc.get()).hasExif());
}

TEST_F(RealPhotoTest, OrientationTurnsOnlyAWiderPictureAtConstruction)
{
    const std::string wider = photo("wide.jpg", {L"-Orientation#=6"}, 32, 16);
    const std::string original = bytes(wider);
    CPhoto turned(wide(wider), 0, 0, nullptr, doc.get());
    ASSERT_NE(turned.getWorkingPath(), turned.getSourcePath());
    const Pixels p = decode(plat::wideToUtf8(turned.getWorkingPath().str()));
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 32);
    // The red block moved from the top left to the top right; the copy says it stands upright.
    EXPECT_TRUE(near(p.at(12, 3), kRed));
    EXPECT_EQ(read(plat::wideToUtf8(turned.getWorkingPath().str()), L"Orientation"), "1");
    EXPECT_EQ(bytes(wider), original);

    const std::string higher = photo("high.jpg", {L"-Orientation#=6"}, 16, 32);
    CPhoto kept(wide(higher), 0, 0, nullptr, doc.get());
    EXPECT_EQ(kept.getWorkingPath(), kept.getSourcePath());
    EXPECT_EQ(kept.getOrientation(), 0);
}

TEST_F(RealPhotoTest, LosslessTurnsMoveBlocksAndFourGiveThePictureBack)
{
    const std::string path = dir + "/turn.jpg";
    writeJpeg(path, 16, 8, [](int x, int y) { return x < 8 && y < 8 ? kRed : kBlue; });
    const Pixels before = decode(path);
    std::string from = path;
    for (int i = 1; i <= 4; ++i)
    {
        const std::string to = dir + "/turn" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(turnJpegFile(wide(from), wide(to), true));
        from = to;
        if (i == 1)
        {
            const Pixels once = decode(to);
            ASSERT_EQ(once.width, 8);
            ASSERT_EQ(once.height, 16);
            EXPECT_TRUE(near(once.at(4, 4), kRed));
            EXPECT_TRUE(near(once.at(4, 12), kBlue));
        }
    }
    const Pixels after = decode(from);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.rgb, before.rgb);
    EXPECT_FALSE(turnJpegFile(wide(dir + "/none.jpg"), wide(dir + "/x.jpg"), true));
}

TEST_F(RealPhotoTest, RotateKeepsTheSourceAndTheTags)
{
    const std::string path = photo("r.jpg", {L"-GPSLatitude=25.5", L"-GPSLatitudeRef=N"});
    const std::string original = bytes(path);
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.rotate(15));
    const std::string turned = plat::wideToUtf8(p.getWorkingPath().str());
    EXPECT_TRUE(near(decode(turned).at(3, 28), kRed));
    EXPECT_EQ(read(turned, L"DateTimeOriginal"), "2023:07:14 09:30:12");
    EXPECT_EQ(read(turned, L"GPSLatitude"), "25.5");
    EXPECT_EQ(bytes(path), original);
    EXPECT_FALSE(p.rotate(7));
}

TEST_F(RealPhotoTest, TagWritesReadBackAndLeaveThePictureAlone)
{
    for (bool toolWrites : {true, false})
    {
        SCOPED_TRACE(toolWrites ? "tool" : "library");
        const std::string path = photo(toolWrites ? "-tool w.jpg" : "lib w.jpg");
        const std::string scan = scanData(path);
        CPhoto p(wide(path), 0, 0, nullptr, doc.get());
        if (!toolWrites)
            photoTagTool() = CExifToolRunner(failingTool());
        ASSERT_TRUE(p.shiftTime(-static_cast<int64_t>(864000000000)));
        p.setPosition(25.5083, -121.25, 12.7);
        ASSERT_TRUE(p.writePosition());
        photoTagTool() = CExifToolRunner();
        EXPECT_EQ(read(path, L"DateTimeOriginal"), "2023:07:13 09:30:12");
        EXPECT_EQ(read(path, L"GPSLatitudeRef"), "N");
        EXPECT_EQ(read(path, L"GPSLongitudeRef"), "W");
        EXPECT_EQ(scanData(path), scan);
        EXPECT_FALSE(fs::exists(path + ".t"));
        if (toolWrites)
            EXPECT_EQ(read(path, L"GPSLatitude"), "25.5083");
        else
        {
            // Whole seconds over 1: 25 deg 30 min 29.88 s is written as 29.
            EXPECT_EQ(read(path, L"GPSLatitude", false), "25 deg 30' 29.00\" N");
            EXPECT_EQ(read(path, L"GPSAltitude"), "12");
        }
    }
}

TEST_F(RealPhotoTest, LibraryPositionFallbackWritesWholeNumbersAndZeroAsSouthWest)
{
    const std::string path = photo("zero.jpg");
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    photoTagTool() = CExifToolRunner(failingTool());
    p.setPosition(25.5, 0, 0);
    ASSERT_TRUE(p.writePosition());
    photoTagTool() = CExifToolRunner();
    EXPECT_EQ(read(path, L"GPSLatitude", false), "25 deg 30' 0.00\" N");
    EXPECT_EQ(read(path, L"GPSLongitudeRef"), "W");
    p.setPosition(0, 10, -5);
    photoTagTool() = CExifToolRunner(failingTool());
    ASSERT_TRUE(p.writePosition());
    photoTagTool() = CExifToolRunner();
    EXPECT_EQ(read(path, L"GPSLatitudeRef"), "S");
    EXPECT_EQ(read(path, L"GPSAltitudeRef"), "1");
}

TEST_F(RealPhotoTest, FailedWritesLeaveTheSource)
{
    const std::string path = photo("keep.jpg");
    const std::string original = bytes(path);
    CPhoto p(wide(path), 0, 0, nullptr, doc.get());
    setPhotoFileReplacer([](const CString&, const CString&) { return false; });
    EXPECT_FALSE(p.shiftTime(600000000));
    setPhotoFileReplacer(nullptr);
    // A tool that hangs is stopped at its limit; with tool-only writes nothing else is tried.
    const std::string hung = testenv::makeTempDir("hung") + "/sleeps";
    std::ofstream(hung) << "#!/bin/sh\nsleep 60\n";
    ::chmod(hung.c_str(), 0700);
    photoTagTool() = CExifToolRunner(wide(hung), std::chrono::milliseconds(200));
    p.setToolOnly(true);
    EXPECT_FALSE(p.shiftTime(600000000));
    EXPECT_EQ(bytes(path), original);
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    EXPECT_FALSE(fs::exists(path + ".t"));
}

// A damaged tag block that the library reads but, written over in place, no longer reads: the
// orientation write lost the photo's date and its own tag, so it is a failure. A write on that
// photo that does read back stays done.
TEST_F(RealPhotoTest, ALibraryTagWriteThatDoesNotReadBackFails)
{
    const std::string fixture = std::string(LAPMIRA_FIXTURES_DIR) + "/photos/damaged-ifd0.jpg";
    const std::string turned = dir + "/turned.jpg";
    fs::copy_file(fixture, turned);
    EXPECT_FALSE(writePhotoOrientationTag(wide(turned), 3));
    EXPECT_EQ(bytes(turned), bytes(fixture)) << "a failed write left the photo changed";

    const std::string dated = dir + "/dated.jpg";
    fs::copy_file(fixture, dated);
    ASSERT_TRUE(writePhotoDateTag(wide(dated), L"2024:01:02 03:04:05"));
    PhotoTags_S tags;
    ASSERT_TRUE(readPhotoTags(wide(dated), tags));
    hxlFileTime_S t{};
    t.setUnixTime(1704164645, 0); // 2024-01-02 03:04:05
    EXPECT_EQ(tags.time, t.value());
}

// The photo_tags fuzz finding replayed as the target runs it: its first byte asks for orientation
// 3 on a tagged photo whose Orientation entry is stored as a fraction. The library's write loses
// the tag, so the write is not done; and a write that is not done leaves the photo as it was
// (it used to keep the library's rewrite, without the tag).
TEST_F(RealPhotoTest, AnOrientationWriteThatDoesNotReadBackLeavesThePhotoAsItWas)
{
    const std::string finding =
        bytes(std::string(LAPMIRA_SOURCE_DIR) + "/fuzz/findings/photo_tags/orientation-stored-as-fraction");
    ASSERT_GT(finding.size(), 1u);
    const int turned = (static_cast<uint8_t>(finding[0]) >> 1) % 8 + 1;
    ASSERT_EQ(turned, 3);
    const std::string path = dir + "/fraction.jpg";
    std::ofstream(path, std::ios::binary) << finding.substr(1);
    const std::string original = bytes(path);
    const int before = readPhotoOrientation(wide(path));

    EXPECT_FALSE(writePhotoOrientationTag(wide(path), turned));
    EXPECT_EQ(bytes(path), original);
    EXPECT_EQ(readPhotoOrientation(wide(path)), before);
}
