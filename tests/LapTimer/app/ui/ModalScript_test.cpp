// The scripted answering of modal dialogs that the GUI tests rely on.

#include "support/ui/ModalScript.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

TEST(ModalScript, AnswersInOrderAndLetsATestWorkAShownDialog)
{
    testenv::ModalScript script;
    script.answer("first", wxID_YES).interact("Custom", [](wxDialog& dlg) {
        EXPECT_TRUE(dlg.IsModal());
        dlg.EndModal(wxID_APPLY);
    });
    EXPECT_EQ(wxMessageBox("first question", "Lapmira", wxYES_NO), wxYES);
    wxDialog custom(nullptr, wxID_ANY, "Custom");
    EXPECT_EQ(custom.ShowModal(), wxID_APPLY);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0], "Lapmira | first question");
}

TEST(ModalScript, AnUnexpectedOrUnmetDialogFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            testenv::ModalScript script;
            EXPECT_EQ(wxMessageBox("surprise", "Lapmira", wxYES_NO), wxCANCEL);
        },
        "unexpected modal dialog: Lapmira | surprise");
    EXPECT_NONFATAL_FAILURE(
        {
            testenv::ModalScript script;
            script.answer("expected", wxID_OK);
            wxMessageBox("other", "Lapmira");
        },
        "where \"expected\" was expected");
    EXPECT_NONFATAL_FAILURE(
        {
            testenv::ModalScript script;
            script.answer("never", wxID_OK);
        },
        "expected modal dialog never came: never");
}
