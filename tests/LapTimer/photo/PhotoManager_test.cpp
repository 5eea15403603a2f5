// The photo manager over a real project store: loading, the lists and their cursors, removal,
// and the geotagging that places photos and media items on the recorded tracks.
#include "LapTimer/photo/PhotoFixture.h"

#include "MediaItem.h"
#include "PhotoManager.h"
#include "PlaceMarkFields.h"
#include "hxlFile.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"

#include <fcntl.h>

namespace fs = std::filesystem;
using phototest::fileTime;

namespace
{
constexpr int64_t kStart = 1689325200; // 2023-07-14 09:00:00 UTC

// Each test gets a fresh manager over the project document from the base class. Photos come from
// listing files written by photo(), so a photo's time and position are known exactly and the
// expected matches can be worked out by hand.
struct ManagerTest : phototest::PhotoTest
{
    void SetUp() override
    {
        PhotoTest::SetUp();
        // The manager asks for the document through this callback instead of being given a
        // pointer. Both callbacks use this fixture, so the manager must not outlive it.
        mgr = std::make_unique<CPhotoManager>([this] { return doc.get(); },
                                              [this](const CString& name) {
                                                  // Asks are logged so that tests can count them. The
                                                  // added "1" lets a style check tell the returned
                                                  // icon name from the one asked for: "camera" must
                                                  // end up as "camera1.png".
                                                  iconAsks.push_back(name);
                                                  return name + L"1";
                                              });
    }
    void TearDown() override
    {
        // The manager goes first, while the document its callback reads still exists and before
        // the base class puts the default tool runner back.
        mgr.reset();
        PhotoTest::TearDown();
    }
    // Formats the time the way the listing states it; kStart becomes "2023:07:14 09:00:00".
    static std::string stamp(int64_t unixSeconds)
    {
        const time_t t = unixSeconds;
        std::tm parts{};
        // UTC, not local time, so that the expected matches do not depend on the time zone of the
        // test machine.
        gmtime_r(&t, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts);
        return text;
    }
    // A timed track: a point every minute from kStart, moving east 0.001 degrees a minute.
    hxlLine_C* track(int minutes) { return trackIn(doc.get(), type, minutes); }
    // Takes the document and line type as arguments so that a track can also be built in a second
    // project.
    static hxlLine_C* trackIn(hxlDoc_C* in, hxlType_C* lineType, int minutes)
    {
        hxlLine_C* line = hxlCreateLine(in, L"session", lineType, nullptr, nullptr);
        // Longitude encodes the minute, so a matched position reads back as a time: 8.020 is
        // 09:20, and a track of 60 minutes ends at 8.059, 09:59.
        for (int i = 0; i < minutes; ++i)
        {
            hxlFileTime_S t{};
            t.setUnixTime(kStart + i * 60, 0);
            hxlInsertWayPointWithGps(in, line, {0, 0}, {8 + i * 0.001, 47, 400}, nullptr, nullptr, false, 0,
                                     0, {}, t.high, t.low, 50, 0, 0, 0);
        }
        // The line's start is set to the value 1, not to the time of its first point; the matches
        // expected below come from the points' own times.
        line->setTimeRange(0, 1);
        return line;
    }
    // Writes the photo file and adds it in one step. Minutes may be negative for a photo taken
    // before the track begins. Use a new name for each photo in a test, as the manager finds
    // photos again by their path.
    CPhoto* shoot(const std::string& name, int64_t minutesFromStart, const std::string& extra = "")
    {
        return mgr->addPhoto(photo(name, stamp(kStart + minutesFromStart * 60), extra));
    }
    std::vector<hxlPOI_C*> pois()
    {
        utList_C list;
        // No type filter and a default box, so place marks made by the user are listed along with
        // the automatic ones.
        doc->listPOIs(list, nullptr, zqGeoBox_C());
        std::vector<hxlPOI_C*> out;
        for (utListNode_S* pos = list.headPosition(); pos;)
            out.push_back(static_cast<hxlPOI_C*>(list.getNext(pos)));
        return out;
    }
    static double lonOf(const CPhoto* p)
    {
        // Zeros to start with, so a position that is not filled in fails the comparisons with 8.0
        // and more.
        double lat = 0, lon = 0, alt = 0;
        p->getPosition(&lat, &lon, &alt);
        return lon;
    }
    std::unique_ptr<CPhotoManager> mgr;
    std::vector<CString> iconAsks;
};

int onNotify(int, unsigned code, void* data, void* user)
{
    // The data pointer is untyped, so the code is checked before it is read as ints. Two ints are
    // read, so a test that subscribes this listener must not broadcast the message with fewer.
    if (code == NOTIFY_TOOL_PHOTOS)
    {
        const int* d = static_cast<const int*>(data);
        static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(d[0], d[1]);
    }
    return 0;
}
} // namespace

