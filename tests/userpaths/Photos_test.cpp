// Path 10, photos: a rider's track arrives as a track package dropped on the window, then "Add
// photos from folder..." on a folder of JPEGs made here (one taken during the ride, one with its
// own position, one whose orientation tag has no value, one that is no picture at all, and a
// link that loops back to the folder). The photos are placed, named when unreadable, packed
// into a KMZ and shown in the globe viewer (an xdg-open stand-in), and still there, placed as
// before, when the program starts again. A KMZ onto a write-protected card is said to fail and
// leaves nothing.

#include "MainFrame.h"

#include "DlgStatusBar.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "KmzPackager.h"
#include "Photo.h"
#include "PhotoManager.h"
#include "SessListDb.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFile.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include "LapTimer/photo/RealPhotos.h"
#include "Platform/Utf.h"
#include "support/CannotRun.h"
#include "support/TestEnv.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"

#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace
{
constexpr int64_t kRideStart = 1689325200; // 2023-07-14 09:00:00 UTC, a point every 10 s
constexpr int kRidePoints = 181;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::map<std::string, std::string> zipContents(const std::string& path)
{
    std::map<std::string, std::string> out;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        char name[300] = {};
        unzGetCurrentFileInfo64(zf, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string data;
        unzOpenCurrentFile(zf);
        char buf[4096];
        for (int n; (n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0;)
            data.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(zf);
        out[name] = data;
    }
    unzClose(zf);
    return out;
}

// The track package another installation exported: one track's project folder ("Ride") with
// the ride's timed points, zipped.
std::string writeRidePackage(const std::string& folder)
{
    const std::string project = testenv::makeTempDir("exported") + "/Ride/";
    fs::create_directories(project);
    {
        zqUserProject_C source;
        hxlDoc_C* doc = source.create(plat::utf8ToWide(project).c_str(), 0);
        EXPECT_TRUE(doc);
        if (!doc)
            return {};
        hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
        hxlLine_C* line = hxlCreateLine(doc, L"Ride", type, nullptr, nullptr);
        for (int i = 0; i < kRidePoints; ++i)
        {
            hxlFileTime_S t{};
            t.setUnixTime(kRideStart + i * 10, 0);
            hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(0, 0), zqGeoPoint_C(8.0 + i * 1e-4, 47.0, 400),
                                     nullptr, nullptr, false, 0, 0, hxlWayPointValues_S{}, t.high, t.low, 30,
                                     0, 0, 0);
        }
        hxlFileTime_S start{};
        start.setUnixTime(kRideStart, 0);
        line->setTimeRange(start.high, start.low);
        EXPECT_TRUE(doc->getDb()->flush());
    }
    const std::string package = folder + "/ride.lqz";
    zipFile zf = zipOpen64(package.c_str(), APPEND_STATUS_CREATE);
    for (const char* name : {"obuser.obx", "obuser.poi"})
    {
        const std::string data = realphoto::bytes(project + name);
        zipOpenNewFileInZip64(zf, (std::string("Ride\\") + name).c_str(), nullptr, nullptr, 0, nullptr, 0,
                              nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return package;
}

class PhotosPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        m_outside = testenv::makeTempDir("outside");
        m_photos = testenv::makeTempDir("holiday photos");
        // The globe viewer: what the desktop opens is kept for the test to read.
        const std::string bin = testenv::makeTempDir("bin");
        std::ofstream(bin + "/xdg-open")
            << "#!/bin/sh\ncp \"$1\" \"" << m_outside << "/viewed.kml.part\" && mv \"" << m_outside
            << "/viewed.kml.part\" \"" << m_outside << "/viewed.kml\"\n";
        ::chmod((bin + "/xdg-open").c_str(), 0700);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + m_path).c_str(), 1);
        startProject();
    }
    void TearDown() override
    {
        CKmzPackager::getInstance().waitForCopies();
        UserPathFixture::TearDown();
        ::setenv("PATH", m_path.c_str(), 1);
        if (!m_readOnlyMount.empty())
            ::umount2(m_readOnlyMount.c_str(), MNT_DETACH);
    }

    void fillPhotoFolder()
    {
        using namespace realphoto;
        writeJpeg(m_photos + "/during the ride.jpg", 32, 16, [](int, int) { return kBlue; });
        ASSERT_TRUE(tag(m_photos + "/during the ride.jpg", {L"-DateTimeOriginal=2023:07:14 09:15:00"}));
        writeJpeg(m_photos + "/summit.jpg", 32, 16, [](int, int) { return kRed; });
        ASSERT_TRUE(tag(m_photos + "/summit.jpg",
                        {L"-DateTimeOriginal=2023:08:01 12:00:00", L"-GPSLatitude=46.5", L"-GPSLatitudeRef=N",
                         L"-GPSLongitude=7.25", L"-GPSLongitudeRef=E"}));
        fs::create_directories(m_photos + "/older");
        writeJpegWithEmptyOrientation(m_photos + "/older/no orientation.jpg", "2023:09:01 10:00:00");
        fs::create_directory_symlink(m_photos, m_photos + "/older/back to all");
        std::ofstream(m_photos + "/broken.jpg", std::ios::binary)
            << std::string("\xFF\xD8\xFF\xE0", 4) << "cut off";
        std::ofstream(m_photos + "/notes.txt") << "where we went";
    }

    // The ride arrives as a track package dropped on the window; its kind of race is asked.
    void dropRidePackage()
    {
        const std::string package = writeRidePackage(m_outside);
        testenv::ModalScript script;
        script.answer("", wxID_OK);
        auto* files = new wxString[1]{wxString::FromUTF8(package)};
        wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
        m_pFrame->ProcessWindowEvent(drop);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 1);
    }

    // A memory card whose write protection is on: a folder mounted read-only, which stops root
    // too. Without the right to mount, the folder's own rights stand in (they stop anyone else).
    // Empty when neither works, with the reason in `why`.
    std::string writeProtectedCard(std::string& why)
    {
        const std::string card = testenv::makeTempDir("card");
        if (::geteuid() != 0)
        {
            ::chmod(card.c_str(), 0555);
            return card;
        }
        if (::mount(card.c_str(), card.c_str(), nullptr, MS_BIND, nullptr) != 0)
        {
            why = std::string("bind mount refused: ") + std::strerror(errno);
            return {};
        }
        m_readOnlyMount = card;
        if (::mount(nullptr, card.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        {
            why = std::string("read-only remount refused: ") + std::strerror(errno);
            return {};
        }
        return card;
    }

    CPhoto* photoNamed(const std::string& relative)
    {
        return CPhotoManager::getInstance().findPhoto(wide(m_photos + "/" + relative));
    }

    static void expectPlacedAt(CPhoto* photo, double latitude, double longitude)
    {
        ASSERT_TRUE(photo);
        ASSERT_TRUE(photo->getPlaceMark()) << plat::wideToUtf8(photo->getName().str());
        EXPECT_NEAR(photo->getPlaceMark()->getLatitude(), latitude, 1e-6);
        EXPECT_NEAR(photo->getPlaceMark()->getLongitude(), longitude, 1e-6);
    }

    std::string m_outside;
    std::string m_photos;
    std::string m_path;
    std::string m_readOnlyMount;
};
} // namespace

