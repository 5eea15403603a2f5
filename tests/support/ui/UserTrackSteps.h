#pragma once
// A user track made the user's way in the running frame: created in "Manage user tracks...",
// given to the current session with the session tree's "Change Track", and its gates drawn with
// the mouse on the beacon page's trace. Nothing is written to a store or a gate file here.

#include "MainFrame.h"

#include "DlgBeacon.h"
#include "DlgLapTimerControl.h"
#include "DlgManageTrackMap.h"
#include "DlgStatusBar.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "FrameCommands.h"
#include "GeoCalc.h"
#include "LangString.h"
#include "RacingTraceWnd.h"

#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace testenv
{
namespace usertrack
{
inline wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

inline void toggle(wxToggleButton* box)
{
    box->SetValue(true);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, box->GetId());
    event.SetEventObject(box);
    event.SetInt(1);
    box->ProcessWindowEvent(event);
}

inline void mouse(wxWindow* w, wxEventType type, const wxPoint& at)
{
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}
} // namespace usertrack

// "Manage user tracks..." from the menu: Create, the name typed and OK'd, the manager closed.
// The track is stored as "*" + name.
inline void createUserTrack(CMainFrame& frame, const wxString& name)
{
    ModalScript script;
    script.drive(usertrack::lang(991), [](wxDialog& shown) {
        auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
        EXPECT_TRUE(pressButton(dlg, CDlgManageTrackMap::IDC_CREATE));
        dlg.EndModal(wxID_CANCEL);
    });
    script.interact(usertrack::lang(783), [name](wxDialog& shown) {
        auto& dlg = static_cast<CDlgUserTrackName&>(shown);
        dlg.nameEdit()->SetValue(name);
        pressButton(dlg, wxID_OK);
    });
    wxCommandEvent event(wxEVT_MENU, kCmdManageUserTracks);
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
    EXPECT_EQ(script.pending(), 0u);
}

// In the track selector `shown`, the user track `name` chosen and Apply pressed.
inline void applyUserTrack(wxDialog& shown, const wxString& name)
{
    auto* dlg = dynamic_cast<CDlgTrackSelector*>(&shown);
    ASSERT_NE(dlg, nullptr);
    wxChoice* users = dlg->list(kTrackListUser);
    const int at = users->FindString(name);
    ASSERT_NE(at, wxNOT_FOUND) << name;
    users->SetSelection(at);
    wxCommandEvent choice(wxEVT_CHOICE, users->GetId());
    choice.SetEventObject(users);
    choice.SetInt(at);
    users->ProcessWindowEvent(choice);
    pressButton(*dlg, wxID_OK);
}

// The session tree's "Change Track": the user track `name` chosen in the selector and OK'd.
inline void changeTrackOfCurrentSession(CMainFrame& frame, const wxString& name)
{
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(frame.lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    ModalScript script;
    script.drive(usertrack::lang(637), [name](wxDialog& shown) { applyUserTrack(shown, name); });
    EXPECT_TRUE(pressButton(*tree, tree->changeTrackButton()->GetId()));
    EXPECT_EQ(script.pending(), 0u);
}

// Page 4 from the status panel's button, the tool `toolId` (a CDlgBeacon::IDC_TOOL_*) chosen,
// and a gate drawn with two clicks, at its two ends, across the current session's trace: the
// gate `width` metres wide centred on (lat, lon), at right angles to `heading`.
inline void drawGateOnBeaconPage(CMainFrame& frame, int toolId, double lat, double lon, double heading, int width)
{
    auto* status = dynamic_cast<CDlgStatusBar*>(frame.lapMainPage().statusPanel());
    ASSERT_NE(status, nullptr);
    usertrack::toggle(status->pageButton(CDlgStatusBar::kBtnBeacon));
    ASSERT_TRUE(pumpUntil([&] { return frame.lapMainPage().shownPage() == kPageBeacon; }));
    auto* page = dynamic_cast<CDlgBeacon*>(frame.lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    // The trace drawn once, so its projection is the one the user sees.
    page->trace()->Refresh();
    page->trace()->Update();
    pumpFor(std::chrono::milliseconds(100));
    auto* tool = dynamic_cast<wxToggleButton*>(page->FindWindow(toolId));
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsEnabled());
    usertrack::toggle(tool);
    double ends[4];
    gateEndPointsSphere(lat, lon, heading, width, ends);
    auto pixelOf = [&](double atLat, double atLon) {
        int x = 0, y = 0;
        page->trace()->core().m_proj.geoToPixel(atLon, atLat, &x, &y);
        return wxPoint(x, y);
    };
    wxWindow* window = page->trace();
    for (const wxPoint& at : {pixelOf(ends[0], ends[1]), pixelOf(ends[2], ends[3])})
    {
        usertrack::mouse(window, wxEVT_MOTION, at);
        usertrack::mouse(window, wxEVT_LEFT_DOWN, at);
        usertrack::mouse(window, wxEVT_LEFT_UP, at);
    }
}
} // namespace testenv
