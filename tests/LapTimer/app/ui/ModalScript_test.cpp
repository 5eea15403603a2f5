// The scripted answering of modal dialogs that the GUI tests rely on.

#include "support/ui/ModalScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <functional>
#include <stdexcept>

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

namespace
{
struct FailedAct_S
{
    const char* name;
    std::function<void(wxDialog&)> act;
    const char* reported; // in the first failure
};
} // namespace

// A step that fails must not leave the test waiting in the dialog's loop: the dialog ends as
// Cancel, the failure reaches the test, and the steps written for what would have followed go.
TEST(ModalScript, AFailedStepEndsItsDialogAsCancelAndDropsTheStepsAfterIt)
{
    const FailedAct_S cases[] = {
        {"fatal", [](wxDialog&) { ASSERT_TRUE(false) << "fatal in the act"; }, "fatal in the act"},
        {"non-fatal, left open", [](wxDialog&) { ADD_FAILURE() << "non-fatal in the act"; }, "non-fatal in the act"},
        {"thrown", [](wxDialog&) { throw std::runtime_error("boom"); }, "threw an exception: boom"},
    };
    for (const FailedAct_S& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::TestPartResultArray parts;
        int shown = 0;
        size_t pending = 99;
        {
            testing::ScopedFakeTestPartResultReporter catcher(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
            testenv::ModalScript script;
            script.interact("Custom", c.act).answer("later", wxID_OK);
            wxDialog custom(nullptr, wxID_ANY, "Custom");
            shown = custom.ShowModal();
            pending = script.pending();
        }
        EXPECT_EQ(shown, wxID_CANCEL);
        EXPECT_EQ(pending, 0u);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_THAT(parts.GetTestPartResult(0).message(), testing::HasSubstr(c.reported));
        EXPECT_THAT(parts.GetTestPartResult(1).message(),
                    testing::HasSubstr("steps dropped after the failed one:\n  later"));
    }
}

// Once a test scripts its dialogs, a dialog that comes after its script has ended (a worker's
// message after a failure, say) is answered too: it fails the test and is cancelled.
// A dialog its step leaves open (a button that does nothing) is ended as Cancel once the limit
// has passed, and the test fails naming it, instead of waiting in the dialog's loop for ever.
TEST(ModalScript, ADialogItsStepLeavesOpenEndsAfterTheLimitAndFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            testenv::ModalScript script;
            script.limitOpen(std::chrono::milliseconds(300)).interact("Silent", [](wxDialog&) {});
            wxDialog silent(nullptr, wxID_ANY, "Silent");
            EXPECT_EQ(silent.ShowModal(), wxID_CANCEL);
        },
        "the dialog \"Silent\" was still open 300 ms after it came");
}

TEST(ModalScript, ADialogWithNoScriptLeftFailsAScriptedTestAndIsCancelled)
{
    {
        testenv::ModalScript script;
        script.answer("first", wxID_YES);
        EXPECT_EQ(wxMessageBox("first question", "Lapmira", wxYES_NO), wxYES);
    }
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(wxMessageBox("late", "Lapmira", wxYES_NO), wxCANCEL),
                            "modal dialog with no script to answer it: Lapmira | late");
}

// Of two live scripts, which one answers is not what the test reads: the second is refused, the
// failure names where both were made, and the first goes on answering alone.
TEST(ModalScript, ASecondScriptWhileOneLivesIsRefusedNamingBoth)
{
    const int firstLine = __LINE__ + 1;
    testenv::ModalScript first;
    first.answer("one", wxID_YES);
    testing::TestPartResultArray failures;
    int secondLine = 0;
    {
        testing::ScopedFakeTestPartResultReporter catcher(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        secondLine = __LINE__ + 1;
        testenv::ModalScript second;
        second.answer("two", wxID_NO);
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_THAT(message, testing::HasSubstr("ModalScript_test.cpp:" + std::to_string(firstLine)));
    EXPECT_THAT(message, testing::HasSubstr("ModalScript_test.cpp:" + std::to_string(secondLine)));
    EXPECT_EQ(wxMessageBox("one more", "Lapmira", wxYES_NO), wxYES);
    EXPECT_EQ(first.pending(), 0u);
}
