// The photo and package commands in the real frame under Xvfb, by id: photos added from a
// folder and placed, the KMZ package written (or not, when cancelled) and the project opened
// in the viewer.

#include "MainFrame.h"

#include "CmdProgress.h"
#include "FrameCommands.h"
#include "KmzPackager.h"
#include "Photo.h"
#include "PhotoManager.h"
#include "PhotoProjectExport.h"
#include "ProjectExports.h"
#include "SportProjMgr.h"
#include "hxlImageCodecWx.h"
#include "hxlLib.h"
#include "hxlPOI.h"

#include "../../photo/RealPhotos.h"
#include "support/FakeGuiServices.h"
#include "support/ui/ModalScript.h"
#include "support/ui/SportFrameFixture.h"

#include <gtest/gtest.h>

#include <unzip.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> zipNames(const std::string& path)
{
    std::vector<std::string> out;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        char name[300] = {};
        unzGetCurrentFileInfo64(zf, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        out.push_back(name);
    }
    unzClose(zf);
    return out;
}

// A progress window whose Cancel was pressed.
struct CancelledProgress : cmdProgress_V
{
    void show(const CString&) override {}
    void setText(int, const CString&) override {}
    void setPos(int) override {}
    bool isCancelled() override { return true; }
    void close() override {}
};

class PhotoCommandsUiTest : public testenv::SportFrameFixture
{
protected:
    void SetUp() override
    {
        SportFrameFixture::SetUp();
        installProjectExports();
        installPhotoProjectExport();
        // Thumbnails and scaled copies go through the program's image codec.
        installWxImageCodec();
        photoTagTool() = CExifToolRunner();
        m_dir = testenv::makeTempDir("photo folder");
    }
    void TearDown() override
    {
        CKmzPackager::getInstance().waitForCopies();
        CPhotoManager::getInstance().clearAll();
        setCmdProgressFactory(nullptr);
        setImageCodec(nullptr);
        SportFrameFixture::TearDown();
    }
    // Two photos in the folder, one of them with its own position, and a text file.
    void fillFolder()
    {
        using namespace realphoto;
        for (const char* name : {"a.jpg", "b.jpg"})
        {
            writeJpeg(m_dir + "/" + name, 32, 16, [](int, int) { return kBlue; });
            std::vector<CString> tags{L"-DateTimeOriginal=2023:07:14 09:30:12"};
            if (std::string(name) == "a.jpg")
                tags.insert(tags.end(), {L"-GPSLatitude=47.5", L"-GPSLatitudeRef=N", L"-GPSLongitude=8.25",
                                         L"-GPSLongitudeRef=E"});
            ASSERT_TRUE(tag(m_dir + "/" + name, tags));
        }
        std::ofstream(m_dir + "/notes.txt") << "no photo";
    }
    void addFolder()
    {
        m_pFrame->m_fnChoosePhotoFolder = [this](CString& folder) {
            folder = CString(plat::utf8ToWide(m_dir));
            return true;
        };
        sendCommand(kCmdAddPhotosFromFolder);
    }

    std::string m_dir;
};
} // namespace

TEST_F(PhotoCommandsUiTest, AddPhotosFromFolderTakesThePhotosAndPlacesThoseWithAPosition)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
    CPhotoManager& mgr = CPhotoManager::getInstance();
    ASSERT_EQ(mgr.getPhotoCount(), 2);
    CPhoto* a = mgr.findPhoto(CString(plat::utf8ToWide(m_dir + "/a.jpg")));
    CPhoto* b = mgr.findPhoto(CString(plat::utf8ToWide(m_dir + "/b.jpg")));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->getPlaceMark());
    EXPECT_NEAR(a->getPlaceMark()->getLatitude(), 47.5, 1e-6);
    EXPECT_FALSE(b->getPlaceMark());
    // The manager's thumbnails, through the program's image codec.
    EXPECT_TRUE(fs::exists(plat::wideToUtf8((mgr.getTempFolder() + L"/" + a->getExportName(L"p")).str())));

    // A cancelled folder choice changes nothing.
    m_pFrame->m_fnChoosePhotoFolder = [](CString&) { return false; };
    sendCommand(kCmdAddPhotosFromFolder);
    EXPECT_EQ(mgr.getPhotoCount(), 2);
}

TEST_F(PhotoCommandsUiTest, ExportKmzWritesThePackageAndCancelWritesNothing)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
    CPhoto* a = CPhotoManager::getInstance().findPhoto(CString(plat::utf8ToWide(m_dir + "/a.jpg")));
    ASSERT_TRUE(a);
    const std::string kmz = m_dir + "/out/project.kmz";
    fs::create_directories(m_dir + "/out");
    m_pFrame->m_fnChooseKmzFile = [&](CString& path) {
        path = CString(plat::utf8ToWide(kmz));
        return true;
    };
    sendCommand(kCmdExportKmz);
    const std::vector<std::string> names = zipNames(kmz);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "track.kml");
    EXPECT_NE(std::find(names.begin(), names.end(), "photo/" + plat::wideToUtf8(a->getExportName(L"p").str())),
              names.end());

    fs::remove(kmz);
    setCmdProgressFactory([] { return std::make_unique<CancelledProgress>(); });
    sendCommand(kCmdExportKmz);
    EXPECT_FALSE(fs::exists(kmz));
    setCmdProgressFactory(nullptr);
    m_pFrame->m_fnChooseKmzFile = [](CString&) { return false; };
    sendCommand(kCmdExportKmz);
    EXPECT_FALSE(fs::exists(kmz));
}

TEST_F(PhotoCommandsUiTest, ViewInTheViewerOpensTheProjectsKml)
{
    ASSERT_TRUE(createFrame());
    testenv::FakeGuiServices fake;
    testenv::CScopedGuiServices scoped(fake);
    sendCommand(kCmdViewProjectInGoogleEarth);
    const std::vector<CString> opened = fake.opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string kml = plat::wideToUtf8(opened[0].str());
    EXPECT_EQ(fs::path(kml).filename(), "track.kml");
    EXPECT_TRUE(fs::exists(kml));
    EXPECT_TRUE(fs::is_directory(fs::path(kml).parent_path() / "photo"));
}
