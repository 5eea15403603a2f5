// The photo and package commands in the real frame under Xvfb, by id: photos added from a
// folder and placed, with what was added said; the KMZ package written (where, shown) or not
// (why, said; nothing when cancelled); the project opened in the viewer; the package and viewer
// commands offered only with a photo or a track.

#include "MainFrame.h"

#include "CmdProgress.h"
#include "FrameCommands.h"
#include "FrameFileDialogs.h"
#include "KmzPackager.h"
#include "LangString.h"
#include "Photo.h"
#include "PhotoManager.h"
#include "PhotoProjectExport.h"
#include "ProjectExports.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "WriteFailure.h"
#include "hxlImageCodecWx.h"
#include "hxlLib.h"
#include "hxlPOI.h"

#include "../../photo/RealPhotos.h"
#include "support/DisplayLanguage.h"
#include "support/FakeGuiServices.h"
#include "support/FileSizeLimit.h"
#include "support/FolderNames.h"
#include "support/WriteLock.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/NativeDialog.h"
#include "support/ui/UiPump.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"
#include "support/ui/SportFrameFixture.h"

#include <gtest/gtest.h>

#include <unzip.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
        m_program.userProjectExport = &projectGpsExports();
        m_program.project.exporter = &photoProjectExport();
        // The program's folder and save dialogs, which a case scripts over or drives.
        installFrameFileDialogs(m_program.frame);
        // Thumbnails and scaled copies go through the program's image codec.
        m_program.imageCodec = &wxImageCodec();
        photoTagTool() = CExifToolRunner();
        m_dir = testenv::makeTempDir("photo folder");
    }
    void TearDown() override
    {
        if (CSportProjMgr::getInstance()->m_pStatusLabel == &m_status)
            CSportProjMgr::getInstance()->m_pStatusLabel = m_status.panel;
        CKmzPackager::getInstance().waitForCopies();
        CPhotoManager::getInstance().clearAll();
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
    // The folder chosen; returns the message the command ends with.
    wxString addFolder()
    {
        m_program.frame.choosePhotoFolder = [this](frameDialogHost_V&, CString& folder) {
            folder = CString(plat::utf8ToWide(m_dir));
            return true;
        };
        testenv::ModalScript script;
        script.answer("Photos added from the folder", wxID_OK);
        sendCommand(kCmdAddPhotosFromFolder);
        EXPECT_EQ(script.pending(), 0u);
        return script.messages().empty() ? wxString() : script.messages().back();
    }
    // The shared status text, as the status panel would show it; watched from now on.
    struct StatusText : statusLabel_V
    {
        void setText(const CString& t) override { text = wxString(t.GetString()); }
        void show(bool) override {}
        wxString text;
        statusLabel_V* panel = nullptr;
    };
    void watchStatus()
    {
        m_status.panel = CSportProjMgr::getInstance()->m_pStatusLabel;
        CSportProjMgr::getInstance()->m_pStatusLabel = &m_status;
    }
    wxString statusText() const { return m_status.text; }
    StatusText m_status;

    std::string m_dir;
};
} // namespace

TEST_F(PhotoCommandsUiTest, AddPhotosFromFolderTakesThePhotosAndPlacesThoseWithAPosition)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    // A text file named as a photo is no photo: it is named, the notes are passed over.
    std::ofstream(m_dir + "/fake.jpg") << "not a picture";
    EXPECT_EQ(addFolder(), wxString::FromUTF8("Photos added from the folder: 2, placed on the map: 1. These "
                                              "pictures could not be read and were not added: " +
                                              m_dir + "/fake.jpg"));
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

    // The same folder again adds nothing new, and says so.
    fs::remove(m_dir + "/fake.jpg");
    EXPECT_EQ(addFolder(), wxString(L"Photos added from the folder: 0, placed on the map: 0."));

    // A cancelled folder choice changes nothing and says nothing.
    m_program.frame.choosePhotoFolder = [](frameDialogHost_V&, CString&) { return false; };
    testenv::ModalScript none;
    sendCommand(kCmdAddPhotosFromFolder);
    EXPECT_TRUE(none.seen().empty());
    EXPECT_EQ(mgr.getPhotoCount(), 2);
}

