// The KMZ package of a real project: its entries in order (read back with minizip), the
// progress, a cancel that leaves nothing behind, and open mode with the photos copied by the
// packager's worker.
#include "LapTimer/photo/PhotoFixture.h"

#include "KmzPackager.h"
#include "PhotoProjectExport.h"
#include "PhotoManager.h"
#include "ShellHelpers.h"
#include "SystemPoolIconMgr.h"
#include "hxlFile.h"

#include <unzip.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <map>

namespace fs = std::filesystem;

namespace
{
// One entry as stored in the archive: its full name, with a trailing slash for a folder, and its
// unpacked bytes.
struct Entry
{
    std::string name;
    std::string data;
};

// Lists the entries in the order of the archive's directory, which the tests compare with the
// order of packing. A file that cannot be opened gives an empty list, so a test that indexes the
// result must first assert that the pack succeeded.
std::vector<Entry> zipEntries(const std::string& path)
{
    std::vector<Entry> out;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        Entry e;
        char name[300] = {};
        unz_file_info64 info{};
        // minizip adds the closing null only when the name is shorter than the size it is given;
        // the zeroed buffer and the size less one keep the name terminated in any case.
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        e.name = name;
        unzOpenCurrentFile(zf);
        char buf[4096];
        // The read returns the number of bytes, 0 at the end of the entry and a negative value on
        // an error; both of the latter stop the loop.
        for (int n; (n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0;)
            e.data.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(zf);
        out.push_back(e);
    }
    unzClose(zf);
    return out;
}

std::vector<std::string> names(const std::vector<Entry>& entries)
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.name);
    return out;
}

// A snapshot of the packager's work folders, taken before and after a call to show that it left
// none behind. With the error code a base folder that does not exist yet gives an empty set
// instead of an exception.
std::set<std::string> workFolders()
{
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(plat::wideToUtf8(tempWorkBaseFolder().str()), ec))
        out.insert(e.path().string());
    return out;
}

// A project with photos, a small icon pool and a packager whose viewer is a callback, so that
// tests can see what was opened and decide how the opening ends.
struct KmzTest : phototest::PhotoTest
{
    void SetUp() override
    {
        PhotoTest::SetUp();
        // The pool covers three cases: a file at the top, a folder named "image" that must be left
        // out, and another subfolder that must be packed with its file.
        const std::string icons = testenv::makeTempDir("icon pool");
        std::ofstream(icons + "/flag.png") << "flag";
        fs::create_directories(icons + "/image");
        std::ofstream(icons + "/image/big.png") << "skipped";
        fs::create_directories(icons + "/sub");
        std::ofstream(icons + "/sub/b.png") << "b";
        getSystemPoolIconMgr().setFolder(CString(plat::utf8ToWide(icons)));
        mgr = std::make_unique<CPhotoManager>([this] { return doc.get(); });
        packager = std::make_unique<CKmzPackager>(*mgr, [this](const CString& kml) {
            opened.push_back(kml);
            // openAnswer is read at each call, so a test can switch it to false midway to act out
            // a viewer that does not start.
            return openAnswer;
        });
        kmz = CString(plat::utf8ToWide(dir + "/out.kmz"));
    }
    void TearDown() override
    {
        // The packager was built on *mgr and the manager's callback reads doc, so they go in
        // reverse order of making. The icon manager outlives the fixture and gets its folder
        // cleared so that the next test does not see this pool.
        packager.reset();
        mgr.reset();
        getSystemPoolIconMgr().setFolder(CString());
        PhotoTest::TearDown();
    }
    CPhoto* add(const std::string& name, const std::string& taken)
    {
        return mgr->addPhoto(photo(name, taken));
    }
    // Keeps each percentage and returns false at cancelAt, which asks the packager to stop. The
    // value is stored before the comparison, so the cancelling report is the last one in the list;
    // the default -1 matches no percentage.
    CKmzPackager::Progress_T recorder()
    {
        return [this](int percent, const CString&) {
            reports.push_back(percent);
            return percent != cancelAt;
        };
    }
    // Photos are named in the package by the id of their file record, as in "photo/p" + id +
    // ".jpg". The photo must have a record, since the pointer is not checked.
    static std::string id(const CPhoto* p) { return std::to_string(p->getFileRecord()->getId()); }

