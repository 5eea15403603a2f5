#pragma once
// The display language chosen the user's way: Tools > Options... from the menu bar, the language
// at that place of the dialog's list, OK. The dialog is known by its type, so its title may be in
// any language.

#include "MainFrame.h"

#include "FrameCommands.h"
#include "OptionsDlg.h"

#include "support/ui/ModalScript.h"
#include "support/ui/UserEvents.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

namespace testenv
{
inline void chooseDisplayLanguage(CMainFrame& frame, int item)
{
    ModalScript script;
    script.drive("", [item](wxDialog& shown) {
        auto* dlg = dynamic_cast<COptionsDlg*>(&shown);
        ASSERT_NE(dlg, nullptr) << describeDialog(&shown).utf8_string();
        auto* list = dynamic_cast<wxChoice*>(dlg->FindWindow(COptionsDlg::kIdLanguage));
        ASSERT_NE(list, nullptr);
        list->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(item);
        list->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(pressButton(*dlg, wxID_OK));
    });
    ASSERT_TRUE(chooseMenuItem(frame, kCmdOptions));
    EXPECT_EQ(script.pending(), 0u);
}
} // namespace testenv
