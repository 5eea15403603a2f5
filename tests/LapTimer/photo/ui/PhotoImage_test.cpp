// Photos through the program's image codec under Xvfb: thumbnails, scaled copies that keep the
// tags, and stamps that keep the first unstamped file.
#include "LapTimer/photo/RealPhotos.h"
#include "LapTimer/project/ProjectFixture.h"

#include "Photo.h"
#include "PhotoManager.h"
#include "hxlFile.h"
#include "hxlImageCodecWx.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace realphoto;

namespace
{
// Runs real JPEGs through CPhoto and CPhotoManager with the wx codec, then decodes the results to
// check size, colour and tags. The fixture draws a red stripe on blue and tags it, so a test can
// tell which part of a picture it looks at and whether the tags survived. The first tests use a
// photo directly; the last lets the manager add, turn, stamp and export two photos, each step
// building on the files left by the one before.
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

struct PhotoImageTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The tool is shared between tests, and another may have left a failing one behind, so the
        // default is put back before a photo is opened.
        photoTagTool() = CExifToolRunner();
        dir = testenv::makeTempDir("image photos");
    }
    std::string photo(const std::string& name, int width = 400, int height = 200)
    {
        const std::string path = dir + "/" + name;
        // The stripe ends at x = 40, a multiple of the 8 pixel block size, so no block mixes both
        // colours and compression leaves them easy to tell apart.
        writeJpeg(path, width, height, [](int x, int) { return x < 40 ? kRed : kBlue; });
        EXPECT_TRUE(tag(path, {L"-DateTimeOriginal=2023:07:14 09:30:12", L"-GPSLatitude=25.5",
                               L"-GPSLatitudeRef=S", L"-GPSLongitude=121.25", L"-GPSLongitudeRef=E"}));
        return path;
    }
    std::string dir;
};
} // namespace

TEST_F(PhotoImageTest, ThumbnailsAndScaledCopies)
{
    const std::string path = photo("a b.jpg");
    CPhoto p(wide(path), 0, 0, nullptr, doc.get(), &wxImageCodec());
    ASSERT_TRUE(p.hasExif());

    ASSERT_TRUE(p.saveThumbnail(wide(dir + "/thumb.jpg")));
    const Pixels thumb = decode(dir + "/thumb.jpg");
    EXPECT_EQ(thumb.height, 120);
    // Thumbnails are 120 high and the width follows: 400 * 120 / 200 = 240.
    EXPECT_EQ(thumb.width, 240);

    // A longest side of 0 means no scaling, and the file is copied byte for byte instead of being
    // compressed again.
    ASSERT_TRUE(p.saveResized(wide(dir + "/copy.jpg"), 0));
    EXPECT_EQ(bytes(dir + "/copy.jpg"), bytes(path));

    ASSERT_TRUE(p.saveResized(wide(dir + "/small.jpg"), 100));
    const Pixels small = decode(dir + "/small.jpg");
    EXPECT_EQ(small.width, 100);
    EXPECT_EQ(small.height, 50);
    // Scaling by four narrows the stripe from 40 to 10 pixels, so x = 2 lies well inside it.
    EXPECT_TRUE(near(small.at(2, 25), kRed));
    EXPECT_EQ(read(dir + "/small.jpg", L"DateTimeOriginal"), "2023:07:14 09:30:12");
    EXPECT_EQ(read(dir + "/small.jpg", L"GPSLatitude"), "-25.5");
    EXPECT_EQ(read(dir + "/small.jpg", L"GPSLatitudeRef"), "S");

    // A longest side above both sides keeps the size.
    ASSERT_TRUE(p.saveResized(wide(dir + "/same.jpg"), 1000));
    EXPECT_EQ(decode(dir + "/same.jpg").width, 400);

    CPhoto withoutCodec(wide(path), 0, 0, nullptr, doc.get());
    EXPECT_FALSE(withoutCodec.saveThumbnail(wide(dir + "/none.jpg")));
}