    std::unique_ptr<CPhotoManager> mgr;
    std::unique_ptr<CKmzPackager> packager;
    std::vector<CString> opened;
    bool openAnswer = true;
    std::vector<int> reports;
    int cancelAt = -1;
    CString kmz;
};
} // namespace

TEST_F(KmzTest, PackageHoldsTheKmlThenPhotosThenIconsWithoutImageFolders)
{
    // The first photo added was taken later than the second, so the expected order below would
    // fail if the photos were packed by rising time.
    CPhoto* a = add("a.jpg", "2023:07:14 09:30:12");
    CPhoto* b = add("b.jpg", "2023:07:14 09:10:00");
    a->setCaption(L"Summit");
    ASSERT_TRUE(packager->packKmz(kmz, 0, recorder(), false));
    const std::vector<Entry> entries = zipEntries(plat::wideToUtf8(kmz.str()));
    std::vector<std::string> got = names(entries);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5),
              (std::vector<std::string>{"track.kml", "photo/", "photo/p" + id(a) + ".jpg",
                                        "photo/p" + id(b) + ".jpg", "icon/"}));
    // The icon folder's walk: a subfolder's entry before its files, "image" left out.
    const auto sub = std::find(got.begin(), got.end(), "icon/sub/");
    EXPECT_LT(sub, std::find(got.begin(), got.end(), "icon/sub/b.png"));
    // A directory walk has no fixed order, so only the icon entries after the first five are
    // sorted. This has to come after the check that the subfolder precedes its file, which needs
    // the order as packed.
    std::sort(got.begin() + 5, got.end());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 5, got.end()),
              (std::vector<std::string>{"icon/flag.png", "icon/sub/", "icon/sub/b.png"}));
    EXPECT_NE(entries[0].data.find("<kml"), std::string::npos);
    // Size 0: the photo's own bytes.
    EXPECT_EQ(entries[2].data, phototest::fileText(a->getSourcePath()));
    EXPECT_STREQ(a->getFileRecord()->getCaption(), L"Summit");
    // The photos share the range from 10 to 95: after one of two, 10 + 85 * 1 / 2 gives 52 in
    // whole numbers, and after both 95.
    EXPECT_EQ(reports, (std::vector<int>{5, 10, 52, 95, 98, 100}));
}

TEST_F(KmzTest, ProgressCountsPhotosWithoutARecordAndNoPhotosGiveEmptyFolder)
{
    std::vector<CPhoto*> chosen;
    for (int i = 0; i < 3; ++i)
        chosen.push_back(add("p" + std::to_string(i) + ".jpg", "2023:07:14 09:3" + std::to_string(i) + ":00"));
    // Made without a project, this photo gets no file record. It still takes a step of the
    // progress, so four photos give 31, 52, 73 and 95, but only three files reach the package.
    CPhoto loose(photo("loose.jpg", "2023:07:14 09:50:00"), 0, 0, nullptr, nullptr);
    ASSERT_FALSE(loose.getFileRecord());
    chosen.insert(chosen.begin() + 1, &loose);
    ASSERT_TRUE(packager->packKmzForTracks(kmz, {}, chosen, 0, recorder(), false));
    EXPECT_EQ(reports, (std::vector<int>{5, 10, 31, 52, 73, 95, 98, 100}));
    int photos = 0;
    // The prefix includes the "p" of the file names, so the "photo/" folder entry itself is not
    // counted.
    for (const Entry& e : zipEntries(plat::wideToUtf8(kmz.str())))
        photos += e.name.rfind("photo/p", 0) == 0;
    EXPECT_EQ(photos, 3);

    reports.clear();
    // Without photos no step falls between 10 and 98, yet the empty photo folder still gets its
    // entry.
    ASSERT_TRUE(packager->packKmzForTracks(kmz, {}, {}, 0, recorder(), false));
    EXPECT_EQ(reports, (std::vector<int>{5, 10, 98, 100}));
    const std::vector<std::string> got = names(zipEntries(plat::wideToUtf8(kmz.str())));
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[1], "photo/");
    EXPECT_EQ(got[2], "icon/");
}

