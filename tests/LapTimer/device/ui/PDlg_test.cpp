/*
 * Checks the progress dialogs against the real wx window they put up. The test body runs on the
 * GUI thread and plays the holder's worker through runOnWorker, then pumps events so that what the
 * worker asked for reaches the window. Widgets are read directly, and on the GUI thread only,
 * while the texts, positions and cancel state pass through the holder. CPDlgThread is tested for
 * its opening delay, its lingering close and its modal run, and CPDlgLocal as the variant used
 * straight from the GUI thread.
 */
#include "PDlg.h"
#include "PDlgLocal.h"
#include "PDlgThread.h"

#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;
using testenv::runOnWorker;

namespace
{
// Looks through wx's own list of top-level windows, so it finds the dialog without asking its
// holder. A dialog that exists but is hidden is passed over: null means none is visible, not that
// none exists.
CPDlg* shownPDlg()
{
    for (wxWindow* w : wxTopLevelWindows)
    {
        if (auto* dlg = dynamic_cast<CPDlg*>(w); dlg && dlg->IsShown())
            return dlg;
    }
    return nullptr;
}

// Gives null when no dialog has come up after 5 s, so callers assert on the result before they use
// it.
CPDlg* waitForPDlg()
{
    pumpUntil([] { return shownPDlg() != nullptr; }, 5s);
    return shownPDlg();
}

// Leaves no window of one test behind for the next, nor finds one of an earlier test (another
// window's progress lingers a second after its holder).
class PDlgThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        pumpUntil([] { return shownPDlg() == nullptr; }, 5s);
    }
    void TearDown() override
    {
        pumpUntil([] { return shownPDlg() == nullptr; }, 5s);
    }
};
} // namespace

// The manual clock stands at 499 ms when the worker closes, just within the opening delay, so the
// request to show must come to nothing.
TEST_F(PDlgThreadTest, ShowAndCloseWithinTheDelayShowNothing)
{
    CManualDevClock clock;
    CPDlgThread dlg(clock);
    runOnWorker([&dlg, &clock] {
        dlg.setText(1, L"Connecting...");
        dlg.show();
        clock.advanceMs(499);
        dlg.close();
    });
    // Long past the delay, and longer in real time than any timer the window side may have
    // started: a window that was going to appear has appeared by now.
    clock.advanceMs(5000);
    bool seen = false;
    pumpUntil(
        [&seen] {
            seen = seen || shownPDlg();
            // Returning false keeps the pump going for the full 600 ms, while seen holds on to a
            // window that showed up only briefly.
            return false;
        },
        600ms);
    EXPECT_FALSE(seen);
}

// A maximum given before the window opens is kept, but the position given with it is not. The bar
// first stands at 0 of 100, and the first later setPos(50) makes it 50 of 200.
TEST_F(PDlgThreadTest, WindowTakesItsTextsAndKeepsTheMaximumButNotAnEarlyPosition)
{
    CPDlgThread dlg;
    const auto shownAt = std::chrono::steady_clock::now();
    runOnWorker([&dlg] {
        dlg.setCaption(L"Reading log");
        dlg.setButtonText(L"Stop");
        dlg.setText(1, L"Reading log");
        dlg.setText(2, L"Session 1 of 3");
        dlg.setText(3, L"no such line");
        dlg.setPosMax(40, 200);
        dlg.show();
    });
    CPDlg* w = waitForPDlg();
    ASSERT_TRUE(w);
    // No clock is passed in, so the delay runs in real time. The start was taken before the worker
    // called show, so the measured span cannot come out shorter than the delay itself.
    EXPECT_GE(std::chrono::steady_clock::now() - shownAt, 450ms);
    // A caption that only repeats line 1 is left out.
    EXPECT_EQ(w->GetTitle(), wxString());
    EXPECT_EQ(w->lineLabel(1)->GetLabel(), L"Reading log");
    EXPECT_EQ(w->lineLabel(2)->GetLabel(), L"Session 1 of 3");
    EXPECT_EQ(w->cancelButton()->GetLabel(), L"Stop");
    EXPECT_EQ(w->progressBar()->GetRange(), 100);
    EXPECT_EQ(w->progressBar()->GetValue(), 0);

    runOnWorker([&dlg] { dlg.setPos(50); });
    EXPECT_TRUE(pumpUntil([w] { return w->progressBar()->GetValue() == 50; }, 3s));
    EXPECT_EQ(w->progressBar()->GetRange(), 200);

    runOnWorker([&dlg] {
        dlg.setCaption(L"Reading log");
        dlg.setText(2, L"Session 2 of 3");
        // A position past its maximum is held at the end of the bar: 500 of 400 shows as 400.
        dlg.setPosMax(500, 400);
    });
    EXPECT_TRUE(pumpUntil([w] { return w->lineLabel(2)->GetLabel() == L"Session 2 of 3"; }, 3s));
    // Set while the window is open, the caption is shown as given.
    EXPECT_EQ(w->GetTitle(), L"Reading log");
    EXPECT_EQ(w->progressBar()->GetRange(), 400);
    EXPECT_EQ(w->progressBar()->GetValue(), 400);

    // A total of 0 shows an empty bar.
    runOnWorker([&dlg] { dlg.setPosMax(7, 0); });
    // The bar stood at 400 before, so reaching 0 proves that the update arrived.
    EXPECT_TRUE(pumpUntil([w] { return w->progressBar()->GetValue() == 0; }, 3s));
    runOnWorker([&dlg] { dlg.close(); });
}