TEST_F(PhotoImageTest, StampsDrawIntoTheSourceAndKeepTheFirstOriginal)
{
    const std::string path = photo("s.jpg");
    const std::string original = bytes(path);
    CPhoto p(wide(path), 0, 0, nullptr, doc.get(), &wxImageCodec());
    ASSERT_TRUE(p.stampText(true, true));
    const std::string once = bytes(path);
    EXPECT_NE(once, original);
    EXPECT_EQ(bytes(path + "_original"), original);
    // The text box sits in the lower right corner; the upper left stays as it was.
    const Pixels stamped = decode(path);
    EXPECT_TRUE(near(stamped.at(5, 5), kRed));
    EXPECT_FALSE(near(stamped.at(360, 170), kBlue));
    EXPECT_EQ(read(path, L"DateTimeOriginal"), "2023:07:14 09:30:12");

    // The second stamp changes the picture again, but must not overwrite the kept file with the
    // already stamped one.
    ASSERT_TRUE(p.stampText(true, false));
    EXPECT_NE(bytes(path), once);
    EXPECT_EQ(bytes(path + "_original"), original);
    EXPECT_FALSE(fs::exists(path + "_s"));
}

TEST_F(PhotoImageTest, ManagerStampsTurnsAndPreparesWithItsThumbnails)
{
    CPhotoManager mgr([this] { return doc.get(); });
    // The codec has to be set before photos are added, because the thumbnail is expected on disk
    // right afterwards.
    mgr.setImageCodec(&wxImageCodec());
    CPhoto* a = mgr.addPhoto(wide(photo("a.jpg")));
    CPhoto* b = mgr.addPhoto(wide(photo("b.jpg", 200, 400)));
    ASSERT_TRUE(a && b);
    const std::string thumb = plat::wideToUtf8((mgr.getTempFolder() + L"/" + a->getExportName(L"p")).str());
    ASSERT_EQ(decode(thumb).width, 240);

    ASSERT_TRUE(mgr.rotatePhoto(a, 13));
    // The turn makes the picture 200 by 400, and the thumbnail under the same name is made again:
    // 200 * 120 / 400 = 60.
    EXPECT_EQ(decode(thumb).width, 60);
    EXPECT_FALSE(mgr.rotatePhoto(a, 3));

    std::vector<int> percents;
    std::vector<CString> failed;
    mgr.stampAllPhotos(true, false, [&](int percent, const CString&) {
        percents.push_back(percent);
        return true;
    }, &failed);
    // Progress is reported once per photo, as the share done: 1 of 2 is 50, 2 of 2 is 100.
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(fs::exists(dir + "/a.jpg_original"));
    EXPECT_TRUE(fs::exists(dir + "/b.jpg_original"));

    const std::string out = testenv::makeTempDir("prepared");
    a->setCaption(L"Pit lane");
    std::vector<CString> texts;
    ASSERT_TRUE(mgr.preparePhotoFiles(wide(out), 100, {a, b}, [&](int, const CString& text) {
        texts.push_back(text);
        return true;
    }, true, 50));
    EXPECT_EQ(texts, (std::vector<CString>{L"Preparing a.jpg", L"Preparing b.jpg"}));
    // a was turned: 200 wide, 400 high, so its copy is 50 by 100.
    EXPECT_EQ(decode(out + "/" + plat::wideToUtf8(a->getExportName(L"p").str())).height, 100);
    // The t name is the thumbnail, with the height of 50 passed as the last argument; the p name
    // is the scaled copy.
    EXPECT_EQ(decode(out + "/" + plat::wideToUtf8(b->getExportName(L"t").str())).height, 50);
    EXPECT_STREQ(a->getFileRecord()->getCaption(), L"Pit lane");
    // A callback that returns false cancels the run, and the call reports that as failure.
    EXPECT_FALSE(mgr.preparePhotoFiles(wide(out), 0, {a}, [](int, const CString&) { return false; }, false, 0));
}