TEST_F(KmzTest, CancelOrNoProjectLeavesNothingBehind)
{
    add("a.jpg", "2023:07:14 09:30:12");
    add("b.jpg", "2023:07:14 09:40:12");
    add("c.jpg", "2023:07:14 09:50:12");
    CPhotoManager none([] { return static_cast<hxlDoc_C*>(nullptr); });
    CKmzPackager noProject(none, [](const CString&) { return true; });
    const std::set<std::string> before = workFolders();
    // With three photos the second report is 10 + 85 * 2 / 3, which is 66 in whole numbers. A
    // change in the number of photos above moves this value, and the cancel would then not happen.
    cancelAt = 66; // the second photo's report
    EXPECT_FALSE(packager->packKmz(kmz, 0, recorder(), false));
    EXPECT_EQ(reports.back(), 66);
    EXPECT_FALSE(fs::exists(plat::wideToUtf8(kmz.str())));
    EXPECT_EQ(workFolders(), before);

    // An empty progress function is accepted; the pack fails here because the manager's callback
    // gives no project.
    EXPECT_FALSE(noProject.packKmz(kmz, 0, {}, false));
    EXPECT_FALSE(fs::exists(plat::wideToUtf8(kmz.str())));
    EXPECT_EQ(workFolders(), before);
}

TEST_F(KmzTest, AFailedPackageKeepsTheFileItWouldReplaceAndNamesThePhotoNotCopied)
{
    const std::string target = plat::wideToUtf8(kmz.str());
    std::ofstream(target) << "the package made last week";
    CPhoto* a = add("a.jpg", "2023:07:14 09:30:12");
    add("b.jpg", "2023:07:14 09:40:12");
    // The source goes after the photo was added, so the failure comes only when the package is
    // made. One photo that cannot be copied fails the whole package, although the other is still
    // there.
    fs::remove(plat::wideToUtf8(a->getSourcePath().str()));
    EXPECT_FALSE(packager->packKmz(kmz, 0, {}, false));
    EXPECT_EQ(packager->getFailedPhotos(), std::vector<CString>{L"a.jpg"});
    EXPECT_EQ(phototest::fileText(kmz), "the package made last week");

    // Whole, it replaces the file; nothing is left beside it either way.
    mgr->removePhoto(a);
    ASSERT_TRUE(packager->packKmz(kmz, 0, {}, false));
    // The list of failed photos belongs to the latest pack: the name from the failed one must be
    // gone.
    EXPECT_TRUE(packager->getFailedPhotos().empty());
    EXPECT_EQ(names(zipEntries(target))[0], "track.kml");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"b.jpg", "out.kmz"}));
}

