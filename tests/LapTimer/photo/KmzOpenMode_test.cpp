// Open mode's photo copies against the packager's life: a second open waits for the copies of
// the first, and a packager that goes while its worker copies joins it before its folders go.
// test_kmz_tsan runs these once more under ThreadSanitizer.
#include "LapTimer/photo/PhotoFixture.h"

#include "KmzPackager.h"
#include "PhotoManager.h"
#include "hxlImageCodec.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace
{
constexpr int kPhotos = 24;
constexpr int kMaxSide = 800;

// Pictures that take a while to scale, so that the worker is still copying when the test goes on.
class SlowCodec : public hxlImageCodec_V
{
    struct Picture : hxlPicture_V
    {
        int getWidth() const override { return 4000; }
        int getHeight() const override { return 3000; }
        bool saveRectAsJpeg(int, int, int, int, const CString&) override { return false; }
        bool saveAsJpeg(const CString&) override { return false; }
        bool resample(int, int) override { return true; }
        bool saveAsPhoto(const CString& path, bool) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::ofstream(plat::wideToUtf8(path.str())) << "scaled";
            return true;
        }
    };

public:
    std::unique_ptr<hxlPicture_V> load(const CString&, int) override { return std::make_unique<Picture>(); }
};

struct KmzOpenModeTest : phototest::PhotoTest
{
    void SetUp() override
    {
        PhotoTest::SetUp();
        manager = std::make_unique<CPhotoManager>([this] { return doc.get(); });
        manager->setImageCodec(&codec);
        for (int i = 0; i < kPhotos; ++i)
            manager->addPhoto(photo("p" + std::to_string(i) + ".jpg", "2023:07:14 09:" + std::to_string(10 + i) + ":12"));
        packager = std::make_unique<CKmzPackager>(*manager, [this](const CString& kml) {
            opened.push_back(plat::wideToUtf8(kml.str()));
            return true;
        });
    }
    void TearDown() override
    {
        packager.reset();
        manager.reset();
        PhotoTest::TearDown();
    }

    // The folder the n-th open showed the viewer (the KML's).
    std::string folderOf(size_t n) const { return fs::path(opened.at(n)).parent_path().string(); }
    static long photosIn(const std::string& folder)
    {
        std::error_code ec;
        return std::distance(fs::directory_iterator(folder + "/photo", ec), fs::directory_iterator());
    }

    SlowCodec codec;
    std::unique_ptr<CPhotoManager> manager;
    std::unique_ptr<CKmzPackager> packager;
    std::vector<std::string> opened;
};
} // namespace

TEST_F(KmzOpenModeTest, ASecondOpenWaitsForTheFirstCopiesAndTheWorkerEndsBeforeTheFoldersGo)
{
    ASSERT_TRUE(packager->exportKmz(kMaxSide));
    // The list changes while the worker copies, and the next open starts without waiting.
    manager->addPhoto(photo("late.jpg", "2023:07:14 10:00:12"));
    ASSERT_TRUE(packager->exportKmz(kMaxSide));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(photosIn(folderOf(0)), kPhotos) << "the first copies ended before the second open";

    // The packager goes while the second open's worker may still copy.
    packager.reset();
    EXPECT_FALSE(fs::exists(folderOf(0)));
    EXPECT_FALSE(fs::exists(folderOf(1)));
}