TEST_F(ManagerTest, AddFolderReportsEachEntryAndStopsWhenAsked)
{
    photo("1.jpg", stamp(kStart + 300));
    photo("2.jpg", stamp(kStart + 100));
    std::ofstream(dir + "/3.mp4") << "video";
    photo("4.jpg", stamp(kStart + 200));
    std::vector<int> percents;
    std::vector<CString> texts;
    EXPECT_TRUE(mgr->addFolder(CString(plat::utf8ToWide(dir)), false, [&](int percent, const CString& text) {
        percents.push_back(percent);
        texts.push_back(text);
        return true;
    }));
    // With four entries, each report gives the share done before that entry: 0/4, 1/4, 2/4 and
    // 3/4. 100 is not reported.
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));
    // The text starts with the number of entries before this one, so the third entry has "2 " in
    // front of its path.
    EXPECT_EQ(texts[2], CString(L"2 ") + CString(plat::utf8ToWide(dir + "/3.mp4")));
    EXPECT_EQ(mgr->getPhotoCount(), 3);
    EXPECT_EQ(mgr->getMediaCount(), 1);
    // Sorted by time, the cursor on the first.
    ASSERT_TRUE(mgr->firstPhoto());
    // By time the order is 2.jpg (+100 s), 4.jpg (+200 s), 1.jpg (+300 s), which differs from the
    // order of the names.
    EXPECT_EQ(mgr->firstPhoto()->getName(), CString(L"2.jpg"));
    EXPECT_EQ(mgr->getCurrentPhoto(), mgr->firstPhoto());
    EXPECT_EQ(mgr->lastPhoto()->getName(), CString(L"1.jpg"));
    EXPECT_EQ(mgr->firstPhoto()->m_pNext->m_pPrev, mgr->firstPhoto());

    // The same paths again: nothing new.
    const CString one = CString(plat::utf8ToWide(dir + "/1.jpg"));
    EXPECT_EQ(mgr->addPhoto(one), mgr->findPhoto(one));
    EXPECT_EQ(mgr->getPhotoCount(), 3);

    CPhotoManager other([this] { return doc.get(); });
    // The callback agrees at 0 and 25 and refuses at 50. The two entries already agreed to stay
    // loaded, the refused one is not added, and the result is false.
    EXPECT_FALSE(other.addFolder(CString(plat::utf8ToWide(dir)), false,
                                 [](int percent, const CString&) { return percent < 50; }));
    EXPECT_EQ(other.getPhotoCount() + other.getMediaCount(), 2);
}

