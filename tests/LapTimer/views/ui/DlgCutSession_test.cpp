// The cut dialog under Xvfb: the real window over real stores, its sliders moved, its Save run
// through the real note dialog and message box.

#include "DlgCutSession.h"

#include "DlgAddSessNote.h"
#include "MySliderCtrl.h"
#include "RacingTraceWnd.h"

#include "RecordingCanvas.h"

#include "LapTimer/sessions/NotifyRecorder.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "support/DisplayLanguage.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;
using sessionstest::narrow;
using sessionstest::wide;

namespace
{
// Hands the button a synthetic event directly, with no pointer involved. The call returns when the
// handler does, so a Save click also covers any modal dialogs the handler opens.
void click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

// Drags a thumb of the range slider to the point `index` as the mouse would.
void dragThumb(CMySliderCtrl* slider, bool finish, int index)
{
    // The thumb rectangles are read right after this, so the layout has to be up to date first.
    slider->layoutNow();
    const TimeRangeRect_S& thumb = finish ? slider->layout().finishThumb : slider->layout().startThumb;
    slider->mouseDown(thumb.x + thumb.w / 2, thumb.y + thumb.h / 2);
    const CSliderRange& range = slider->range();
    int x = range.channelLeft();
    // Walks the channel pixel by pixel to the first one that maps to `index` or beyond. If no
    // pixel gets that far, the thumb is dropped at the right end of the channel.
    while (x < range.channelRight() && range.indexAt(x) < index)
        ++x;
    slider->mouseMove(x, thumb.y + thumb.h / 2);
    slider->mouseUp(x, thumb.y + thumb.h / 2);
}

// The toolkit's cursor kind of a window's cursor (GdkCursorType; the hand is 60).
int cursorKind(wxWindow* window)
{
    using Type_F = int (*)(void*);
    // Looked up at run time among the libraries already loaded, so the test needs no GDK header.
    // Without the symbol, or with no cursor set, the result is -1, which matches no expected kind.
    const auto type = reinterpret_cast<Type_F>(dlsym(RTLD_DEFAULT, "gdk_cursor_get_cursor_type"));
    const wxCursor cursor = window->GetCursor();
    return type && cursor.IsOk() ? type(cursor.GetCursor()) : -1;
}

// Stands in for the re-analysis and keeps the session ids in call order, so a test can tell which
// sessions the dialog handed over and how often.
class RecordingAnalyser : public sessionReanalysis_V
{
public:
    void reCalculateSession(int sessId, bool) override { ids.push_back(sessId); }
    std::vector<int> ids;
};
} // namespace

// Each test starts with one user track with two gates and one session whose 300 points run north
// along longitude 121 from latitude 25.0 to 25.02, across both gates.
class DlgCutSessionTest : public sessionstest::SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.fName = L"*Loop";
        addTrack(t, {sessionstest::gateAcross(0, 25.005, 121.0), sessionstest::gateAcross(3, 25.01, 121.0)});
        SessList_S s;
        s.raceType = 1;
        // Has to equal the track's name including the star. The test with the plain name shows
        // that no gates are found otherwise.
        s.sName = L"*Loop";
        s.timezone = 60;
        // 2023/11/14 22:13:20 UTC. With the 60 minutes of the time zone above, the session starts
        // at 23:13:20 local time, from which the expected range texts follow.
        s.startTime = 1700000000;
        s.driver = L"Kim";
        s.desc = L"dry";
        m_source = addSession(s, sessionstest::northPath(25.0, 25.02, 121.0, kPoints));
    }

    static constexpr int kPoints = 300;
    int m_source = 0;
    RecordingAnalyser m_analyser;
};

