// Photos read through the tag tool's listing, bound to real file records.
#include "LapTimer/photo/PhotoFixture.h"

#include "PlaceMarkFields.h"
#include "hxlDb.h"
#include "hxlFile.h"
#include "hxlPOI.h"
#include "hxlProp.h"

using phototest::fileTime;

namespace
{
// Checks how a CPhoto takes its time, position, orientation and camera from the tag tool's text
// listing, and how changes travel back to the file and to the database record. A source file is
// made first, a CPhoto is opened on it, and then the object, its record and the file on disk are
// compared. The write tests also inspect the arguments the tool last received. The tool and the
// file replacer are set outside the photo object, so swapping one affects the calls that follow
// it.
struct PhotoReadTest : phototest::PhotoTest
{
};
} // namespace

TEST_F(PhotoReadTest, ReadsTheListingOfAPrivateCopyAndBindsARecord)
{
    // The leading dash, spaces, quotes and non-ASCII letters would be misread if the name reached
    // the tool as an option or passed through a shell.
    const CString path = photo("-a b 'q' \"Fötö\".jpg", "2023:07:14 09:30:12",
                               gps(-33.8568, -70.5) + "Orientation : 6\nCamera Model Name : X1\n");
    CPhoto p(path, 30, -60, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    // The first offset, 30 minutes, is added to the tag time: 09:30:12 becomes 10:00:12, while
    // getTime() keeps the tag's own value.
    EXPECT_EQ(p.getAdjustedTime(), fileTime(1689327012 + 30 * 60));
    double lat = 0, lon = 0, alt = 0;
    EXPECT_TRUE(p.getPosition(&lat, &lon, &alt));
    EXPECT_DOUBLE_EQ(lat, -33.8568);
    EXPECT_DOUBLE_EQ(lon, -70.5);
    EXPECT_TRUE(p.hasStoredPosition());
    EXPECT_FALSE(p.isPositionChanged());
    EXPECT_EQ(p.getOrientation(), 6);
    EXPECT_EQ(p.getCameraModel(), CString(L"X1"));
    EXPECT_EQ(p.getName(), CString(L"-a b 'q' \"Fötö\".jpg"));
    // Offsets: first minus second, 90 minutes on.
    EXPECT_EQ(p.getTimeText(), CString(L"11:00:12"));

    hxlFile_C* record = p.getFileRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getKind(), hxlFile_C::kindPhoto);
    EXPECT_STREQ(record->getPath(), path);
    // The record's id goes into the name, so exported files stay apart even when two sources share
    // a file name.
    EXPECT_EQ(p.getExportName(L"p"), CString(L"p") + CString(std::to_wstring(record->getId())) + L".jpg");
    p.setCaption(L"Start");
    EXPECT_STREQ(record->getCaption(), L"Start");
    // The tool left nothing beside the user's file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/-a b 'q' \"Fötö\".exif"));
}