TEST_F(PhotoCommandsUiTest, ThePhotoFolderChooserStartsInAFolderAndTakesAPathTypedIntoIt)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(createFrame());
    fillFolder();
    // Sub-folders whose names begin alike: the chooser goes on to complete a typed path with that
    // beginning after Return.
    fs::create_directories(m_dir + "/sub1");
    fs::create_directories(m_dir + "/sub2");
    std::string startedIn;
    {
        testenv::ModalScript script;
        script.interact("", [&](wxDialog& chooser) {
            startedIn = testenv::nativeChooserFolder(chooser);
            // The user types the folder's path (a typed slash opens the location field) and Return.
            ASSERT_TRUE(testenv::focusWindow(testenv::nativeWindowId(chooser), 10s));
            testenv::runProcess({"xdotool", "type", "--delay", "20", m_dir});
            testenv::runProcess({"xdotool", "key", "Return"});
            if (!testenv::pumpUntil([&] { return !chooser.IsModal(); }, 10s))
            {
                ADD_FAILURE() << "the chooser did not take the typed folder";
                chooser.EndModal(wxID_CANCEL);
            }
        });
        script.answer("Photos added from the folder", wxID_OK);
        sendCommand(kCmdAddPhotosFromFolder);
        EXPECT_EQ(script.pending(), 0u) << testing::PrintToString(script.seen());
        EXPECT_EQ(script.messages().size(), 1u);
        for (const wxString& said : script.messages())
            EXPECT_NE(said.Find(wxString::FromUTF8(": 2,")), wxNOT_FOUND) << said.utf8_string();
    }
    EXPECT_EQ(startedIn, wxGetHomeDir().utf8_string()) << "not the home folder: its recent files?";
    EXPECT_FALSE(fs::exists(m_dir + "/sub")) << "a folder the user never named was made";
    EXPECT_EQ(CPhotoManager::getInstance().getPhotoCount(), 2);
    EXPECT_TRUE(CPhotoManager::getInstance().findPhoto(CString(plat::utf8ToWide(m_dir + "/a.jpg"))));

    // The next choice starts in the folder chosen.
    testenv::ModalScript again;
    again.interact("", [&](wxDialog& chooser) {
        startedIn = testenv::nativeChooserFolder(chooser);
        chooser.EndModal(wxID_CANCEL);
    });
    sendCommand(kCmdAddPhotosFromFolder);
    EXPECT_EQ(again.pending(), 0u);
    EXPECT_EQ(startedIn, m_dir);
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
    m_program.frame.chooseKmzFile = [&](frameDialogHost_V&, CString& path) {
        path = CString(plat::utf8ToWide(kmz));
        return true;
    };
    watchStatus();
    sendCommand(kCmdExportKmz);
    EXPECT_EQ(statusText(), wxString::FromUTF8("The KMZ file was written to " + kmz));
    const std::vector<std::string> names = zipNames(kmz);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "track.kml");
    EXPECT_NE(std::find(names.begin(), names.end(), "photo/" + plat::wideToUtf8(a->getExportName(L"p").str())),
              names.end());

    fs::remove(kmz);
    m_program.project.progress = [] { return std::make_unique<CancelledProgress>(); };
    {
        testenv::ModalScript none; // a cancel is the user's own: nothing to say
        sendCommand(kCmdExportKmz);
        EXPECT_TRUE(none.seen().empty());
    }
    EXPECT_FALSE(fs::exists(kmz));
    m_program.project.progress = nullptr;
    m_program.frame.chooseKmzFile = [](frameDialogHost_V&, CString&) { return false; };
    sendCommand(kCmdExportKmz);
    EXPECT_FALSE(fs::exists(kmz));
}

