/*
 * Checks the export of a track's gates as a numbered BCN file into the SHARED folder of a beacon
 * device. A temporary folder plays the mounted drive; device() takes its root from the drive list,
 * and the export returns the file name without extension, or an empty string when nothing was
 * written. The tests then look at the file's bytes, read it back through the two file readers, and
 * compare what the user was told, which the fake GUI services record.
 */
#include "BeaconDeviceExport.h"

#include "DevBcnFile.h"
#include "DevBcnRecordFile.h"
#include "LangString.h"
#include "RemovableDrives.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/WriteLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
Beacon_S gate(int type, double lat, double lon, double heading)
{
    Beacon_S b{};
    b.type = type;
    b.lat = lat;
    b.lon = lon;
    b.heading = heading;
    b.width = 30;
    return b;
}

// Only the first gate gets the given type, the others are splits (3). A count of 0 gives an empty
// list, which stands for a session without gates.
std::vector<Beacon_S> track(int firstType, int count)
{
    std::vector<Beacon_S> gates;
    for (int i = 0; i < count; ++i)
        gates.push_back(gate(i == 0 ? firstType : 3, 45.1 + i * 0.001, 7.2 + i * 0.001, 10.0 * i));
    return gates;
}

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// A fresh folder offered as the only mounted drive; the device's root comes from the drive list.
class BeaconDeviceExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().reset();
        m_drive = testenv::makeTempDir("drive");
        setRemovableDriveRoots(std::vector<CString>{CString(plat::utf8ToWide(m_drive + "/"))});
    }
    // The drive list lives outside the fixture and would otherwise still name this test's folder
    // in the next one.
    void TearDown() override { setRemovableDriveRoots(std::nullopt); }

    // front() needs a list that is not empty, which SetUp ensures.
    DeviceTarget_S device(int type) const { return {type, removableDriveRoots().front()}; }
    // The top folder depends on the device type: the tests expect C_BEACON for types 2 and 4, and
    // BEACON for type 1.
    std::string shared(const char* top = "C_BEACON") const { return m_drive + "/" + top + "/SHARED"; }
    // The OTHER names add to the folder's file count without taking a BCN number, so BCN1 stays
    // free however many are made.
    void fill(const std::string& folder, int files) const
    {
        fs::create_directories(folder);
        for (int i = 0; i < files; ++i)
            testenv::writeFile(folder + "/OTHER" + std::to_string(i) + ".BIN", "x");
    }
    std::vector<CString> messages() const { return testenv::testGuiServices().messages(); }

    std::string m_drive;
};

TEST_F(BeaconDeviceExportTest, ClosedTrackFileEqualsTheGoldenBytesAndReadsBack)
{
    const std::vector<Beacon_S> gates = {gate(0, 45.5, 7.25, 90), gate(3, 45.123456789, 7.456, 30),
                                         gate(3, 45.2, 7.3, 180)};
    // The third argument asks for the success message; with false, as in the next test, a good
    // export is silent. Refusals are reported either way.
    EXPECT_EQ(exportBeaconsToDevice(device(2), false, true, gates), CString(L"BCN1"));
    const std::string path = shared() + "/BCN1.BIN";
    EXPECT_EQ(testenv::readAll(path), testenv::readAll(std::string(LAPMIRA_SOURCE_DIR) +
                                                       "/tests/fixtures/beacons/closed-3-gates.bin"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], lang(395) + L" (BCN1)");

    CDevBcnFile file;
    ASSERT_TRUE(file.load(plat::utf8ToWide(path).c_str()));
    ASSERT_EQ(file.getCount(), 3);
    // 50 is read back although gate() sets a width of 30.
    EXPECT_EQ(file.getWidth(), 50);
    // Coordinates are stored as float, so the expected value needs the same rounding. Near 45 the
    // steps are about 0.000004 degree, roughly 0.4 m.
    EXPECT_EQ(file.getEntry(1).lat, static_cast<float>(45.123456789));
    // The type follows from position, gate count and open flag alone: on a closed track the first
    // gate is start/finish and the last is still a split.
    EXPECT_EQ(CDevBcnFile::gateType(0, 3, file.getOpenTrackFlag()), 0);
    EXPECT_EQ(CDevBcnFile::gateType(2, 3, file.getOpenTrackFlag()), 3);
}

TEST_F(BeaconDeviceExportTest, OpenTrackNamesItsSplitsAndFinishAndReadsBackAsStartToFinish)
{
    EXPECT_EQ(exportBeaconsToDevice(device(4), false, false, track(1, 4)), CString(L"BCN1"));
    EXPECT_TRUE(messages().empty());
    const std::string bytes = testenv::readAll(shared() + "/BCN1.BIN");
    // A 136-byte header and 12 bytes per gate, 184 in total for four gates.
    ASSERT_EQ(bytes.size(), 136u + 4 * 12);
    // The length is given because the text holds zero bytes and would otherwise end after "User
    // track": 11 + 15 + 16 + 29 = 71. The literal is split before the 2 since "\02" would be read
    // as one octal character.
    const std::string text("User track\0OT(Open Track)\0With Start Line\0"
                           "2 splits and S3 = Finish Line",
                           71);
    EXPECT_EQ(bytes.substr(0, text.size()), text);
    // The text area is 128 bytes long, so the remaining 57 must be zero.
    EXPECT_EQ(bytes.substr(text.size(), 128 - text.size()), std::string(128 - text.size(), '\0'));
    EXPECT_EQ(bytes.substr(128, 8), std::string("TRA\0\1\0\0\0", 8));

    CDevBcnRecordFile records;
    records.read(plat::utf8ToWide(shared() + "/BCN1.BIN"), 4, 50);
    ASSERT_EQ(records.getCount(), 4);
    EXPECT_EQ(records.getOpenTrack(), 1);
    EXPECT_EQ(records.getRecord(0).kind, 1);
    EXPECT_EQ(records.getRecord(1).kind, 3);
    // The last gate went in as a split (3) and comes back as the finish (2), since an open track
    // ends at its last gate. That leaves two splits, as the header text says.
    EXPECT_EQ(records.getRecord(3).kind, 2);
}