TEST_F(ManagerTest, AFolderReachedAgainThroughALinkIsReadOnceAndUnreadablePicturesAreNamed)
{
    photo("1.jpg", stamp(kStart + 300));
    fs::create_directories(dir + "/sub");
    photo("sub/2.jpg", stamp(kStart + 100));
    // A link back up to the parent makes a loop: a walk that followed it blindly would not end.
    fs::create_directory_symlink(dir, dir + "/sub/back");
    fs::create_directory_symlink(dir + "/sub", dir + "/again");
    // Starts as a JPEG, but neither reader can make anything of it.
    std::ofstream(dir + "/broken.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4) << "garbage";
    int reports = 0;
    EXPECT_TRUE(mgr->addFolder(CString(plat::utf8ToWide(dir)), true, [&](int, const CString&) {
        ++reports;
        return true;
    }));
    EXPECT_EQ(mgr->getPhotoCount(), 2);
    EXPECT_EQ(mgr->getMediaCount(), 0);
    // Every entry of the two real folders once, the links to them among them: 4 + 2.
    EXPECT_EQ(reports, 6);
    // Taking the list also empties it, so the second call below finds nothing.
    EXPECT_EQ(mgr->takeUnreadablePhotos(),
              std::vector<CString>{CString(plat::utf8ToWide(dir + "/broken.jpg"))});
    EXPECT_TRUE(mgr->takeUnreadablePhotos().empty());
    // The sub-folder by the first of its names in the walk, the link "again".
    ASSERT_TRUE(mgr->firstPhoto());
    EXPECT_EQ(mgr->firstPhoto()->getSourcePath(), CString(plat::utf8ToWide(dir + "/again/2.jpg")));
}

TEST_F(ManagerTest, GeotaggingMatchesTheRecordedTracksOfAnotherProjectWithoutTouchingThem)
{
    // The recorded tracks' own project file.
    struct Tracks : projtest::ProjectTest
    {
        void TestBody() override {}
    } tracks;
    // The framework runs SetUp just for the registered test, so this one has to be called here.
    tracks.SetUp();
    hxlLine_C* recorded = trackIn(tracks.doc.get(), tracks.type, 60);
    mgr->setTrackSource([recorded] { return std::vector<hxlLine_C*>{recorded}; });
    // A line of the manager's own project is no recorded track once a source is set.
    track(60)->setName(L"not recorded");
    CPhoto* p = shoot("p.jpg", 30);
    // A full day after the start, more than 23 hours past the last point and too far to match.
    CPhoto* far = shoot("far.jpg", 60 * 24);
    mgr->matchPhotosToTracks();
    ASSERT_TRUE(p->getMatchedWayPoint());
    // Both tracks have the same times and positions, so the line is what shows which of them was
    // used.
    EXPECT_EQ(p->getMatchedWayPoint()->getLine(), recorded);
    ASSERT_TRUE(p->getPlaceMark());
    EXPECT_NEAR(p->getPlaceMark()->getLongitude(), 8.030, 1e-9);
    EXPECT_FALSE(far->getPlaceMark());
    // The place mark is ours; the recorded track gets no via point pointing into our project.
    EXPECT_EQ(pois().size(), 1u);
    utList_C vias;
    EXPECT_EQ(p->getPlaceMark()->listReferringViaPoints(vias), 0);
    utList_C trackVias;
    EXPECT_EQ(tracks.db->listRecords(HXL_VP, trackVias), 0);
    // The photos point at way points of the other project, so they are dropped before its document
    // is destroyed. The track source still returns the old line afterwards, so no matching may
    // follow.
    mgr->clearAll();
    tracks.doc.reset();
}

TEST_F(ManagerTest, RemovingMovesTheCursorAndDropsAnEmptyAutomaticPlaceMark)
{
    track(60);
    // Two photos of the same minute share one place mark at 8.010, while the third gets its own at
    // 8.040.
    CPhoto* a = shoot("a.jpg", 10);
    CPhoto* b = shoot("b.jpg", 10);
    CPhoto* c = shoot("c.jpg", 40);
    mgr->sortPhotos();
    mgr->matchPhotosToTracks();
    ASSERT_TRUE(a->getPlaceMark() && a->getPlaceMark() == b->getPlaceMark());
    hxlPOI_C* shared = a->getPlaceMark();
    hxlPOI_C* own = c->getPlaceMark();
    ASSERT_TRUE(own && own != shared);

    std::vector<std::pair<int, int>> heard;
    const int id = getToolNotifyRegistry().subscribe(&onNotify, &heard);
    // The id is read before the removal, since the message is compared with it afterwards.
    const int ownId = static_cast<int>(own->getId());
    mgr->setCurrentPhoto(c);
    mgr->removePhoto(c); // the last photo: the cursor goes back
    EXPECT_EQ(mgr->getCurrentPhoto(), mgr->lastPhoto());
    EXPECT_TRUE(own->isDeleted());
    // One message in all, carrying the id of the dropped place mark.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{4, ownId}}));

    mgr->removePhoto(mgr->firstPhoto()); // one of two photos: the place mark stays
    EXPECT_FALSE(shared->isDeleted());
    EXPECT_EQ(mgr->getPhotoCount(), 1);
    EXPECT_EQ(mgr->firstPhoto(), mgr->lastPhoto());
    // The listener writes into a local vector, so it is unsubscribed before that goes out of
    // scope.
    getToolNotifyRegistry().unsubscribe(id);
    utList_C files;
    // Three photo records were made and two photos removed; their records went with them.
    EXPECT_EQ(hxlListFiles(doc.get(), files, hxlFile_C::kindPhoto), 1);
}

TEST_F(ManagerTest, LoadFromProjectKeepsPlaceMarksAndTheRecordsOfMissingFiles)
{
    track(60);
    shoot("a.jpg", 5);
    CPhoto* gone = shoot("gone.jpg", 20);
    mgr->matchPhotosToTracks();
    const CString gonePath = gone->getSourcePath();
    // The file goes but its record stays in the project, as when the user moves or deletes a
    // picture outside the program.
    std::filesystem::remove(plat::wideToUtf8(gonePath.str()));

    CPhotoManager again([this] { return doc.get(); });
    again.loadFromProject();
    EXPECT_EQ(again.getPhotoCount(), 1);
    CPhoto* a = again.firstPhoto();
    ASSERT_TRUE(a && a->getPlaceMark());
    // The second manager has run no matching, so minute 5 of the track comes from what the project
    // stored.
    EXPECT_NEAR(lonOf(a), 8.005, 1e-9);
    EXPECT_EQ(again.getCurrentPhoto(), a);
    utList_C files;
    EXPECT_EQ(hxlListFiles(doc.get(), files, hxlFile_C::kindPhoto), 2); // the unreadable one's record stays
}

TEST_F(ManagerTest, GeotaggingMatchesByTimeAndPlacesThePhotos)
{
    track(60); // 09:00 to 09:59
    CPhoto* late = shoot("late.jpg", 59 + 90);
    CPhoto* early = shoot("early.jpg", -180);
    // Too early for any track point, but with a position of its own, which is enough for a place
    // mark without a match.
    CPhoto* earlyOwn = shoot("early-own.jpg", -180, gps(46.5, 7.5));
    CPhoto* near = shoot("near.jpg", 18, "Camera Model Name : near\n");
    mgr->setTimeOffset(2); // the camera runs two minutes behind
    int run[1] = {1};
    // The broadcast starts the geotagging here; no direct call to matchPhotosToTracks is made.
    getToolNotifyRegistry().broadcast(0, NOTIFY_TOOL_PHOTOS, run);

    ASSERT_TRUE(late->getMatchedWayPoint());
    EXPECT_NEAR(lonOf(late), 8.059, 1e-9); // the last point
    EXPECT_FALSE(early->getMatchedWayPoint());
    EXPECT_FALSE(early->getPlaceMark());
    EXPECT_FALSE(earlyOwn->getMatchedWayPoint());
    ASSERT_TRUE(earlyOwn->getPlaceMark());
    EXPECT_DOUBLE_EQ(earlyOwn->getPlaceMark()->getLatitude(), 46.5);
    // Taken at minute 18, plus the offset of 2, gives minute 20 and so 8.020.
    EXPECT_NEAR(lonOf(near), 8.020, 1e-9);

    // A new automatic place mark: named after the photo, timed by its point, with a via point
    // on the track and the camera icon.
    hxlPOI_C* mark = near->getPlaceMark();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(isAutoBound(mark));
    EXPECT_STREQ(mark->getName(), L"near.jpg");
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(mark->getTimeRange(&high, &low));
    EXPECT_EQ((static_cast<uint64_t>(high) << 32) | low, fileTime(kStart + 20 * 60));
    utList_C vias;
    EXPECT_EQ(mark->listReferringViaPoints(vias), 1);
    ASSERT_TRUE(mark->getStyle());
    EXPECT_STREQ(mark->getStyle()->m_pIconName, L"camera1.png");
    EXPECT_EQ(getPhotoOfPoi(mark), near);
    EXPECT_EQ(iconAsks, std::vector<CString>{L"camera"}); // asked once for all photos
    // One each for late, earlyOwn and near; early has neither a match nor a position.
    EXPECT_EQ(pois().size(), 3u);
}

TEST_F(ManagerTest, ReuseNearbyPointsKeepHandBindingsAndCarryTextsOver)
{
    track(60);
    hxlPOI_C* cafe = hxlCreatePOI(doc.get(), L"Cafe", getPlaceMarkType(doc.get()), {0, 0},
                                  {8.030 + 0.0003, 47, 0}, nullptr, false); // about 23 m east of 09:30
    CPhoto* atCafe = shoot("cafe.jpg", 30);
    CPhoto* edited = shoot("edited.jpg", 50);
    CPhoto* byHand = shoot("hand.jpg", 10);
    mgr->matchPhotosToTracks();
    // The user's point is close enough to be reused, so no automatic mark is made, and it gets no
    // via point on the track.
    EXPECT_EQ(atCafe->getPlaceMark(), cafe);
    utList_C vias;
    EXPECT_EQ(cafe->listReferringViaPoints(vias), 0);

    hxlPOI_C* mine =
        hxlCreatePOI(doc.get(), L"Mine", getPlaceMarkType(doc.get()), {0, 0}, {9, 46, 0}, nullptr, false);
    // The flag makes this a binding by hand, which the next matching must leave alone.
    byHand->setPlaceMark(mine, true);
    hxlPOI_C* auto1 = edited->getPlaceMark();
    ASSERT_TRUE(auto1 && isAutoBound(auto1));
    auto1->setName(L"Hairpin", true);
    setPlaceMarkDescription(auto1, L"Braking too late");

    // Ten minutes on, every photo lands elsewhere: the old automatic marks must go, and the
    // edited texts come back on the new mark.
    mgr->setTimeOffset(10);
    mgr->matchPhotosToTracks();
    hxlPOI_C* auto2 = edited->getPlaceMark();
    ASSERT_TRUE(auto2);
    EXPECT_NEAR(auto2->getLongitude(), 8.059, 1e-9);
    EXPECT_STREQ(auto2->getName(), L"Hairpin");
    EXPECT_EQ(getPlaceMarkDescription(auto2), CString(L"Braking too late"));
    EXPECT_EQ(byHand->getPlaceMark(), mine);
    EXPECT_TRUE(isManualBound(mine));
    std::vector<double> lons;
    for (hxlPOI_C* p : pois())
        lons.push_back(std::round(p->getLongitude() * 1e4) / 1e4);
    std::sort(lons.begin(), lons.end());
    EXPECT_EQ(lons, (std::vector<double>{8.0303, 8.04, 8.059, 9}));

    // For an export: the photo's own mark first, then the points the user made, once each.
    utList_C chosen, marks;
    chosen.pushBack(edited);
    chosen.pushBack(byHand);
    // The café is collected although no chosen photo is bound to it. The mark at 8.040 is
    // automatic and belongs to a photo not chosen, so it is left out.
    mgr->collectPlaceMarks(chosen, marks);
    std::vector<hxlPOI_C*> got;
    for (utListNode_S* pos = marks.headPosition(); pos;)
        got.push_back(static_cast<hxlPOI_C*>(marks.getNext(pos)));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], auto2);
    // This form of is_permutation reads as many elements from the second range as the first one
    // has, so it relies on the size check above.
    EXPECT_TRUE(std::is_permutation(got.begin() + 1, got.end(), std::vector<hxlPOI_C*>{cafe, mine}.begin()));
}

