// Managing tracks the user's way: two runs read from a lap timer offered as a drive onto the
// device's own track "*BCN01"; "Manage user tracks..." then renames it (the sessions and the
// beacon page follow), fails to rename it while its store cannot be written (nothing changes and
// the user is told), creates and copies tracks, puts a session on the copy through the track
// selector, and deletes tracks (one that sessions use is kept).

#include "MainFrame.h"

#include "BeaconLines.h"
#include "DlgBeacon.h"
#include "DlgLapTimerControl.h"
#include "DlgManageTrackMap.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"
#include "UserTrackManager.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

class ManageTracksPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        m_drive = std::make_unique<userpaths::LoopTrackDrive>();
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        m_drive.reset();
        CSessListDb::getInstance()->setCurSession(0);
    }

    static SessList_S row(int id)
    {
        SessList_S s;
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }
    static bool trackNamed(const CString& name, LocalTrack_S* track = nullptr)
    {
        LocalTrack_S found;
        const bool have = CLocalTrackDb::getInstance().queryTrackByName(name, &found);
        if (track)
            *track = found;
        return have;
    }
    std::vector<CString> gateFileOf(int trackId) const
    {
        std::vector<CString> lines;
        readTextLines(CTrackBeaconFiles(wide(m_dataFolder)).bcnsPathOf(trackId), &lines);
        return lines;
    }
    bool gateFileExists(int trackId) const
    {
        return std::filesystem::exists(narrow(CTrackBeaconFiles(wide(m_dataFolder)).bcnsPathOf(trackId)));
    }

    // Chooses the manager's row of the named track as a click on it would.
    static void chooseRow(CDlgManageTrackMap& dlg, const CString& name)
    {
        const std::vector<TrackListEntry_S>& entries = dlg.manager().entries();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].name != name)
                continue;
            dlg.grid()->SetGridCursor(static_cast<int>(i), 0);
            ASSERT_EQ(dlg.manager().selected(), static_cast<int>(i));
            return;
        }
        FAIL() << "no row " << narrow(name);
    }
    // The name dialog: the name typed and OK pressed; `beforeOk` runs just before.
    static std::function<void(wxDialog&)> typeName(const wxString& name, std::function<void()> beforeOk = {})
    {
        return [name, beforeOk](wxDialog& shown) {
            auto& dlg = static_cast<CDlgUserTrackName&>(shown);
            dlg.nameEdit()->SetValue(name);
            if (beforeOk)
                beforeOk();
            testenv::pressButton(dlg, wxID_OK);
        };
    }
    // "Manage user tracks..." from the menu; `act` works the manager, which is then closed, and
    // `inside` answers the windows it opens meanwhile, in their order.
    void manageTracks(const std::function<void(CDlgManageTrackMap&)>& act,
                      const std::function<void(testenv::ModalScript&)>& inside)
    {
        testenv::ModalScript script;
        script.drive(lang(991), [act](wxDialog& shown) {
            auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
            act(dlg);
            dlg.EndModal(wxID_CANCEL);
        });
        inside(script);
        ASSERT_TRUE(commandEnabled(kCmdManageUserTracks));
        sendCommand(kCmdManageUserTracks);
        EXPECT_EQ(script.pending(), 0u);
    }

    std::unique_ptr<userpaths::LoopTrackDrive> m_drive;
};
} // namespace