TEST_F(DlgCutSessionTest, ALaterRangeIsSavedAsANewSessionThatTheListHearsOf)
{
    sessionstest::NotifyRecorder notices;
    const SessList_S source = row(m_source);
    int savedId = 0;
    // ShowModal blocks, so what is to happen in the three windows is queued here first: the cut
    // dialog, then the note dialog and the message box that Save opens from inside it.
    testenv::ModalScript script;
    script
        .interact(
            "Edit Session",
            [&](wxDialog& shown) {
                auto& dlg = static_cast<CDlgCutSession&>(shown);
                EXPECT_EQ(dlg.FindWindow(CDlgCutSession::IDC_SAVE)->GetLabel(), "Create new...");
                EXPECT_EQ(dlg.FindWindow(wxID_CANCEL)->GetLabel(), "Cancel");
                EXPECT_EQ(dlg.pointCount(), kPoints);
                EXPECT_EQ(dlg.trackLines().size(), 2u);
                EXPECT_EQ(dlg.firstIndex(), 0);
                EXPECT_EQ(dlg.lastIndex(), kPoints - 1);
                CMySliderCtrl* slider = dlg.rangeSlider();
                // The drags need a laid-out slider with enough pixels to hit single points. A
                // failed ASSERT leaves just this lambda, not the test.
                ASSERT_TRUE(testenv::pumpUntil([&] { return slider->GetClientSize().x > 300; }));
                // The thumbs stay more than 100 points apart.
                dragThumb(slider, false, 10);
                // Refused, as 105 is only 95 points after the start at 10; the finish stays at
                // 299.
                dragThumb(slider, true, 105);
                EXPECT_EQ(dlg.firstIndex(), 10);
                EXPECT_EQ(dlg.lastIndex(), kPoints - 1);
                // 201 is 191 points after the start and is accepted. The step button then takes
                // the finish back by one, to 200.
                dragThumb(slider, true, 201);
                slider->stepButton(2);
                EXPECT_EQ(slider->finish(), 200);
                EXPECT_EQ(dlg.lastIndex(), 200);
                for (int id : {CMySliderCtrl::IDC_START_BACK, CMySliderCtrl::IDC_START_FORWARD,
                               CMySliderCtrl::IDC_FINISH_BACK, CMySliderCtrl::IDC_FINISH_FORWARD})
                {
                    wxWindow* step = slider->FindWindow(id);
                    ASSERT_NE(step, nullptr) << id;
                    EXPECT_EQ(cursorKind(step), 60) << "the hand over step button " << id;
                }
                // The points are one second apart: point 10 is 23:13:20 plus 10 s, point 200 is
                // 200 s after the start, 23:16:40.
                EXPECT_EQ(
                    static_cast<wxStaticText*>(dlg.FindWindow(CDlgCutSession::IDC_RANGE_TEXT))->GetLabel(),
                    "2023/11/14 23:13:30 - 2023/11/14 23:16:40");
                // The end of a drag centres the preview on the range.
                testenv::pumpUntil([&] { return dlg.preview()->core().clientWidth() > 0; });
                dlg.onRangeFitted();
                // The middle of points 10 and 200 is point 105, and 299 steps span the 0.02
                // degrees of latitude.
                EXPECT_NEAR(dlg.preview()->core().m_proj.m_dCenterLat, 25.0 + 0.02 * 105 / (kPoints - 1), 1e-9);
                EXPECT_NEAR(dlg.preview()->core().m_proj.m_dCenterLon, 121.0, 1e-9);
                click(dlg.FindWindow(CDlgCutSession::IDC_SAVE));
                // Can be read here because the click returns after the note dialog and the message
                // box have closed.
                savedId = dlg.savedSessionId();
            })
        .interact(
            "Lapmira",
            [](wxDialog& note) {
                auto* racer = static_cast<wxTextCtrl*>(note.FindWindow(CDlgAddSessNote::IDC_RACER));
                // The note dialog starts with the driver of the source session; the new name must
                // reach the copy alone.
                EXPECT_EQ(racer->GetValue(), "Kim");
                racer->SetValue("Lee");
                static_cast<wxTextCtrl*>(note.FindWindow(CDlgAddSessNote::IDC_NOTE))->SetValue("second half");
                click(note.FindWindow(wxID_OK));
            })
        .answer("Finish", wxID_OK);
    CDlgCutSession dlg(&source, &m_analyser, data(), nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // Nothing left in the script means that all three windows really came up.
    EXPECT_EQ(script.pending(), 0u);

    ASSERT_GT(savedId, m_source);
    const SessList_S cut = row(savedId);
    // The cut begins at point 10, so its start time moves on by 10 s.
    EXPECT_EQ(cut.startTime, 1700000010);
    EXPECT_EQ(cut.startDateTime, L"2023/11/14 23:13:30");
    EXPECT_EQ(cut.driver, L"Lee");
    EXPECT_EQ(cut.desc, L"second half");
    EXPECT_EQ(cut.sName, L"*Loop");
    // Both ends belong to the range: 200 - 10 + 1 = 191.
    EXPECT_EQ(CSessDb(savedId, L"").countWayPoints(), 191);
    EXPECT_EQ(m_analyser.ids, std::vector<int>{savedId});
    EXPECT_EQ(notices.count(NOTIFY_SESSION_LIST_CHANGED), 1u);
    EXPECT_EQ(notices.count(NOTIFY_SESSIONS_REMOVED), 1u);
    // The source keeps its driver, although the copy was saved under another one.
    EXPECT_EQ(row(m_source).driver, L"Kim");
}

TEST_F(DlgCutSessionTest, CancelInTheNoteDialogWritesNothingAndKeepsTheDialogOpen)
{
    const SessList_S source = row(m_source);
    const int before = countSessions();
    // Counts the directory entries, so a session file left behind by a cancelled save would show
    // even without a row in the list.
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
                      // Cancelling the note must not end the cut dialog with it, so the test has
                      // to close it itself.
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
    plain.sName = L"Loop";
    {
        // This dialog is not shown: points and gates are already loaded once it is constructed.
        CDlgCutSession dlg(&plain, &m_analyser, data(), nullptr);
        EXPECT_EQ(dlg.pointCount(), kPoints);
        EXPECT_TRUE(dlg.trackLines().empty());
    }
    // No session: an empty preview, and Save asks nothing.
    testenv::ModalScript script;
    script.interact("Edit Session", [](wxDialog& dlg) {
        CMySliderCtrl* slider = static_cast<CDlgCutSession&>(dlg).rangeSlider();
        slider->layoutNow();
        EXPECT_FALSE(slider->layout().hasPoints);
        EXPECT_EQ(slider->FindWindow(CMySliderCtrl::IDC_START_BACK), nullptr) << "no buttons without points";
        // The script holds no answer for a note dialog, and the session count below must still be
        // 1.
        click(dlg.FindWindow(CDlgCutSession::IDC_SAVE));
        dlg.EndModal(wxID_CANCEL);
    });
    CDlgCutSession none(nullptr, &m_analyser, data(), nullptr);
    EXPECT_EQ(none.pointCount(), 0);
    EXPECT_EQ(none.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(countSessions(), 1);
}

TEST_F(DlgCutSessionTest, TheRangeLegendsAreTheTablesStartAndFinishInTheDisplayLanguage)
{
    const SessList_S source = row(m_source);
    CDlgCutSession dlg(&source, &m_analyser, data(), nullptr);
    dlg.Show();
    CMySliderCtrl* slider = dlg.rangeSlider();
    ASSERT_TRUE(testenv::pumpUntil([&] { return slider->GetClientSize().x > 300; }));
    testenv::DisplayLanguage language;
    // The dialog is built once, before the first switch, so a legend fixed at construction would
    // fail here.
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        language.switchTo(lang);
        CRecordingCanvas canvas;
        slider->paintOn(canvas);
        std::vector<std::wstring> texts;
        for (const auto& op : canvas.ops)
            if (op.kind == CRecordingCanvas::TEXT)
                texts.push_back(op.text.str());
        // A blank on each side of the table's word.
        for (int id : {662, 663})
        {
            // Contains compares whole texts, so both blanks have to be there.
            const std::wstring legend = L" " + testenv::langTextIn(lang, id) + L" ";
            EXPECT_THAT(texts, testing::Contains(legend)) << lang << " " << id;
        }
    }
}