TEST_F(PhotoReadTest, WhatTheListingLeavesOut)
{
    // Stored higher than wide: the orientation tag is not taken.
    const std::string portrait = dir + "/portrait.jpg";
    // The listing lines are written as the file's own text. With 3000 by 4000 the height is the
    // larger side, so orientation 6 is reported as 0.
    std::ofstream(portrait) << "Image Width : 3000\nImage Height : 4000\nOrientation : 6\n";
    CPhoto upright(CString(plat::utf8ToWide(portrait)), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(upright.hasExif());
    EXPECT_EQ(upright.getOrientation(), 0);
    EXPECT_FALSE(upright.hasStoredPosition());

    // No image size (not an image the tool knows), a failing tool, a missing file: no photo and
    // no record.
    const std::string text = dir + "/notes.jpg";
    std::ofstream(text) << "Date/Time Original : 2023:07:14 09:30:12\n";
    CPhoto notImage(CString(plat::utf8ToWide(text)), 0, 0, nullptr, doc.get());
    EXPECT_FALSE(notImage.hasExif());
    CPhoto missing(CString(plat::utf8ToWide(dir + "/gone.jpg")), 0, 0, nullptr, doc.get());
    EXPECT_FALSE(missing.hasExif());
    // /bin/false exits with an error whatever it is given, so the photo below fails because of the
    // tool and not because of its file.
    photoTagTool() = CExifToolRunner(L"/bin/false");
    CPhoto failed(photo("a.jpg", "2023:07:14 09:30:12"), 0, 0, nullptr, doc.get());
    EXPECT_FALSE(failed.hasExif());
    EXPECT_EQ(failed.getFileRecord(), nullptr);
    utList_C files;
    // The count of 1 is the record of the portrait photo, which shows that the three photos
    // without tags added none.
    EXPECT_EQ(hxlListFiles(doc.get(), files, 0), 1);
}

TEST_F(PhotoReadTest, SocialLinksLiveInTheRecordAndAreReadOnlyWhenAllThreeAreThere)
{
    CPhoto p(photo("p.jpg", "2023:07:14 09:30:12"), 0, 0, nullptr, doc.get());
    CString id, src, thumb;
    EXPECT_FALSE(p.getSocialLinks(id, src, thumb));
    ASSERT_TRUE(p.setSocialLinks(L"17", L"https://example.net/p.jpg", L"https://example.net/t.jpg"));
    // The second call must replace the first set of values. If it added a second set, deleting one
    // fbThumb further down would leave another to be found.
    ASSERT_TRUE(p.setSocialLinks(L"18", L"https://example.net/p.jpg", L"https://example.net/t.jpg"));
    // A photo made again on the same record finds them.
    CPhoto again(p.getSourcePath(), 0, 0, p.getFileRecord(), doc.get());
    ASSERT_TRUE(again.getSocialLinks(id, src, thumb));
    EXPECT_EQ(id, CString(L"18"));
    EXPECT_EQ(src, CString(L"https://example.net/p.jpg"));
    EXPECT_EQ(thumb, CString(L"https://example.net/t.jpg"));
    // Two of three are no links.
    hxlDb_C* db = p.getFileRecord()->getDb();
    db->deleteRecord(db->findPropertyByScan(HXL_PROPTEXT, p.getFileRecord(), L"fbThumb"), false);
    EXPECT_FALSE(p.getSocialLinks(id, src, thumb));
    // Without a document there is no record to hold the links, so storing them has to report
    // failure.
    CPhoto loose(p.getSourcePath(), 0, 0, nullptr, nullptr);
    EXPECT_FALSE(loose.setSocialLinks(L"1", L"2", L"3"));
}

TEST_F(PhotoReadTest, APositionOffTheGlobeIsNoPosition)
{
    // Latitude 95 lies beyond the pole at 90. The position alone is dropped; the rest of the photo
    // still counts as read.
    CPhoto p(photo("off.jpg", "2023:07:14 09:30:12", gps(95, 8)), 0, 0, nullptr, doc.get());
    ASSERT_TRUE(p.hasExif());
    EXPECT_FALSE(p.hasStoredPosition());
}

TEST_F(PhotoReadTest, PlaceMarkByHandIsMarkedAndFoundAgain)
{
    hxlType_C* marks = getPlaceMarkType(doc.get());
    hxlPOI_C* a = hxlCreatePOI(doc.get(), L"a", marks, {0, 0}, {8, 47, 0}, nullptr, false);
    hxlPOI_C* b = hxlCreatePOI(doc.get(), L"b", marks, {0, 0}, {8, 47, 0}, nullptr, false);
    CPhoto p(photo("p.jpg", "2023:07:14 09:30:12"), 0, 0, nullptr, doc.get());
    p.setPlaceMark(a, false);
    EXPECT_FALSE(isManualBound(a));
    // Binding to b also releases a, so a photo has one place mark at a time. The flag marks b as
    // chosen by hand, which the binding to a was not.
    p.setPlaceMark(b, true);
    EXPECT_TRUE(isManualBound(b));
    EXPECT_TRUE(p.isBoundByHand());
    EXPECT_EQ(getPhotoOfPoi(a), nullptr);
    // The lookup gives back the address of this very object, not a copy, so the pointer is good
    // only as long as p lives.
    EXPECT_EQ(getPhotoOfPoi(b), &p);
    p.setPlaceMark(nullptr, false);
    EXPECT_EQ(getPhotoOfPoi(b), nullptr);
}

namespace
{
// Stands in for the last step of a write, the move over the source, and refuses it without
// touching either path.
bool failingRename(const CString&, const CString&)
{
    return false;
}

// The replacer is a plain function without captures, so the path it saw is left here for the test
// to read.
CString g_stagedFrom;
// Does the real move, so the write can succeed while the source path is noted. The error code form
// of rename turns a failure, such as paths on two file systems, into false instead of an
// exception.
bool recordingRename(const CString& from, const CString& to)
{
    g_stagedFrom = from;
    std::error_code ec;
    std::filesystem::rename(plat::wideToUtf8(from.str()), plat::wideToUtf8(to.str()), ec);
    return !ec;
}
} // namespace

TEST_F(PhotoReadTest, TimeShiftRewritesTheSourceThroughAPrivateCopy)
{
    const CString path = photo("-shift me.jpg", "2023:07:14 09:30:12");
    CPhoto p(path, 0, 0, nullptr, doc.get());
    // Shifts count in units of 100 nanoseconds: 86400 seconds times 10,000,000 gives
    // 864,000,000,000.
    ASSERT_TRUE(p.shiftTime(-864000000000LL)); // one day back
    EXPECT_EQ(p.getTime(), fileTime(1689327012 - 86400));
    const std::vector<std::string> args = phototest::lastWriteArgs();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "-DateTimeOriginal=2023:07:13 09:30:12");
    // The marker ends the options, so a path after it is taken as a file even if it starts with a
    // dash.
    EXPECT_EQ(args[1], "--");
    EXPECT_NE(args[2], plat::wideToUtf8(path.str())); // never the user's file itself
    // Read again from the rewritten source.
    EXPECT_EQ(CPhoto(path, 0, 0, nullptr, doc.get()).getTime(), fileTime(1689327012 - 86400));
    EXPECT_FALSE(std::filesystem::exists(plat::wideToUtf8(path.str()) + ".t"));
    // The rewritten copy waits in a folder of ours, never in the user's folder.
    setPhotoFileReplacer(&recordingRename);
    ASSERT_TRUE(p.shiftTime(600000000LL));
    setPhotoFileReplacer(nullptr);
    const std::filesystem::path staged(plat::wideToUtf8(g_stagedFrom.str()));
    EXPECT_NE(staged.parent_path(), std::filesystem::path(dir));
    // The staging folder must go as well, not just the file moved out of it, or each write would
    // leave an empty folder behind.
    EXPECT_FALSE(std::filesystem::exists(staged.parent_path()));
}

