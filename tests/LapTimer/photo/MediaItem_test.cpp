// Media items over real files and a real project store.
#include "LapTimer/project/ProjectFixture.h"

#include "MediaItem.h"
#include "PhotoTimeText.h"
#include "hxlFile.h"
#include "hxlFileTime.h"
#include "hxlPOI.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace
{
// Gives each test its own folder of files with chosen write times, next to the project store of
// the base fixture.
struct MediaItemTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        dir = testenv::makeTempDir("media");
    }
    // A file written at the given UTC time.
    CString file(const std::string& name, int64_t unixSeconds)
    {
        const std::string p = dir + "/" + name;
        std::ofstream(p) << "data";
        // utimensat takes the access time first and the write time second. Both get zero
        // nanoseconds, so the time read back can be compared exactly with a whole second.
        const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        return CString(plat::utf8ToWide(p));
    }
    static uint64_t fileTime(int64_t unixSeconds)
    {
        hxlFileTime_S t{};
        t.setUnixTime(unixSeconds, 0);
        return t.value();
    }
    std::string dir;
};
} // namespace

TEST_F(MediaItemTest, TellsMediaAndVideoByTheLastExtension)
{
    // Case does not matter and only the text after the last dot counts: "x.mp4.txt" is no media
    // file, and neither is "mp4", which has no dot. Sound and "dvr-ms" files are media without
    // being video.
    const struct
    {
        const char* name;
        bool media;
        bool video;
    } cases[] = {{"Movie.MP4", true, true},  {"clip.Mov", true, true}, {"a.dvr-ms", true, false},
                 {"song.WMA", true, false},  {"a.jpg", false, false},  {"mp4", false, false},
                 {"x.mp4.txt", false, false}};
    for (const auto& c : cases)
    {
        CMediaItem item(file(c.name, 0), 0, 0, nullptr, doc.get());
        EXPECT_EQ(item.isMediaFile(), c.media) << c.name;
        EXPECT_EQ(item.isVideo(), c.video) << c.name;
        // Only media files get a name and a record.
        EXPECT_EQ(item.getFileRecord() != nullptr, c.media) << c.name;
        EXPECT_EQ(item.getName().IsEmpty(), !c.media) << c.name;
    }
    utList_C media;
    // The four media names of the table. Their items are gone after each pass of the loop, so the
    // records in the project outlive them.
    EXPECT_EQ(hxlListFiles(doc.get(), media, hxlFile_C::kindMedia), 4);
}

TEST_F(MediaItemTest, BindsARecordAndTakesTheFilesWriteTime)
{
    const CString path = file("Ä clip.mp4", 1689296400); // 2023-07-14 01:00:00 UTC
    // The second offset is in minutes and is subtracted: 01:00 UTC less -480 minutes gives 09:00
    // on the same day. Adding it would show 17:00 on the day before.
    CMediaItem item(path, 15, -480, nullptr, doc.get());
    hxlFile_C* record = item.getFileRecord();
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->getName(), L"Ä clip.mp4");
    EXPECT_STREQ(record->getPath(), path);
    EXPECT_EQ(record->getKind(), hxlFile_C::kindMedia);
    // The record leads back to the item that uses it, so the item can be found from the record.
    EXPECT_EQ(record->getRuntimeObject(), &item);
    EXPECT_EQ(item.getTime(), fileTime(1689296400));
    // The second offset moves the texts; the first is kept for the manager only.
    EXPECT_EQ(item.getTimeText(), CString(L"09:00:00"));
    EXPECT_EQ(item.getDateText(), CString(L"07/14/23"));

    // A given record is used, not a second one made.
    CMediaItem again(path, 0, 0, record, doc.get());
    EXPECT_EQ(again.getFileRecord(), record);
    utList_C media;
    EXPECT_EQ(hxlListFiles(doc.get(), media, 0), 1);

    // No file: time 0, still a media item.
    CMediaItem missing(CString(plat::utf8ToWide(dir + "/gone.avi")), 0, 0, nullptr, doc.get());
    EXPECT_EQ(missing.getTime(), 0u);
    EXPECT_TRUE(missing.getFileRecord());
}

TEST_F(MediaItemTest, TimeShiftLeavesTheFileAlone)
{
    const CString path = file("a.mov", 1700000000);
    CMediaItem item(path, 0, 0, nullptr, doc.get());
    // The shift is in units of 100 nanoseconds: 36,000,000,000 of them are 3600 seconds.
    EXPECT_TRUE(item.shiftTime(-36000000000LL)); // one hour back
    EXPECT_EQ(item.getTime(), fileTime(1700000000 - 3600));
    EXPECT_EQ(readFileWriteTime(path), fileTime(1700000000));
}

TEST_F(MediaItemTest, PlaceMarkTagsTheRecordAsItsOnlyPoint)
{
    hxlType_C* marks = hxlType_C::Create(doc.get(), L"Place Mark", L"", nullptr, nullptr, 9, true);
    hxlPOI_C* a = hxlCreatePOI(doc.get(), L"a", marks, {0, 0}, {8, 47, 0}, nullptr, false);
    hxlPOI_C* b = hxlCreatePOI(doc.get(), L"b", marks, {0, 0}, {8, 47, 0}, nullptr, false);
    ASSERT_TRUE(a && b);
    {
        // The block ends the item's life before the check after it, while both points still exist.
        CMediaItem item(file("v.avi", 0), 0, 0, nullptr, doc.get());
        item.setPlaceMark(a);
        // Setting a second point must release the first; otherwise the record would list two
        // points and both would answer with this item.
        item.setPlaceMark(b);
        EXPECT_EQ(getMediaOfPoi(a), nullptr);
        EXPECT_EQ(getMediaOfPoi(b), &item);
        utList_C pois;
        EXPECT_EQ(item.getFileRecord()->listPOIs(pois), 1);
        item.setPosition(47.1, 8.2, 400);
        double lat = 0, lon = 0, alt = 0;
        EXPECT_TRUE(item.getPosition(&lat, &lon, &alt));
        EXPECT_EQ(lat, 47.1);
        EXPECT_EQ(lon, 8.2);
    }
    // A deleted item no longer answers for its point.
    EXPECT_EQ(getMediaOfPoi(b), nullptr);

    CMediaItem item(file("w.avi", 0), 0, 0, nullptr, doc.get());
    item.setPlaceMark(a);
    // Null takes the place mark away and must also clear the tag on the point, not just the item's
    // own pointer, as the lookup from the point shows.
    item.setPlaceMark(nullptr);
    EXPECT_EQ(getMediaOfPoi(a), nullptr);
    EXPECT_EQ(item.getPlaceMark(), nullptr);
}