// Last year's package in a folder that can no longer be written: the user agrees to replace it,
// and is told the file was not written and why; the old package stays.
TEST_F(PhotoCommandsUiTest, ExportKmzIntoAFolderThatCannotBeWrittenSaysWhy)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
    const std::string out = m_dir + "/out";
    const std::string kmz = out + "/project.kmz";
    fs::create_directories(out);
    std::ofstream(kmz) << "last year's package";
    if (!testenv::lockFolder(out, true))
        GTEST_SKIP() << "no way to make a folder read-only here";
    watchStatus();
    wxString shown;
    {
        testenv::ModalScript script;
        script.interact("", [&](wxDialog& d) { testenv::acceptFileDialog(d, wxString::FromUTF8(kmz)); });
        script.answer("project.kmz", wxID_YES);
        script.answer("was not written", wxID_OK);
        sendCommand(kCmdExportKmz);
        EXPECT_EQ(script.pending(), 0u);
        if (!script.messages().empty())
            shown = script.messages().back();
    }
    // What the system says of a file that cannot be made there.
    const int fd = ::open((out + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    testenv::lockFolder(out, false);
    ASSERT_NE(error, 0);
    EXPECT_EQ(shown.utf8_string(),
              "The KMZ file " + kmz + " was not written: " + plat::wideToUtf8(writeFailureReason(error).str()));
    EXPECT_EQ(realphoto::bytes(kmz), "last year's package");
    EXPECT_NE(statusText(), wxString::FromUTF8("The KMZ file was written to " + kmz));
}

// The package's KML cut short in the private work folder (a file-size limit, as a full disk cuts
// it): the user hears, in the display language, that the project's tracks and places could not
// be written and the cause the system gave; the old package stays, alone in its folder.
TEST_F(PhotoCommandsUiTest, ExportKmzWhoseKmlIsCutShortSaysTheSystemsCause)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
    const std::string kmz = m_dir + "/out/project.kmz";
    fs::create_directories(m_dir + "/out");
    std::ofstream(kmz) << "last year's package";
    m_program.frame.chooseKmzFile = [&](frameDialogHost_V&, CString& path) {
        path = CString(plat::utf8ToWide(kmz));
        return true;
    };
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    CString cause;
    cause.Format(plat::runtimeFormat(testenv::langTextIn(1031, 2558).c_str()),
                 testenv::langTextIn(1031, 2452).c_str());
    CString expected;
    expected.Format(plat::runtimeFormat(testenv::langTextIn(1031, 2550).c_str()), plat::utf8ToWide(kmz).c_str(),
                    cause.GetString());
    std::string said;
    {
        testenv::ModalScript script;
        script.answer("", wxID_OK);
        testenv::FileSizeLimit limit(64);
        sendCommand(kCmdExportKmz);
        EXPECT_EQ(script.pending(), 0u);
        for (const wxString& message : script.messages())
            said += message.utf8_string() + "\n";
    }
    EXPECT_EQ(said, plat::wideToUtf8(expected.str()) + "\n");
    EXPECT_EQ(realphoto::bytes(kmz), "last year's package");
    EXPECT_EQ(testenv::namesIn(m_dir + "/out"), std::vector<std::string>{"project.kmz"});
}

// The package itself cut short as it is zipped (a file-size limit just below the package's whole
// size, which every file packed in it stays under): the zip layer's own cause is said, and last
// time's package stays, alone in its folder.
TEST_F(PhotoCommandsUiTest, ExportKmzWhoseZipIsCutShortSaysTheSystemsCause)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
    const std::string kmz = m_dir + "/out/project.kmz";
    fs::create_directories(m_dir + "/out");
    m_program.frame.chooseKmzFile = [&](frameDialogHost_V&, CString& path) {
        path = CString(plat::utf8ToWide(kmz));
        return true;
    };
    sendCommand(kCmdExportKmz);
    const std::string before = realphoto::bytes(kmz);
    ASSERT_GT(before.size(), 1024u);
    CString expected;
    expected.Format(plat::runtimeFormat(langString(2550).GetString()), plat::utf8ToWide(kmz).c_str(),
                    writeFailureReason(EFBIG).GetString());
    std::string said;
    {
        testenv::ModalScript script;
        script.answer("", wxID_OK);
        testenv::FileSizeLimit limit(before.size() - 1);
        sendCommand(kCmdExportKmz);
        EXPECT_EQ(script.pending(), 0u);
        for (const wxString& message : script.messages())
            said += message.utf8_string() + "\n";
    }
    EXPECT_EQ(said, plat::wideToUtf8(expected.str()) + "\n");
    EXPECT_EQ(realphoto::bytes(kmz), before);
    EXPECT_EQ(testenv::namesIn(m_dir + "/out"), std::vector<std::string>{"project.kmz"});
}

// With no photo and no recorded track there is nothing to pack or show: both commands are off
// until a photo comes.
TEST_F(PhotoCommandsUiTest, PackageAndViewerAreOfferedOnlyWithAPhotoOrATrack)
{
    ASSERT_TRUE(createFrame());
    EXPECT_FALSE(commandEnabled(kCmdExportKmz));
    EXPECT_FALSE(commandEnabled(kCmdViewProjectInGoogleEarth));
    fillFolder();
    addFolder();
    EXPECT_TRUE(commandEnabled(kCmdExportKmz));
    EXPECT_TRUE(commandEnabled(kCmdViewProjectInGoogleEarth));
}

TEST_F(PhotoCommandsUiTest, ViewInTheViewerOpensTheProjectsKml)
{
    ASSERT_TRUE(createFrame());
    fillFolder();
    addFolder();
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