TEST_F(PhotosPath, PhotosArePlacedByTimeOrTheirOwnPositionPackedShownAndStillThereAfterARestart)
{
    ASSERT_TRUE(createFrame());
    dropRidePackage();
    if (HasFailure())
        return;

    // The folder: each photo once though a link leads back into it, the one that is no picture
    // named to the user.
    fillPhotoFolder();
    {
        testenv::ModalScript script;
        script.interact(
            "", [this](wxDialog& shown) { testenv::acceptDirDialog(shown, wxString::FromUTF8(m_photos)); });
        script.answer("broken.jpg", wxID_OK);
        sendCommand(kCmdAddPhotosFromFolder);
        EXPECT_EQ(script.pending(), 0u);
    }
    CPhotoManager& photos = CPhotoManager::getInstance();
    EXPECT_EQ(photos.getPhotoCount(), 3);
    // By time on the ride (09:15:00 is its 91st point), by its own position, and not at all.
    expectPlacedAt(photoNamed("during the ride.jpg"), 47.0, 8.009);
    expectPlacedAt(photoNamed("summit.jpg"), 46.5, 7.25);
    ASSERT_TRUE(photoNamed("older/no orientation.jpg"));
    EXPECT_FALSE(photoNamed("older/no orientation.jpg")->getPlaceMark());
    EXPECT_FALSE(fs::exists(m_photos + "/summit.jpg.t"));

    // The package: the ride, both place marks with their photos.
    const std::string kmz = m_outside + "/holiday.kmz";
    std::ofstream(kmz) << "last year's package";
    {
        testenv::ModalScript script;
        script.interact("",
                        [&](wxDialog& shown) { testenv::acceptFileDialog(shown, wxString::FromUTF8(kmz)); });
        script.answer("holiday.kmz", wxID_YES);
        sendCommand(kCmdExportKmz);
        EXPECT_EQ(script.pending(), 0u);
    }
    const std::map<std::string, std::string> entries = zipContents(kmz);
    ASSERT_TRUE(entries.count("track.kml"));
    const std::string& kml = entries.at("track.kml");
    EXPECT_NE(kml.find("Ride"), std::string::npos);
    EXPECT_NE(kml.find("8.018"), std::string::npos) << "the ride's last point";
    EXPECT_NE(kml.find("during the ride.jpg"), std::string::npos);
    EXPECT_NE(kml.find("summit.jpg"), std::string::npos);
    for (const char* name : {"during the ride.jpg", "summit.jpg", "older/no orientation.jpg"})
        EXPECT_TRUE(entries.count("photo/" + plat::wideToUtf8(photoNamed(name)->getExportName(L"p").str())))
            << name;
    for (const auto& e : fs::directory_iterator(m_outside))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();

    // The globe viewer gets the same: the ride and the place marks.
    sendCommand(kCmdViewProjectInGoogleEarth);
    ASSERT_TRUE(testenv::pumpUntil([this] { return fs::exists(m_outside + "/viewed.kml"); },
                                   std::chrono::seconds(10)));
    const std::string viewed = realphoto::bytes(m_outside + "/viewed.kml");
    EXPECT_NE(viewed.find("8.018"), std::string::npos);
    EXPECT_NE(viewed.find("during the ride.jpg"), std::string::npos);
    EXPECT_NE(viewed.find("summit.jpg"), std::string::npos);
    CKmzPackager::getInstance().waitForCopies();

    // The program ends; what it keeps is on disk in the workspace, and nothing of the ended run
    // answers for the next start.
    destroyFrame();
    EXPECT_EQ(photos.getPhotoCount(), 0);
    EXPECT_FALSE(photoNamed("summit.jpg"));
    {
        zqUserProject_C stored;
        const std::string copy = testenv::makeTempDir("stored photos") + "/";
        fs::copy(m_workspace + "/photos", copy, fs::copy_options::recursive);
        hxlDoc_C* doc = stored.open(plat::utf8ToWide(copy).c_str());
        ASSERT_TRUE(doc);
        utList_C records, marks;
        EXPECT_EQ(hxlListFiles(doc, records, hxlFile_C::kindPhoto), 3);
        EXPECT_EQ(doc->listPOIs(marks, nullptr, zqGeoBox_C()), 2);
    }

    // It starts again, on a new sport database as every start makes: the photos are listed
    // again where they were placed.
    startProject();
    ASSERT_TRUE(createFrame());
    EXPECT_EQ(photos.getPhotoCount(), 3);
    expectPlacedAt(photoNamed("during the ride.jpg"), 47.0, 8.009);
    expectPlacedAt(photoNamed("summit.jpg"), 46.5, 7.25);
    ASSERT_TRUE(photoNamed("older/no orientation.jpg"));
}