TEST_F(PhotoReadTest, PositionWritesOnlyWhatChangedWithItsReferences)
{
    const CString path = photo("pos.jpg", "2023:07:14 09:30:12");
    CPhoto p(path, 0, 0, nullptr, doc.get());
    const std::string before = phototest::fileText(path);
    EXPECT_TRUE(p.writePosition()); // nothing set: nothing written
    EXPECT_EQ(phototest::fileText(path), before);
    EXPECT_TRUE(phototest::lastWriteArgs().empty());

    // Zero is the edge case: N and E need a value above zero, so 0 gives S and W, whereas altitude
    // reference 1 needs a value below zero, so 0 gives 0.
    const struct
    {
        double lat, lon, alt;
        std::vector<std::string> refs;
    } cases[] = {
        {0, 0, 0, {"-GPSLatitudeRef=S", "-GPSLongitudeRef=W", "-GPSAltitudeRef=0"}},
        {25.5, -80.25, -3, {"-GPSLatitudeRef=N", "-GPSLongitudeRef=W", "-GPSAltitudeRef=1"}},
        {-33.85, 151.2, 40, {"-GPSLatitudeRef=S", "-GPSLongitudeRef=E", "-GPSAltitudeRef=0"}},
    };
    for (const auto& c : cases)
    {
        p.setPosition(c.lat, c.lon, c.alt);
        ASSERT_TRUE(p.writePosition());
        EXPECT_FALSE(p.isPositionChanged());
        EXPECT_TRUE(p.hasStoredPosition());
        const std::vector<std::string> args = phototest::lastWriteArgs();
        ASSERT_EQ(args.size(), 9u);
        EXPECT_EQ(args[0], "-GPSVersionID=2.2.0.0");
        EXPECT_EQ((std::vector<std::string>{args[1], args[3], args[5]}), c.refs) << c.lat;
    }
    // The last case set -33.85. The value is written without its sign, which the S reference
    // carries, and with six decimals.
    EXPECT_EQ(phototest::lastWriteArgs()[2], "-GPSLatitude=33.850000");
}

TEST_F(PhotoReadTest, AFailedWriteLeavesTheSourceAndTheTime)
{
    const CString path = photo("keep.jpg", "2023:07:14 09:30:12");
    CPhoto p(path, 0, 0, nullptr, doc.get());
    const std::string before = phototest::fileText(path);
    setPhotoFileReplacer(&failingRename);
    EXPECT_FALSE(p.shiftTime(600000000LL));
    setPhotoFileReplacer(nullptr);
    // A failing tool need not end a write, since a real TIFF can still be written through the
    // library. This source gets through neither way.
    photoTagTool() = CExifToolRunner(L"/bin/false");
    EXPECT_FALSE(p.shiftTime(600000000LL));
    p.setPosition(1, 2, 3);
    EXPECT_FALSE(p.writePosition());
    // The new position stays pending after the failure, so a later writePosition() still has
    // something to write.
    EXPECT_TRUE(p.isPositionChanged());
    EXPECT_EQ(p.getTime(), fileTime(1689327012));
    EXPECT_EQ(phototest::fileText(path), before);
    EXPECT_FALSE(std::filesystem::exists(plat::wideToUtf8(path.str()) + ".t"));
}