TEST_F(BeaconDeviceExportTest, FirstFreeNumberIsTakenAndLowerCaseFoldersAreFound)
{
    fs::create_directories(m_drive + "/beacon/shared");
    // The lower-case name still occupies number 1, and BCN3 leaves a gap, so 2 is the first free
    // number rather than 4.
    testenv::writeFile(m_drive + "/beacon/shared/bcn1.bin", "a");
    testenv::writeFile(m_drive + "/beacon/shared/BCN3.BIN", "c");
    EXPECT_EQ(exportBeaconsToDevice(device(1), false, false, track(0, 3)), CString(L"BCN2"));
    EXPECT_TRUE(fs::exists(m_drive + "/beacon/shared/BCN2.BIN"));
    EXPECT_FALSE(fs::exists(m_drive + "/BEACON"));
}

TEST_F(BeaconDeviceExportTest, RefusalsTellTheUserAndWriteNothing)
{
    // An empty gate list is the one case that ends silently; the others name their reason through
    // a language string.
    struct Case
    {
        const char* what;
        int type;
        bool roadbook;
        int gates;
        int message; // 0: none
    } cases[] = {
        {"24 gates", 2, false, 24, 814},
        {"no device", -1, false, 3, 785},
        {"a logger without beacon files", 3, false, 3, 785},
        {"a roadbook session", 1, true, 3, 785},
        {"no gates", 1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Messages add up across exports, so they are cleared for each case.
        testenv::testGuiServices().reset();
        EXPECT_EQ(exportBeaconsToDevice(device(c.type), c.roadbook, true, track(0, c.gates)), CString())
            << c.what;
        if (c.message)
            EXPECT_EQ(messages(), std::vector<CString>{lang(c.message)}) << c.what;
        else
            EXPECT_TRUE(messages().empty()) << c.what;
    }
    // Must come before the next export, which does write. Not even the device folders may exist
    // after a refusal.
    EXPECT_TRUE(fs::is_empty(m_drive));
    // 23 gates is the largest number accepted, as 24 was refused above.
    EXPECT_EQ(exportBeaconsToDevice(device(2), false, false, track(0, 23)), CString(L"BCN1"));
}

TEST_F(BeaconDeviceExportTest, FolderLimitCountsFilesOnlyPerDeviceType)
{
    fill(shared("BEACON"), 99);
    // With 99 files, counting this folder would already reach the limit of 100 and refuse the
    // first export.
    fs::create_directories(shared("BEACON") + "/sub");
    EXPECT_EQ(exportBeaconsToDevice(device(1), false, false, track(0, 3)), CString(L"BCN1"));
    EXPECT_EQ(exportBeaconsToDevice(device(1), false, false, track(0, 3)), CString());
    CString limit;
    limit.Format(plat::runtimeFormat(lang(1026).GetString()), 100);
    EXPECT_EQ(messages(), std::vector<CString>{limit});

    // Type 4 allows 256 files: 255 plus the first export fill the folder, and the second is
    // refused.
    fill(shared(), 255);
    EXPECT_EQ(exportBeaconsToDevice(device(4), false, false, track(0, 3)), CString(L"BCN1"));
    EXPECT_EQ(exportBeaconsToDevice(device(4), false, false, track(0, 3)), CString());
}

// A file the drive does not take whole (a folder nothing may be made in; a write cut short by a
// file-size limit, as a full drive cuts it) leaves nothing in the folder, and the user hears which
// file and the cause the system gave.
TEST_F(BeaconDeviceExportTest, AFileTheDriveDoesNotTakeLeavesNothingAndSaysWhy)
{
    // Made beforehand so that it can be locked, and so that the check for an empty folder has
    // something to look at.
    fs::create_directories(shared());
    const struct
    {
        const char* what;
        int cause;
    } stops[] = {{"read-only folder", EACCES}, {"cut short", EFBIG}};
    for (const auto& s : stops)
    {
        SCOPED_TRACE(s.what);
        testenv::testGuiServices().reset();
        CString written;
        if (s.cause == EACCES)
        {
            if (!testenv::lockFolder(shared(), true))
                GTEST_SKIP() << "this file system cannot keep a folder from being written";
            written = exportBeaconsToDevice(device(2), false, true, track(0, 3));
            // Unlocked at once, because the next case must be able to start its file in the same
            // folder.
            testenv::lockFolder(shared(), false);
        }
        else
        {
            // 16 bytes is less than the 136-byte header, so the write breaks off inside it. The
            // limit object lives only for this one export.
            testenv::FileSizeLimit limit(16);
            written = exportBeaconsToDevice(device(2), false, true, track(0, 3));
        }
        EXPECT_EQ(written, CString());
        EXPECT_TRUE(fs::is_empty(shared()));
        ASSERT_EQ(messages().size(), 1u);
        const CString said = messages()[0];
        // The message must hold both the file's path and the reason belonging to the errno value
        // of this case.
        EXPECT_NE(said.Find(L"/C_BEACON/SHARED/BCN1.BIN\""), -1) << plat::wideToUtf8(said.str());
        EXPECT_NE(said.Find(L"(" + writeFailureReason(s.cause) + L")"), -1) << plat::wideToUtf8(said.str());
    }
}
} // namespace