TEST_F(ManageTracksPath, RenameCreateCopyAndDeleteKeepSessionsAndTracksConsistent)
{
    ASSERT_TRUE(createFrame());
    m_drive->importInto(*m_pFrame);
    if (HasFatalFailure())
        return;
    const int current = m_pFrame->deviceImport().lastSessionId();
    const int other = current - 1;
    LocalTrack_S device;
    ASSERT_TRUE(trackNamed(L"*BCN01", &device));
    const std::vector<CString> gates = gateFileOf(device.id);
    ASSERT_EQ(gates.size(), 3u);
    for (int id : {current, other})
        ASSERT_EQ(row(id).sName, CString(L"*BCN01")) << id;

    // A rename that the track store refuses (its file cannot be opened meanwhile): the track, its
    // sessions and its gate file stay as they were, and the user is told.
    const std::string store = narrow(CLocalTrackDb::getInstance().getPath());
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*BCN01");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_RENAME));
            std::filesystem::remove(store);
            std::filesystem::rename(store + ".away", store);
        },
        [&](testenv::ModalScript& script) {
            script.interact(lang(783), typeName("Elsewhere", [&] {
                                std::filesystem::rename(store, store + ".away");
                                std::filesystem::create_directory(store);
                            }));
            script.answer("could not be renamed", wxID_OK);
        });
    EXPECT_TRUE(trackNamed(L"*BCN01"));
    EXPECT_FALSE(trackNamed(L"*Elsewhere"));
    for (int id : {current, other})
        EXPECT_EQ(row(id).sName, CString(L"*BCN01")) << id;
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->sName, CString(L"*BCN01"));
    EXPECT_EQ(gateFileOf(device.id), gates);

    // The rename that works carries both sessions along; the beacon page still finds the gates.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*BCN01");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_RENAME));
        },
        [&](testenv::ModalScript& script) { script.interact(lang(783), typeName("Home Loop")); });
    LocalTrack_S renamed;
    ASSERT_TRUE(trackNamed(L"*Home Loop", &renamed));
    EXPECT_EQ(renamed.id, device.id);
    EXPECT_FALSE(trackNamed(L"*BCN01"));
    for (int id : {current, other})
        EXPECT_EQ(row(id).sName, CString(L"*Home Loop")) << id;
    EXPECT_EQ(gateFileOf(renamed.id), gates);
    m_pFrame->lapMainPage().selectPage(kPageBeacon);
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(testenv::pumpUntil([&] {
        page->trace()->Refresh();
        page->trace()->Update();
        return page->trace()->core().gates().size() == 3;
    }));

    // A new empty track and a copy of the renamed one, each with its own gate file.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_CREATE));
            chooseRow(dlg, L"*Home Loop");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_COPY));
        },
        [&](testenv::ModalScript& script) {
            script.interact(lang(783), typeName("Fresh"));
            script.interact(lang(783), typeName("Copied"));
        });
    LocalTrack_S fresh, copied;
    ASSERT_TRUE(trackNamed(L"*Fresh", &fresh));
    ASSERT_TRUE(trackNamed(L"*Copied", &copied));
    EXPECT_TRUE(gateFileExists(fresh.id));
    EXPECT_TRUE(gateFileOf(fresh.id).empty());
    EXPECT_EQ(gateFileOf(copied.id), gates);
    EXPECT_EQ(row(current).sName, CString(L"*Home Loop")) << "a copy moves no session";

    // "Change Track" in the session tree puts the current session on the copy: the selector's
    // choice is stored, the session analysed on the copy's gates, the other session left alone.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    {
        testenv::ModalScript script;
        script.interact(lang(637), [&](wxDialog& shown) {
            auto* dlg = dynamic_cast<CDlgTrackSelector*>(&shown);
            ASSERT_NE(dlg, nullptr);
            wxChoice* users = dlg->list(kTrackListUser);
            const int at = users->FindString("*Copied");
            ASSERT_NE(at, wxNOT_FOUND);
            users->SetSelection(at);
            wxCommandEvent choice(wxEVT_CHOICE, users->GetId());
            choice.SetEventObject(users);
            choice.SetInt(at);
            users->ProcessWindowEvent(choice);
            EXPECT_EQ(dlg->beaconLines(), gates) << "the preview shows the copy's gates";
            testenv::pressButton(*dlg, wxID_OK);
        });
        EXPECT_TRUE(testenv::pressButton(*tree, tree->changeTrackButton()->GetId()));
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(row(current).sName, CString(L"*Copied"));
    EXPECT_EQ(row(other).sName, CString(L"*Home Loop"));
    EXPECT_EQ(m_pFrame->trackBeaconLines(), gates);
    EXPECT_GE(row(current).laps, 3);

    // Deleting: the track the sessions use is refused; the unused one goes with its gate file.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*Home Loop");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_DELETE));
            chooseRow(dlg, L"*Fresh");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_DELETE));
        },
        [&](testenv::ModalScript& script) {
            script.answer(lang(986), wxID_OK);
            script.answer(lang(550), wxID_YES);
        });
    EXPECT_TRUE(trackNamed(L"*Home Loop"));
    EXPECT_EQ(gateFileOf(renamed.id), gates);
    EXPECT_FALSE(trackNamed(L"*Fresh"));
    EXPECT_FALSE(gateFileExists(fresh.id));
    EXPECT_TRUE(trackNamed(L"*Copied"));
}