TEST_F(ManagerTest, MediaItemsGetTheMediaIconAndNoTimedTrackMatchesNothing)
{
    hxlLine_C* untimed = hxlCreateLine(doc.get(), L"untimed", type, nullptr, nullptr);
    add(untimed, 8, 47);
    // The line has a start time but its point has none, so there is nothing to match against.
    untimed->setTimeRange(0x01DA0000u, 0);
    const std::string clip = dir + "/clip.mp4";
    std::ofstream(clip) << "video";
    // Access and modification time are both set to kStart, which puts the clip on the first point
    // of the track added later.
    const timespec times[2] = {{kStart, 0}, {kStart, 0}};
    utimensat(AT_FDCWD, clip.c_str(), times, 0);
    mgr->addMediaItem(CString(plat::utf8ToWide(clip)));
    CPhoto* p = shoot("p.jpg", 0);
    mgr->matchPhotosToTracks();
    EXPECT_FALSE(p->getMatchedWayPoint());
    EXPECT_FALSE(mgr->firstMediaItem()->getMatchedWayPoint());
    EXPECT_TRUE(pois().empty());

    track(10);
    mgr->matchPhotosToTracks();
    CMediaItem* item = mgr->firstMediaItem();
    ASSERT_TRUE(item->getPlaceMark());
    // The photo at the same point took it first; the media item shares it and marks its style.
    EXPECT_EQ(item->getPlaceMark(), p->getPlaceMark());
    EXPECT_STREQ(item->getPlaceMark()->getStyle()->m_pIconName, L"media1.png");
    // Over both runs each icon was asked for once.
    EXPECT_EQ(iconAsks, (std::vector<CString>{L"camera", L"media"}));
}