TEST_F(PDlgThreadTest, EnterAndClicksCancelWhileTheDialogStays)
{
    CPDlgThread dlg;
    runOnWorker([&dlg] {
        dlg.setButtonText(L"Abort");
        dlg.show();
    });
    CPDlg* w = waitForPDlg();
    ASSERT_TRUE(w);
    // Starts as true so that the check below passes only if the worker's call really wrote false.
    bool cancelled = true;
    runOnWorker([&] { cancelled = dlg.isCancelled(); });
    EXPECT_FALSE(cancelled);

    // The label is spoiled by hand; finding "Abort" again after the key press shows that
    // cancelling writes the stored button text back.
    w->cancelButton()->SetLabel(L"changed");
    w->Raise();
    w->cancelButton()->SetFocus();
    // Raising and focusing need events to take effect, and the simulated Return goes to whichever
    // window has the focus.
    pumpFor(200ms);
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(pumpUntil([&dlg] { return dlg.isCancelled(); }, 3s));
    // The same question was just answered on the GUI thread; now the worker has to see the cancel
    // too.
    runOnWorker([&] { cancelled = dlg.isCancelled(); });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(w->cancelButton()->GetLabel(), L"Abort");
    pumpFor(300ms);
    EXPECT_EQ(shownPDlg(), w);

    // The close box asks the same and does not close either.
    EXPECT_FALSE(w->Close());
    pumpFor(100ms);
    EXPECT_EQ(shownPDlg(), w);
    runOnWorker([&dlg] { dlg.close(); });
}

TEST_F(PDlgThreadTest, HiddenCancelStaysHiddenThroughRangeUpdates)
{
    CPDlgThread dlg;
    runOnWorker([&dlg] {
        dlg.show();
        dlg.hideCancel();
    });
    CPDlg* w = waitForPDlg();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->cancelButton()->IsShown());

    // The button is shown by hand behind the holder's back, so only an update that applies the
    // hidden state again can make it vanish.
    w->cancelButton()->Show();
    runOnWorker([&dlg] { dlg.setPosMax(10, 20); });
    EXPECT_TRUE(pumpUntil([w] { return !w->cancelButton()->IsShown(); }, 3s));
    EXPECT_EQ(w->progressBar()->GetValue(), 10);
    // Escape and the close box cannot cancel what offers no Cancel.
    EXPECT_FALSE(w->Close());
    EXPECT_FALSE(dlg.isCancelled());
    runOnWorker([&dlg] { dlg.close(); });
}

TEST_F(PDlgThreadTest, WindowLingersAboutASecondAfterClose)
{
    CPDlgThread dlg;
    runOnWorker([&dlg] { dlg.show(); });
    CPDlg* w = waitForPDlg();
    ASSERT_TRUE(w);

    const auto closedAt = std::chrono::steady_clock::now();
    // The last text is set right before close and must still reach the window, which stays up long
    // enough for it to be read.
    runOnWorker([&dlg] {
        dlg.setText(2, L"Done");
        dlg.close();
    });
    EXPECT_TRUE(pumpUntil([w] { return w->lineLabel(2)->GetLabel() == L"Done"; }, 3s));
    EXPECT_EQ(shownPDlg(), w);
    ASSERT_TRUE(pumpUntil([] { return shownPDlg() == nullptr; }, 5s));
    // The time was taken before the worker called close, so this is a lower bound on how long the
    // window stayed.
    EXPECT_GE(std::chrono::steady_clock::now() - closedAt, 900ms);
}