TEST_F(PhotosPath, AKmzOntoAWriteProtectedCardIsSaidToFailAndLeavesNothing)
{
    std::string why;
    const std::string card = writeProtectedCard(why);
    if (card.empty())
        LAPMIRA_CANNOT_RUN(why);
    ASSERT_TRUE(createFrame());
    dropRidePackage();
    if (HasFailure())
        return;

    // Tools > the KMZ export of the ride onto the card: the user is told that this file was not written,
    // nothing is left on the card, and the status line does not say it was written.
    const std::string kmz = card + "/holiday.kmz";
    auto* panel = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    ASSERT_NE(panel, nullptr);
    CString said;
    loadLangString(2550, said);
    const wxString notWritten = wxString(said.GetString()).BeforeFirst('%');
    ASSERT_TRUE(commandEnabled(kCmdExportKmz));
    {
        testenv::ModalScript script;
        script.interact("", [&](wxDialog& shown) { testenv::acceptFileDialog(shown, wxString::FromUTF8(kmz)); });
        script.answer(notWritten, wxID_OK);
        sendCommand(kCmdExportKmz);
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_TRUE(script.messages()[0].StartsWith(notWritten + wxString::FromUTF8(kmz)))
            << script.messages()[0].utf8_string();
    }
    CKmzPackager::getInstance().waitForCopies();
    EXPECT_TRUE(fs::is_empty(card));
    const wxString status = panel->statusText()->GetLabel();
    EXPECT_FALSE(panel->statusText()->IsShown() && status.Contains(wxString::FromUTF8(kmz)))
        << status.utf8_string();
}