TEST_F(ManagerTest, TimeShiftMovesPhotosInTheirFilesAndMediaInTheProject)
{
    const CString first = photo("1.jpg", stamp(kStart));
    mgr->addPhoto(first);
    shoot("2.jpg", 60);
    const std::string clip = dir + "/clip.mp4";
    std::ofstream(clip) << "video";
    const timespec times[2] = {{kStart, 0}, {kStart, 0}};
    utimensat(AT_FDCWD, clip.c_str(), times, 0);
    mgr->addMediaItem(CString(plat::utf8ToWide(clip)));

    std::vector<CString> failed;
    // A shift of nothing is turned down with false.
    EXPECT_FALSE(mgr->shiftAllTimes(false, 0, 0, 0, 0, nullptr, &failed));
    std::vector<int> percents;
    EXPECT_TRUE(mgr->shiftAllTimes(
        false, 1, 0, 0, 0,
        [&](int percent, const CString&) {
            percents.push_back(percent);
            return true;
        },
        &failed));
    // Reports come after each of the two photos; the media item is not counted.
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(mgr->firstPhoto()->getTime(), fileTime(kStart - 86400));
    EXPECT_EQ(mgr->firstMediaItem()->getTime(), fileTime(kStart - 86400));
    // The file says so too.
    EXPECT_EQ(CPhoto(first, 0, 0, nullptr, doc.get()).getTime(), fileTime(kStart - 86400));

    // A file that cannot be written is named once; the walk goes on unless told to stop.
    photoTagTool() = CExifToolRunner(L"/bin/false");
    EXPECT_TRUE(mgr->shiftAllTimes(true, 0, 1, 0, 0, nullptr, &failed));
    EXPECT_EQ(failed, (std::vector<CString>{L"1.jpg", L"2.jpg"}));
    EXPECT_EQ(mgr->firstMediaItem()->getTime(), fileTime(kStart - 86400 + 3600));
    failed.clear();
    // The callback refuses after the first photo: 2.jpg is not tried and the media item stays put,
    // yet the call still returns true.
    EXPECT_TRUE(mgr->shiftAllTimes(
        true, 0, 1, 0, 0, [](int, const CString&) { return false; }, &failed));
    EXPECT_EQ(failed, std::vector<CString>{L"1.jpg"});
    EXPECT_EQ(mgr->firstMediaItem()->getTime(), fileTime(kStart - 86400 + 3600)); // stopped before
}

