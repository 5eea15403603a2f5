// The update check on the real frame with the progress message box as its windows: a lap timer
// on a drive folder, the service and the storage on a loopback HTTPS server, and the boxes
// worked as the user would.
#include "CheckDialogs.h"

#include "DlgProgressMsg.h"
#include "FrameServices.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "UpdateController.h"
#include "WebApiClient.h"

#include "LapTimer/update/DeviceUpdateKit.h"
#include "support/FakeWebService.h"
#include "support/ScriptedWebService.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace devkit;

namespace
{
wxString label(wxWindow& box, int id)
{
    wxWindow* control = box.FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

bool shown(wxWindow& box, int id)
{
    wxWindow* control = box.FindWindow(id);
    return control && control->IsShown();
}

// The check's progress windows still alive (the box shown modally is not one of them).
std::vector<CDlgProgressMsg*> progressBoxes(const wxWindow* except)
{
    std::vector<CDlgProgressMsg*> boxes;
    for (wxWindow* window : wxTopLevelWindows)
    {
        auto* box = dynamic_cast<CDlgProgressMsg*>(window);
        if (box && box != except && !box->IsBeingDeleted())
            boxes.push_back(box);
    }
    return boxes;
}

class CheckDialogsTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The frame's watcher sees no drives (it would offer to read the lap timer); the check
        // is pointed at the lap timer's folder by its own list.
        setRemovableDriveRoots(std::vector<CString>{});
        m_drive = testenv::makeTempDir("drive") + "/";
        m_maps = m_drive + "C_BEACON/TRACKMAP/";
        put(m_drive + "CONFIG/Device.sys", "VX-5200RR for identification\r\n");
        put(m_maps + "UpdateList.csv", "ABC,1\r\n");
        put(m_maps + "Release.txt", "20230101\r\n");
        put(m_maps + "ABC.bin", "old");
        const std::string zip = testenv::makeTempDir("pkg") + "/pkg.zip";
        writeZip(zip, {{"TrackMap/UpdateList.csv", "ABC,2\r\n"},
                       {"TrackMap/ABC.bin", "new"},
                       {"TrackMap/Release.txt", "20240131\r\n"}});
        const std::string package = testenv::readAll(zip);
        m_service.serveFile("public/DevTrackMap/TrackMap.zip", package);
        // One answer serves the model's parts (none newer) and the track map (newer).
        m_service.answer("queryProdUpdate", R"({"trackmap":"20240131","trackmap_Chk":")" +
                                                plat::wideToUtf8(md5Of(package)) + R"("})");
        m_program.frame.webService = &m_web;
        m_program.frame.checkWindows = &m_dialogs;
    }

    // Before the frame starts its workers, which read these too.
    void prepare(CMainFrame& frame)
    {
        CUpdateController& updates = frame.updates();
        updates.m_fnWait = [](int) {};
        updates.m_fnQueryAppForCheck = [](std::wstring& version, std::wstring& checksum) {
            version = L"3.99.830";
            checksum.clear();
            return true;
        };
        const std::string data = testenv::makeTempDir("devdata");
        const std::wstring storage = CWebApiClient::serviceAddress() + L"/files";
        const std::wstring drive = wide(m_drive);
        updates.m_fnDeviceEnv = [data, storage, drive] {
            DeviceUpdateEnv_S env;
            env.service = CWebApiClient::serviceAddress();
            env.storage = storage;
            env.dataFolder = wide(data);
            env.drives = [drive] { return std::vector<CString>{CString(drive)}; };
            env.wait = [](int) {};
            env.now = [] { return std::time_t(1700000000); };
            env.cancel = &g_bAppClosing;
            return env;
        };
    }

    void TearDown() override
    {
        FrameFixture::TearDown();
        setRemovableDriveRoots(std::nullopt);
        CRegistrySetting::g_SetTrackMapDownloaded(false);
    }

    bool checkEnded()
    {
        return testenv::pumpUntil(
            [this] {
                return m_pFrame->updates().canCheckUpdate() && m_pFrame->updates().canUpdateTrackMaps() &&
                       m_pFrame->IsEnabled() && m_pFrame->frameDisable().count() == 0 &&
                       progressBoxes(nullptr).empty();
            },
            std::chrono::seconds(20));
    }

    testenv::ScriptedWebService m_service;
    testenv::FakeWebService m_web;
    CCheckDialogs m_dialogs;
    std::string m_drive;
    std::string m_maps;
};

TEST_F(CheckDialogsTest, AutomaticCheckAsksInTheBoxAndOnYesInstallsWithTheFrameHeld)
{
    // The frame's start-up marks the track pictures as missing in a fresh data folder; marked
    // downloaded after it, the catalogue update that ends each check has no picture phase.
    ASSERT_TRUE(createFrame([this](CMainFrame& frame) { prepare(frame); },
                            [](CMainFrame&) { CRegistrySetting::g_SetTrackMapDownloaded(true); }));
    CString trackText;
    loadLangString(908, trackText);

    // No: the question box goes, the device and the frame stay as they were.
    {
        testenv::ModalScript script;
        script.drive("", [this](wxDialog& box) {
            EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_YES));
            EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_NO));
            EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_CONFIRM));
            EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_PROGRESS));
            EXPECT_TRUE(label(box, CDlgProgressMsg::IDC_MESSAGE).Contains("(2024/01/31)"));
            // The automatic check keeps its progress window out of sight.
            const auto windows = progressBoxes(&box);
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_FALSE(windows[0]->IsShown());
            EXPECT_EQ(m_pFrame->frameDisable().count(), 0);
            EXPECT_TRUE(testenv::pressButton(box, CDlgProgressMsg::IDC_NO));
        });
        m_pFrame->updates().startUpdateCheck(false);
        EXPECT_TRUE(checkEnded());
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "old");

    // Yes: downloaded, proven and installed; the result in a Confirm box with the details link,
    // the frame held until the check ends.
    {
        testenv::ModalScript script;
        script.drive("", [](wxDialog& box) { EXPECT_TRUE(testenv::pressButton(box, CDlgProgressMsg::IDC_YES)); })
            .drive("",
                   [this, trackText](wxDialog& box) {
                       EXPECT_EQ(label(box, CDlgProgressMsg::IDC_MESSAGE),
                                 wxString::Format(wxString(trackText.GetString()), 1));
                       EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_CONFIRM));
                       EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_YES));
                       EXPECT_EQ(m_pFrame->frameDisable().count(), 1);
                       EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "new");
                       // "Update Details" lists the tracks the install wrote.
                       auto* link = dynamic_cast<wxHyperlinkCtrl*>(box.FindWindow(CDlgProgressMsg::IDC_LINK_DETAILS));
                       ASSERT_TRUE(link && link->IsShown());
                       wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
                       link->GetEventHandler()->ProcessEvent(click);
                       EXPECT_TRUE(testenv::pressButton(box, CDlgProgressMsg::IDC_CONFIRM));
                   })
            .answer("ABC", wxID_OK);
        m_pFrame->updates().startUpdateCheck(false);
        EXPECT_TRUE(checkEnded());
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "new");
    const auto fetched = m_service.takeFetched();
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "public/DevTrackMap/TrackMap.zip"), 1);
    destroyFrame();
}
} // namespace
