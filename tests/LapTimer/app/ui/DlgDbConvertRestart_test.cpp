/*
 * Checks the restart notice's countdown and its button while the dialog is really modal. Each test
 * registers a script first, then calls ShowModal, and the script acts on the open dialog. Ticks
 * are made by calling the handler directly, so the result does not depend on waiting for the
 * timer.
 */
#include "DlgDbConvertRestart.h"

#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace
{
// A missing label gives "(none)", which keeps it distinct from a label that is there but empty, as
// the countdown is before its first tick.
wxString labelOf(wxWindow* dlg, int id)
{
    auto* label = dynamic_cast<wxStaticText*>(dlg->FindWindow(id));
    return label ? label->GetLabel() : wxString("(none)");
}

TEST(DlgDbConvertRestart, CountsDownFromTenToZeroAndClosesOnTheTwelfthTick)
{
    std::vector<std::string> shown;
    bool stillOpenAfterEleven = false;
    testenv::ModalScript script;
    script.interact("", [&](wxDialog& dialog) {
        auto& dlg = dynamic_cast<CDlgDbConvertRestart&>(dialog);
        EXPECT_EQ(labelOf(&dlg, CDlgDbConvertRestart::IDC_MESSAGE),
                  "Lapmira will restart to continue database converting.");
        auto* button = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_OK));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->GetLabel(), "Restart now");
        EXPECT_TRUE(dlg.isCountdownRunning());
        EXPECT_EQ(dlg.tickInterval(), 950);
        EXPECT_EQ(labelOf(&dlg, CDlgDbConvertRestart::IDC_COUNTDOWN), "");
        // The first tick shows 10 and the eleventh shows 0, so the dialog stays open with 0 on
        // display until one more tick.
        for (int tick = 1; tick <= 11; ++tick)
        {
            dlg.onCountdownTick();
            shown.push_back(labelOf(&dlg, CDlgDbConvertRestart::IDC_COUNTDOWN).ToStdString());
        }
        stillOpenAfterEleven = dlg.IsModal() && dlg.isCountdownRunning();
        dlg.onCountdownTick();
        EXPECT_FALSE(dlg.isCountdownRunning());
    });
    CDlgDbConvertRestart dlg(nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(stillOpenAfterEleven);
    EXPECT_EQ(script.pending(), 0u);
}

TEST(DlgDbConvertRestart, ItsButtonClosesItAtOnce)
{
    testenv::ModalScript script;
    script.interact("", [](wxDialog& dialog) {
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
        ASSERT_TRUE(button);
        // The event is processed at once, without the pointer; its id and source object make it
        // look like a real click to the handlers.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
    CDlgDbConvertRestart dlg(nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.countdown(), 10) << "no tick came before the click";
    EXPECT_FALSE(dlg.isCountdownRunning());
}
} // namespace
