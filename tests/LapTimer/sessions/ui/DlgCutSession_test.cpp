// The cut dialog under Xvfb: the real window over real stores, its sliders moved, its Save run
// through the real note dialog and message box.

#include "DlgCutSession.h"

#include "DlgAddSessNote.h"
#include "RacingTraceWnd.h"

#include "LapTimer/sessions/NotifyRecorder.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace fs = std::filesystem;
using sessionstest::narrow;
using sessionstest::wide;

namespace
{
// HandleWindowEvent runs the button's handler before it returns, so a dialog the handler opens has
// been closed again by the time click returns.
void click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

// Moves a slider as a user's drag would: the value, then its change event.
void moveSlider(wxSlider* slider, int value)
{
    // wxSlider::SetValue sends no event of its own, so the dialog would not notice the move
    // without the one sent by hand below.
    slider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(value);
    slider->HandleWindowEvent(event);
}

// Takes the place of the lap analysis and notes the id of each session it is asked to recalculate,
// so a test can tell both which session was passed and how often.
class RecordingAnalyser : public sessionReanalysis_V
{
public:
    void reCalculateSession(int sessId, bool) override { ids.push_back(sessId); }
    std::vector<int> ids;
};
} // namespace

class DlgCutSessionTest : public sessionstest::SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.fName = L"*Loop";
        // Both gates lie on the path added below, which runs from latitude 25.0 to 25.02 on
        // longitude 121.0. They are the two track lines the dialog is expected to load.
        addTrack(t, {sessionstest::gateAcross(0, 25.005, 121.0), sessionstest::gateAcross(3, 25.01, 121.0)});
        SessList_S s;
        s.raceType = 1;
        // The session names its track with the star, exactly as the track's fName has it. The last
        // test drops the star and gets no gates.
        s.sName = L"*Loop";
        s.timezone = 60;
        s.startTime = 1700000000;
        s.driver = L"Kim";
        s.desc = L"dry";
        m_source = addSession(s, sessionstest::northPath(25.0, 25.02, 121.0, 30));
    }

    int m_source = 0;
    RecordingAnalyser m_analyser;
};

