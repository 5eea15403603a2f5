// The modal windows a stop request ends: the update check's box with a native message box on
// top, both on their real loops.

#include "DlgProgressMsg.h"
#include "ModalStack.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <string>
#include <vector>

TEST(ModalStack, EndsTheOpenWindowsInnermostFirstAsCancelAndRefusesNewOnes)
{
    CModalStack modals;
    std::vector<std::string> ended;
    bool boxOpen = false;

    CDlgProgressMsg box(nullptr);
    box.setMode(CDlgProgressMsg::kModeQuestion);
    box.setMessage(L"Download the new version?");

    // Opens the native box on the progress box's loop. A GTK timer does not fire again while its
    // own handler runs, so the ending is another timer's.
    wxTimer opener;
    opener.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxMessageDialog message(&box, "Really?", "Lapmira", wxYES_NO);
        boxOpen = true;
        const int answer = message.ShowModal();
        ended.push_back("message " + std::to_string(answer));
    });
    wxTimer stopper;
    stopper.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (boxOpen)
            modals.endInnermost();
    });
    opener.StartOnce(100);
    stopper.Start(50);
    const int boxAnswer = box.doModal();
    ended.push_back("progress box " + std::to_string(boxAnswer));
    stopper.Stop();

    const std::string cancel = std::to_string(wxID_CANCEL);
    EXPECT_EQ(ended, (std::vector<std::string>{"message " + cancel, "progress box " + cancel}));
    EXPECT_TRUE(modals.empty());

    // During a stop a window asked for is answered at once, without a loop of its own.
    modals.refuseNew();
    wxMessageDialog late(nullptr, "Save first?", "Lapmira", wxYES_NO);
    EXPECT_EQ(late.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(modals.empty());
}