TEST_F(KmzTest, WithRecordedTracksThePackageShowsThemAndThePhotosPlaceMarks)
{
    // A recorded track of another project file, and a photo placed on it.
    struct Tracks : projtest::ProjectTest
    {
        // testing::Test declares TestBody pure virtual, so it needs a body before the fixture can
        // be made as a local object. gtest does not run such an object, which is why SetUp is
        // called by hand.
        void TestBody() override {}
    } tracks;
    tracks.SetUp();
    hxlLine_C* recorded = hxlCreateLine(tracks.doc.get(), L"Morning run", tracks.type, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        // Three points one minute apart from 09:30:00, with longitudes 8.5, 8.501 and 8.502. The
        // photo below, taken at 09:31:00, falls on the middle one, and the text "8.502" looked for
        // in the KML is the last one.
        hxlFileTime_S t{};
        t.setUnixTime(1689327000 + i * 60, 0);
        hxlInsertWayPointWithGps(tracks.doc.get(), recorded, {0, 0}, {8.5 + i * 0.001, 47.25, 400}, nullptr,
                                 nullptr, false, 0, 0, {}, t.high, t.low, 50, 0, 0, 0);
    }
    recorded->setTimeRange(0, 1);
    mgr->setTrackSource([recorded] { return std::vector<hxlLine_C*>{recorded}; });
    CPhoto* a = add("a.jpg", "2023:07:14 09:31:00");
    mgr->matchPhotosToTracks();
    ASSERT_TRUE(a->getPlaceMark());
    ASSERT_TRUE(packager->packKmz(kmz, 0, {}, false));
    const std::string kml = zipEntries(plat::wideToUtf8(kmz.str()))[0].data;
    EXPECT_NE(kml.find("Morning run"), std::string::npos);
    EXPECT_NE(kml.find("8.502"), std::string::npos) << "the track's points";
    EXPECT_NE(kml.find("a.jpg"), std::string::npos) << "the photo's place mark";
    // The recorded line belongs to a local project that goes at the end of this body, while the
    // manager lives until TearDown, so the manager is emptied while the line still exists.
    mgr->clearAll();
}

TEST_F(KmzTest, OpenModeOpensTheKmlAndCopiesEveryPhotoMeanwhile)
{
    CPhoto* a = add("a.jpg", "2023:07:14 09:30:12");
    CPhoto* b = add("b.jpg", "2023:07:14 09:40:12");
    ASSERT_TRUE(packager->exportKmz(0));
    ASSERT_EQ(opened.size(), 1u);
    const std::string folder = plat::wideToUtf8(opened[0].str());
    ASSERT_EQ(folder.substr(folder.size() - 10), "/track.kml");
    // Despite its name, folder holds the whole path of the KML; cutting the ten characters of
    // "/track.kml" leaves the work folder.
    const std::string w = folder.substr(0, folder.size() - 10);
    // The list may change while the worker copies: it works on its own snapshot.
    add("c.jpg", "2023:07:14 09:50:12");
    mgr->removePhoto(b);
    // exportKmz returns while the worker may still be copying, so the files can be checked only
    // after this wait.
    packager->waitForCopies();
    EXPECT_TRUE(fs::exists(w + "/photo/p" + id(a) + ".jpg"));
    EXPECT_TRUE(fs::exists(w + "/icon/flag.png"));
    EXPECT_FALSE(fs::exists(plat::wideToUtf8(kmz.str())));

    openAnswer = false;
    // The first open's folder is in this snapshot, so the equal sets show both that the refused
    // open removed its own folder and that the earlier one stayed.
    const std::set<std::string> before = workFolders();
    EXPECT_FALSE(packager->exportKmz(0));
    EXPECT_EQ(workFolders(), before);
    // The viewer's folder goes with the packager, not before.
    packager.reset();
    EXPECT_FALSE(fs::exists(w));
}

TEST_F(KmzTest, ProjectCommandsReachThePhotosByPath)
{
    CPhoto* a = add("a.jpg", "2023:07:14 09:30:12");
    add("b.jpg", "2023:07:14 09:40:12");
    CPhotoProjectExport exporter(*mgr, *packager);
    prjCmdObj_C prj({&exporter, {}, {}});
    // Photos are chosen by source path. A path that belongs to no photo is passed over without
    // failing the command, and the second photo stays out because it is not named.
    CmdResult* r = prj.exportKmz(kmz, {}, {a->getSourcePath(), L"/none.jpg"}, 0);
    EXPECT_EQ(r->code, 1);
    std::vector<std::string> photos;
    for (const Entry& e : zipEntries(plat::wideToUtf8(kmz.str())))
        if (e.name.rfind("photo/p", 0) == 0)
            photos.push_back(e.name);
    EXPECT_EQ(photos, (std::vector<std::string>{"photo/p" + id(a) + ".jpg"}));
    EXPECT_EQ(prj.viewInGoogleEarth()->code, 1);
    // Only the view command reaches the viewer; the export to a file before it opened nothing.
    EXPECT_EQ(opened.size(), 1u);
}
