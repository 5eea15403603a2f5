// Exchange files dropped on the real main frame: a session package written by the export comes
// back through the real chooser, is re-analysed by the frame and announced to the views.

#include "MainFrame.h"

#include "DlgNewSession.h"
#include "FrameCommands.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageExport.h"
#include "StorePath.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/NoticeRecorder.h"
#include "support/TestEnv.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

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

// 310 and 301 as the views see them.
class Notices : public testenv::NoticeRecorder
{
public:
    Notices() : NoticeRecorder(&describe) {}

private:
    // Turns a notice into a line such as "310 1"; the code decides what data points to, so each
    // cast belongs to its own branch. Other codes give nullopt and so no text.
    static std::optional<std::string> describe(unsigned code, void* data)
    {
        std::string text;
        if (code == NOTIFY_SESSIONS_IMPORTED)
            text = "310 " + std::to_string(*static_cast<int*>(data));
        else if (code == NOTIFY_SESSION_SELECTED)
        {
            // A selection notice may carry no session, which is written as id 0.
            const SessList_S* s = static_cast<SessionSelection_S*>(data)->session;
            text = "301 " + std::to_string(s ? s->id : 0);
        }
        else
            return std::nullopt;
        return text;
    }
};

// Sends the drop straight to the frame's handlers and returns when they are done, including any
// dialog they run modally. An empty list becomes a null array with count 0.
void dropFiles(wxWindow* frame, const std::vector<std::string>& paths)
{
    // The event owns the array and deletes it.
    auto* files = paths.empty() ? nullptr : new wxString[paths.size()];
    for (size_t i = 0; i < paths.size(); ++i)
        files[i] = wxString::FromUTF8(paths[i]);
    wxDropFilesEvent event(wxEVT_DROP_FILES, static_cast<int>(paths.size()), files);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}
} // namespace

class ExchangeDropTest : public testenv::FrameFixture
{
protected:
    // The session list is a singleton that outlives the test, so the current session is reset once
    // the fixture has taken down its part.
    void TearDown() override
    {
        FrameFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
    }

    // Stores a session together with 30 points, one second and 0.0001 degrees of latitude apart,
    // and returns its id. A start at 47.0 therefore ends at 47.0029, 29 seconds later.
    int addSession(int32_t startTime, double lat)
    {
        SessList_S s;
        s.raceType = 1;
        s.dragType = -1;
        s.nHz = 10;
        s.startTime = startTime;
        const int id = CSessListDb::getInstance()->insertSession(s);
        std::vector<WayPoint_S> pts;
        for (int i = 0; i < 30; ++i)
        {
            WayPoint_S w{};
            w.id = i + 1;
            w.rcr[0] = 'T';
            w.time = startTime + i;
            w.lat = lat + i * 1e-4;
            w.lon = 8.0;
            w.speed = 50;
            pts.push_back(w);
        }
        CSessDb(id, L"").insertWayPoints(pts.data(), static_cast<int>(pts.size()));
        return id;
    }
};

TEST_F(ExchangeDropTest, APackageDroppedFirstIsImportedReanalysedAndAnnounced)
{
    // The start times lie 3600 seconds apart, so the later check on startTime can tell which of
    // the two was imported last.
    const int a = addSession(1700000000, 47.0);
    const int b = addSession(1700003600, 47.1);
    const std::string out = testenv::makeTempDir("drop");
    const std::string package = out + "/runs.lqzx";
    std::vector<CString> ids = {wide(std::to_string(a)), wide(std::to_string(b))};
    ASSERT_TRUE(exportSessionPackage(&ids, wide(package), true, true));
    // An empty list, so what the drop adds is all there is.
    ASSERT_TRUE(CSessListDb::getInstance()->deleteSession(a) && CSessListDb::getInstance()->deleteSession(b));
    // A valid second package, so that it is left out because of its place in the drop and not
    // because it cannot be read.
    const std::string other = out + "/other.lqzx";
    std::filesystem::copy_file(package, other);

    CMainFrame* frame = createFrame();
    ASSERT_TRUE(frame);
    // Recording starts after the frame is built, which keeps notices from its creation out of the
    // expected list.
    Notices notices;
    testenv::ModalScript script;
    // Registered before the drop, because dropFiles does not return until the chooser has been
    // closed.
    script.interact("runs.lqzx", [](wxDialog& shown) { static_cast<CDlgNewSession&>(shown).clickSave(); });
    // Only the first of the dropped files counts.
    dropFiles(frame, {package, other});
    EXPECT_EQ(script.pending(), 0u);

    CSessListDb* sessions = CSessListDb::getInstance();
    ASSERT_EQ(sessions->countAllSessions(), 2);
    SessList_S last;
    sessions->queryLastSession(last);
    ASSERT_TRUE(sessions->getCurSession());
    EXPECT_EQ(sessions->getCurSession()->id, last.id);
    EXPECT_EQ(last.startTime, 1700003600);
    // Both new sessions were analysed by the frame.
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    // The two sessions were inserted one after the other into the list, so their ids are last.id -
    // 1 and last.id.
    for (int id : {last.id - 1, last.id})
        EXPECT_TRUE(std::filesystem::exists(narrow(sanaDbPath(workspace, id)))) << id;
    // The order matters too: the import is announced once for the whole package, then the
    // selection of the last session.
    EXPECT_EQ(notices.all(), (std::vector<std::string>{"310 1", "301 " + std::to_string(last.id)}));
}

TEST_F(ExchangeDropTest, OtherFilesAndUpperCaseNamesAreIgnored)
{
    const std::string out = testenv::makeTempDir("drop");
    // The content is no real package, but the names alone must already rule these files out.
    for (const char* name : {"RUNS.LQZX", "tracks.LQZ", "notes.txt"})
        testenv::writeFile(out + "/" + name, "x");
    CMainFrame* frame = createFrame();
    ASSERT_TRUE(frame);
    Notices notices;
    // An unexpected dialog fails the script.
    testenv::ModalScript script;
    dropFiles(frame, {out + "/RUNS.LQZX"});
    // The second name has the accepted lower-case ending, but no such file was written; it must
    // not be reached, since only the first name is looked at.
    dropFiles(frame, {out + "/tracks.LQZ", out + "/runs.lqzx"});
    dropFiles(frame, {out + "/notes.txt"});
    dropFiles(frame, {});
    // Gives anything the drops may have posted time to run, so that the empty results below also
    // cover delayed work.
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(script.seen().empty());
    EXPECT_TRUE(notices.all().empty());
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
}

TEST_F(ExchangeDropTest, ImportSessionsEndsWithTheFileDialogsCancel)
{
    CMainFrame* frame = createFrame();
    ASSERT_TRUE(frame);
    Notices notices;
    testenv::ModalScript script;
    script.answer("", wxID_CANCEL);
    wxCommandEvent command(wxEVT_MENU, kCmdImportSessions);
    command.SetEventObject(frame);
    // True means only that the frame handled the command; the cancelled dialog shows in the
    // absence of notices and sessions.
    EXPECT_TRUE(frame->ProcessWindowEvent(command));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(notices.all().empty());
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
}