TEST_F(DlgCutSessionTest, ALaterRangeIsSavedAsANewSessionThatTheListHearsOf)
{
    sessionstest::NotifyRecorder notices;
    // A copy of the row as it was before the cut. The dialog gets a pointer to it, so it has to
    // outlive the dialog.
    const SessList_S source = row(m_source);
    int savedId = 0;
    testenv::ModalScript script;
    // The dialogs nest: the Save click inside the first step opens the note dialog and then the
    // finish message, and both are closed before that click returns. That is why savedSessionId
    // can be read on the line after it.
    script
        .interact(
            "Edit Session",
            [&](wxDialog& shown) {
                auto& dlg = static_cast<CDlgCutSession&>(shown);
                EXPECT_EQ(dlg.FindWindow(CDlgCutSession::IDC_SAVE)->GetLabel(), "Create new...");
                EXPECT_EQ(dlg.FindWindow(wxID_CANCEL)->GetLabel(), "Cancel");
                EXPECT_EQ(dlg.pointCount(), 30);
                EXPECT_EQ(dlg.trackLines().size(), 2u);
                EXPECT_EQ(dlg.firstIndex(), 0);
                EXPECT_EQ(dlg.lastIndex(), 29);
                EXPECT_EQ(dlg.lastSlider()->GetMax(), 29);
                // The first thumb pushed past the last takes it along; then back.
                moveSlider(dlg.lastSlider(), 20);
                // The last thumb stands at 20, so moving the first to 25 would give a reversed
                // range. The dialog moves the last index and its slider to 25 too, which leaves a
                // range of one point.
                moveSlider(dlg.firstSlider(), 25);
                EXPECT_EQ(dlg.firstIndex(), 25);
                EXPECT_EQ(dlg.lastIndex(), 25);
                EXPECT_EQ(dlg.lastSlider()->GetValue(), 25);
                moveSlider(dlg.firstSlider(), 10);
                moveSlider(dlg.lastSlider(), 20);
                EXPECT_EQ(dlg.firstIndex(), 10);
                EXPECT_EQ(dlg.lastIndex(), 20);
                // The label shows the session's local time. 1700000000 is 22:13:20 UTC, the
                // timezone of 60 minutes makes it 23:13:20, and points 10 and 20 are 10 and 20
                // seconds later.
                EXPECT_EQ(
                    static_cast<wxStaticText*>(dlg.FindWindow(CDlgCutSession::IDC_RANGE_TEXT))->GetLabel(),
                    "2023/11/14 23:13:30 - 2023/11/14 23:13:40");
                // The end of a drag centres the preview on the range.
                testenv::pumpUntil([&] { return dlg.preview()->core().clientWidth() > 0; });
                dlg.onRangeFitted();
                // The middle of the range 10 to 20 is point 15. Thirty points make 29 steps over
                // 0.02 degrees, so its latitude is 25.0 + 0.02 * 15 / 29, about 25.01034.
                EXPECT_NEAR(dlg.preview()->core().m_proj.m_dCenterLat, 25.0 + 0.02 * 15 / 29, 1e-9);
                EXPECT_NEAR(dlg.preview()->core().m_proj.m_dCenterLon, 121.0, 1e-9);
                click(dlg.FindWindow(CDlgCutSession::IDC_SAVE));
                savedId = dlg.savedSessionId();
            })
        .interact(
            "Lapmira",
            [](wxDialog& note) {
                auto* racer = static_cast<wxTextCtrl*>(note.FindWindow(CDlgAddSessNote::IDC_RACER));
                EXPECT_EQ(racer->GetValue(), "Kim");
                racer->SetValue("Lee");
                static_cast<wxTextCtrl*>(note.FindWindow(CDlgAddSessNote::IDC_NOTE))->SetValue("second half");
                click(note.FindWindow(wxID_OK));
            })
        .answer("Finish", wxID_OK);
    CDlgCutSession dlg(&source, &m_analyser, data(), nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(script.pending(), 0u);

    // The cut must be a new row with a higher id. If Save had failed, savedId would not pass this
    // and the row lookup below would mean nothing.
    ASSERT_GT(savedId, m_source);
    const SessList_S cut = row(savedId);
    // The new session starts at its first kept point: 1700000000 plus 10 seconds. The start text
    // below is the same moment in local time.
    EXPECT_EQ(cut.startTime, 1700000010);
    EXPECT_EQ(cut.startDateTime, L"2023/11/14 23:13:30");
    EXPECT_EQ(cut.driver, L"Lee");
    EXPECT_EQ(cut.desc, L"second half");
    EXPECT_EQ(cut.sName, L"*Loop");
    // Both ends of the range are kept, so points 10 to 20 give 11 way points, not 10.
    EXPECT_EQ(CSessDb(savedId, L"").countWayPoints(), 11);
    // The new session is analysed once, and the source, whose points did not change, is not
    // analysed again.
    EXPECT_EQ(m_analyser.ids, std::vector<int>{savedId});
    EXPECT_EQ(notices.count(NOTIFY_SESSION_LIST_CHANGED), 1u);
    EXPECT_EQ(notices.count(NOTIFY_SESSIONS_REMOVED), 1u);
    // The racer typed into the note dialog belongs to the cut alone; the source row keeps its own
    // driver.
    EXPECT_EQ(row(m_source).driver, L"Kim");
}

TEST_F(DlgCutSessionTest, CancelInTheNoteDialogWritesNothingAndKeepsTheDialogOpen)
{
    const SessList_S source = row(m_source);
    const int before = countSessions();
    // Counts the entries of the session directory. A cut that wrote its file before asking for the
    // note would leave one behind even with no new row in the list.
    const auto files = [this] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(sessionsDir()))
            ++n;
        return n;
    };
    const size_t filesBefore = files();
    testenv::ModalScript script;
    script
        .interact("Edit Session",
                  [&](wxDialog& dlg) {
                      click(dlg.FindWindow(CDlgCutSession::IDC_SAVE));
                      // The click has returned, so the note dialog is already cancelled. The cut
                      // dialog must still be running, and the test has to end it itself or
                      // ShowModal below would not return.
                      EXPECT_TRUE(dlg.IsModal());
                      dlg.EndModal(wxID_CANCEL);
                  })
        .answer("Lapmira", wxID_CANCEL);
    CDlgCutSession dlg(&source, &m_analyser, data(), nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(countSessions(), before);
    EXPECT_EQ(files(), filesBefore);
    EXPECT_TRUE(m_analyser.ids.empty());
}

TEST_F(DlgCutSessionTest, AUserTrackNameWithoutTheStarAndNoSessionShowNoGates)
{
    SessList_S plain = row(m_source);
    // Only this copy of the row is changed. Its id still leads to the 30 stored points, while its
    // track name no longer equals the stored one.
    plain.sName = L"Loop";
    {
        // The dialog is not shown here: building it is enough to load the points and look up the
        // gates.
        CDlgCutSession dlg(&plain, &m_analyser, data(), nullptr);
        EXPECT_EQ(dlg.pointCount(), 30);
        EXPECT_TRUE(dlg.trackLines().empty());
    }
    // No session: an empty preview, and Save asks nothing.
    testenv::ModalScript script;
    script.interact("Edit Session", [](wxDialog& dlg) {
        EXPECT_FALSE(static_cast<CDlgCutSession&>(dlg).firstSlider()->IsEnabled());
        click(dlg.FindWindow(CDlgCutSession::IDC_SAVE));
        dlg.EndModal(wxID_CANCEL);
    });
    CDlgCutSession none(nullptr, &m_analyser, data(), nullptr);
    EXPECT_EQ(none.pointCount(), 0);
    EXPECT_EQ(none.ShowModal(), wxID_CANCEL);
    // The one session left is the source from SetUp, so Save without a session added nothing.
    EXPECT_EQ(countSessions(), 1);
}