TEST_F(ManagerTest, CameraModelsAndPositionWrites)
{
    CPhoto* a = shoot("a.jpg", 0, "Camera Model Name : X1\n");
    shoot("b.jpg", 1, "Camera Model Name : X2\n");
    shoot("c.jpg", 2, "Camera Model Name : X1\n");
    shoot("d.jpg", 3);
    std::vector<CString> models;
    // a and c share X1, and d names no model, so it adds no entry.
    EXPECT_EQ(mgr->listCameraModels(models), 2);
    EXPECT_EQ(models, (std::vector<CString>{L"X1", L"X2"}));
    utList_C x1;
    EXPECT_EQ(mgr->photosOfCameraModel(x1, L"X1"), 2);

    a->setPosition(47, 8, 400);
    std::vector<CString> failed;
    mgr->writeAllPositions(nullptr, &failed);
    EXPECT_TRUE(failed.empty());
    // A successful write clears the changed mark, so a new position is needed below to have
    // something to write.
    EXPECT_FALSE(a->isPositionChanged());
    a->setPosition(47, 9, 400);
    photoTagTool() = CExifToolRunner(L"/bin/false");
    mgr->writeAllPositions(nullptr, &failed);
    // The other photos have no changed position, so no write is tried and they are not named.
    EXPECT_EQ(failed, std::vector<CString>{L"a.jpg"});
}