TEST_F(PDlgThreadTest, HideKeepsTheWindowEndDialogEndsItAndShowMakesItAgain)
{
    CPDlgThread dlg;
    runOnWorker([&dlg] {
        dlg.setText(1, L"Upgrading");
        dlg.show();
    });
    CPDlg* w = waitForPDlg();
    ASSERT_TRUE(w);

    // Hiding only takes the window off the screen. The pointer w stays usable until endDialog,
    // which is why the bar can still be read through it below.
    runOnWorker([&dlg] { dlg.hide(); });
    EXPECT_TRUE(pumpUntil([] { return shownPDlg() == nullptr; }, 3s));
    // Still there while hidden: a position reaches it.
    runOnWorker([&dlg] { dlg.setPos(30); });
    EXPECT_TRUE(pumpUntil([w] { return w->progressBar()->GetValue() == 30; }, 3s));

    runOnWorker([&dlg] {
        dlg.endDialog();
        // No window exists between endDialog and show, so position 60 is lost and the new bar
        // starts at 0, while the text set at the same stage is kept for the new window.
        dlg.setPos(60);
        dlg.setText(1, L"Upgrading again");
        dlg.show();
    });
    CPDlg* again = waitForPDlg();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lineLabel(1)->GetLabel(), L"Upgrading again");
    EXPECT_EQ(again->progressBar()->GetValue(), 0);
    runOnWorker([&dlg] { dlg.close(); });
}

TEST_F(PDlgThreadTest, RunGivesTheWorksResultWithTheOtherWindowsDisabled)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"main");
    frame->Show();

    CPDlgThread dlg;
    dlg.setText(1, L"Configuring the logger");
    std::atomic<bool> frameEnabled{true};
    std::atomic<bool> dialogShown{false};
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id workedOn;
    // The work runs on another thread while run keeps handling GUI events. Without that the
    // CallAfter below would not be carried out and the work would wait forever.
    const int result = dlg.run([&] {
        workedOn = std::this_thread::get_id();
        // Looks at the windows from the GUI thread until the progress window is up.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Keeps the work going until the delayed window is up, as short work could end before it
        // appears. The deadline ends the loop if it never does.
        while (!dialogShown && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(50ms);
            std::atomic<bool> looked{false};
            // The lambda refers to locals of this round, so the worker must wait for looked, set
            // last, before they go out of scope. Both readings come from one call, so the final
            // frameEnabled belongs to the moment the dialog was visible.
            wxTheApp->CallAfter([&] {
                frameEnabled = frame->IsEnabled();
                dialogShown = shownPDlg() != nullptr;
                looked = true;
            });
            while (!looked)
                std::this_thread::sleep_for(5ms);
        }
        dlg.setPos(70);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_NE(workedOn, gui);
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(dialogShown);
    // The other windows are disabled only while run lasts.
    EXPECT_TRUE(frame->IsEnabled());
    dlg.close();

    CPDlgThread failing;
    // An exception thrown by the work comes out of run on the calling thread.
    EXPECT_THROW(failing.run([]() -> int { throw std::runtime_error("port gone"); }), std::runtime_error);
    failing.close();
    frame->Destroy();
}

// The local dialog has no opening delay and needs no pumping: the window is there when show
// returns, and later texts and positions are in the widgets at once. As with the threaded one, a
// position given before show is not taken, but its maximum is.
TEST(PDlgLocal, ShowsWithoutCancelAndTakesTextsAndPositions)
{
    CPDlgLocal dlg;
    dlg.setCaption(L"Merging tracks");
    dlg.setText(1, L"Track 1");
    dlg.setPosMax(5, 10);
    dlg.show();
    CPDlg* w = dlg.dialog();
    ASSERT_TRUE(w && w->IsShown());
    EXPECT_FALSE(w->cancelButton()->IsShown());
    EXPECT_EQ(w->GetTitle(), L"Merging tracks");
    EXPECT_EQ(w->lineLabel(1)->GetLabel(), L"Track 1");
    EXPECT_EQ(w->progressBar()->GetValue(), 0);

    dlg.setText(2, L"Track 2");
    dlg.setPos(4);
    EXPECT_EQ(w->lineLabel(2)->GetLabel(), L"Track 2");
    EXPECT_EQ(w->progressBar()->GetRange(), 10);
    EXPECT_EQ(w->progressBar()->GetValue(), 4);
    dlg.close();
    // The holder gives up its pointer at once, whereas the window itself may need some events
    // before it is gone.
    EXPECT_EQ(dlg.dialog(), nullptr);
    EXPECT_TRUE(pumpUntil([] { return shownPDlg() == nullptr; }, 3s));
}
