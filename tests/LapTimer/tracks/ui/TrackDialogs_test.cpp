// The track dialogs under Xvfb on real stores: the name dialog, the user track manager, the
// track selector and the mark-name dialog, worked as the user would through scripted modals.

#include "AddMarkName.h"
#include "DlgManageTrackMap.h"
#include "DlgSelTrackmap.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"

#include "LangString.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "support/CircuitSessionRow.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/textctrl.h>

#include <filesystem>

using namespace sessionstest;
namespace fs = std::filesystem;
using testenv::pressButton;

namespace
{
// Reads a text by its id, as the program does, so the scripts recognise dialogs and messages in
// whatever language is loaded.
wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

void typeName(wxDialog& dlg, const wxString& text)
{
    static_cast<wxTextCtrl*>(dlg.FindWindow(CDlgUserTrackName::IDC_NAME))->SetValue(text);
}

// SetSelection moves the choice without sending an event, so the event a user's pick would raise
// is built and sent by hand. Without it the dialog would not react to the new selection.
void choose(wxChoice* list, int index)
{
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, list->GetId());
    event.SetEventObject(list);
    event.SetInt(index);
    list->ProcessWindowEvent(event);
}

// Sends Escape to the dialog as a char hook, the event that comes before ordinary key handling, so
// the result does not depend on which control has the focus.
void pressEscape(wxDialog& dlg)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&dlg);
    dlg.ProcessWindowEvent(key);
}

// A circuit session on the catalogue's "Alpha" (mapId 1, round 25.0, 121.0).
class TrackDialogsTest : public SessionsTest
{
protected:
    // The base fixture has to set up the stores before a session can be added. The path runs from
    // 24.995 to 25.005 along 121.0, through the middle of the track.
    void SetUp() override
    {
        SessionsTest::SetUp();
        SessList_S s = testenv::circuitSessionRow(L"Alpha");
        s.mapId = 1;
        m_sessId = addSession(s, northPath(24.995, 25.005, 121.0, 20));
    }

    // Stores a track exactly as given: the caller writes the leading "*" that the name dialog
    // would add. A mapId of 0 ties it to no catalogue track. Its box reaches 0.01 degrees each way
    // from 25.0, 121.0.
    int addUserTrack(const wchar_t* name, int mapId, const std::vector<CString>& lines = {})
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.mapId = mapId;
        t.fName = name;
        t.lat1 = 25.0;
        t.lon1 = 121.0;
        t.minBoundaryLat = 24.99;
        t.maxBoundaryLat = 25.01;
        t.minBoundaryLon = 120.99;
        t.maxBoundaryLon = 121.01;
        return addTrack(t, lines);
    }

    int m_sessId = 0;
};
} // namespace

TEST_F(TrackDialogsTest, NameDialogAcceptsOnlyNewNames)
{
    // The name the last case collides with.
    addUserTrack(L"*Ring", 0);
    struct Case
    {
        const char* typed;
        const wchar_t* result; // null: the dialog stays open
        const char* message;
    };
    // The dialog puts "*" before whatever is typed, even before another "*". So "Ring" becomes
    // "*Ring" and meets the stored track, while "ring" becomes "*ring" and passes.
    const Case cases[] = {
        {"", nullptr, nullptr},
        {"x", L"*x", nullptr},
        {"*x", L"**x", nullptr},
        {"ring", L"*ring", nullptr}, // letter case counts
        {"Ring", nullptr, "This name exists already"},
    };
    for (const Case& c : cases)
    {
        // Fills the field at the start, and must come back untouched when the name is refused.
        CString name = L"before";
        testenv::ModalScript script;
        script.drive(lang(783), [&](wxDialog& dlg) {
            EXPECT_EQ(static_cast<wxTextCtrl*>(dlg.FindWindow(CDlgUserTrackName::IDC_NAME))->GetValue(),
                      "before");
            typeName(dlg, c.typed);
            ASSERT_TRUE(pressButton(dlg, wxID_OK));
            // An accepted name ends the dialog within the button press, while a refused one leaves
            // it modal.
            EXPECT_EQ(dlg.IsModal(), c.result == nullptr) << c.typed;
        });
        // Only the duplicate raises a message. The empty name is refused silently, so no answer is
        // scripted for it, and an answer never used would show up in pending().
        if (c.message)
            script.answer(c.message, wxID_OK);
        EXPECT_EQ(runUserTrackNameDialog(&name, false, data(), nullptr), c.result != nullptr);
        EXPECT_EQ(name, CString(c.result ? c.result : L"before")) << c.typed;
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(countUserTracks(), 1); // naming mode makes nothing
}

TEST_F(TrackDialogsTest, NameDialogCreatesTheTrackOrSaysWhyNot)
{
    // The inner block ends the first script before the second is made, so the two do not overlap.
    CString name;
    {
        testenv::ModalScript script;
        script.drive(lang(783), [](wxDialog& dlg) {
            typeName(dlg, "Hill");
            pressButton(dlg, wxID_OK);
        });
        // With true the dialog also creates the track, unlike the naming mode of the test above.
        ASSERT_TRUE(runUserTrackNameDialog(&name, true, data(), nullptr));
    }
    LocalTrack_S made;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Hill", &made));
    EXPECT_EQ(made.trackType, TRACK_USER);
    EXPECT_EQ(made.mapId, 0);
    // The size of a missing file would raise an exception, so this shows both that the new track
    // has a beacon file and that it is empty.
    EXPECT_EQ(fs::file_size(bcnsFile(made.id)), 0u);

    // A store that takes no row: the dialog says so and the caller's text stays.
    sqlite3* db = nullptr;
    // A second connection puts a trigger into the store that aborts each insert. The trigger is
    // kept in the database itself, so it also stops the program's own connection, and this one is
    // closed before the dialog runs.
    ASSERT_EQ(sqlite3_open((m_data + "/maps/local_tracks.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TRIGGER refuse BEFORE INSERT ON LocalTracks BEGIN SELECT RAISE(ABORT, 'ro'); END;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    name = L"kept";
    testenv::ModalScript refused;
    refused
        .drive(lang(783),
               [](wxDialog& dlg) {
                   typeName(dlg, "Valley");
                   pressButton(dlg, wxID_OK);
                   EXPECT_TRUE(dlg.IsModal());
               })
        .answer(lang(1906), wxID_OK);
    // The failed insert leaves the dialog open after its message, the call answers false, and the
    // caller's text is not replaced by "*Valley".
    EXPECT_FALSE(runUserTrackNameDialog(&name, true, data(), nullptr));
    EXPECT_EQ(name, CString(L"kept"));
}

TEST_F(TrackDialogsTest, ManagerListsTracksAndKeepsRenameAndDeleteToUserTracks)
{
    addUserTrack(L"*Own", 0);
    // The session's box, 24.995 to 25.005 by 120.9995 to 121.0005, lies inside the one
    // addUserTrack gives "*Own".
    CSessDb(m_sessId, L"").setBoundary(25.005, 24.995, 121.0005, 120.9995);
    sessions()->setCurSession(m_sessId);
    std::vector<int> reAnalysed;
    // The three steps nest: the message and the name dialog both open while the manager's own step
    // is still running, so their handlers must be registered before the manager is shown.
    testenv::ModalScript script;
    script
        .drive(lang(991),
               [&](wxDialog& shown) {
                   auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
                   wxGrid* grid = dlg.grid();
                   ASSERT_EQ(grid->GetNumberRows(), 2);
                   EXPECT_EQ(grid->GetCellValue(0, 0), "Alpha");
                   EXPECT_EQ(grid->GetCellValue(0, 1), "Official Track");
                   EXPECT_EQ(grid->GetCellValue(1, 0), "*Own");
                   EXPECT_EQ(grid->GetCellValue(1, 1), "User track");
                   // Nothing is chosen when the manager opens, so there is nothing to rename yet.
                   EXPECT_FALSE(dlg.FindWindow(CDlgManageTrackMap::IDC_RENAME)->IsEnabled());

                   // Apply without a chosen row only says so.
                   pressButton(dlg, wxID_OK);
                   EXPECT_TRUE(dlg.IsModal());

                   // Row 0 is the official track, which can be neither renamed nor deleted; row 1
                   // is the user's own and can be both.
                   grid->SetGridCursor(0, 0);
                   EXPECT_FALSE(dlg.FindWindow(CDlgManageTrackMap::IDC_RENAME)->IsEnabled());
                   EXPECT_FALSE(dlg.FindWindow(CDlgManageTrackMap::IDC_DELETE)->IsEnabled());
                   grid->SetGridCursor(1, 0);
                   EXPECT_TRUE(dlg.FindWindow(CDlgManageTrackMap::IDC_RENAME)->IsEnabled());
                   EXPECT_TRUE(dlg.FindWindow(CDlgManageTrackMap::IDC_DELETE)->IsEnabled());

                   // Copy names the new track through the name dialog; the grid shows it.
                   ASSERT_TRUE(pressButton(dlg, CDlgManageTrackMap::IDC_COPY));
                   ASSERT_EQ(grid->GetNumberRows(), 3);
                   EXPECT_EQ(grid->GetCellValue(2, 0), "*Own 2");
                   // Copying drops the selection, so a row has to be chosen again before Apply can
                   // work.
                   EXPECT_EQ(dlg.manager().selected(), -1);

                   grid->SetGridCursor(0, 0);
                   pressButton(dlg, wxID_OK);
               })
        .answer(lang(823), wxID_OK)
        .drive(lang(783), [](wxDialog& dlg) {
            typeName(dlg, "Own 2");
            pressButton(dlg, wxID_OK);
        });
    runUserTrackManager(data(), [&](int id) { reAnalysed.push_back(id); });
    // Zero pending steps means that the message about the missing choice and the name dialog both
    // really appeared.
    EXPECT_EQ(script.pending(), 0u);
    // Applying a track asks for exactly one new analysis, that of the current session.
    EXPECT_EQ(reAnalysed, std::vector<int>{m_sessId});
    EXPECT_EQ(row(m_sessId).mapId, 1);
    LocalTrack_S copy;
    EXPECT_TRUE(tracks().queryTrackByName(L"*Own 2", &copy));
}

TEST_F(TrackDialogsTest, SelectorKeepsOneChoiceAndAppliesIt)
{
    // The gate's line is given to the user track so that the selector can be seen to show this
    // track's own beacons.
    const CString gate = gateAcross(0, 25.0, 121.0);
    addUserTrack(L"*Copy of Alpha", 1, {gate});
    SessList_S session = row(m_sessId);
    bool changed = false;
    testenv::ModalScript script;
    script.drive(lang(637), [&](wxDialog& shown) {
        auto& dlg = static_cast<CDlgTrackSelector&>(shown);
        // The button for creating a track is there only in the forced selector, tested next.
        EXPECT_EQ(dlg.FindWindow(CDlgTrackSelector::IDC_CREATE), nullptr);
        // Entry 0 of each list stands for no choice, so a count of 2 means one track.
        ASSERT_EQ(dlg.list(kTrackListOnline)->GetCount(), 2u);
        EXPECT_EQ(dlg.list(kTrackListOnline)->GetString(1), "Alpha");
        ASSERT_EQ(dlg.list(kTrackListUser)->GetCount(), 2u);

        choose(dlg.list(kTrackListOnline), 1);
        EXPECT_EQ(dlg.previewMapId(), 1);
        // Choosing in one list sets the other back to entry 0, so at most one track is chosen when
        // OK is pressed.
        choose(dlg.list(kTrackListUser), 1);
        EXPECT_EQ(dlg.list(kTrackListOnline)->GetSelection(), 0);
        EXPECT_EQ(dlg.beaconLines(), std::vector<CString>{gate});
        EXPECT_EQ(dlg.previewMapId(), 1); // the copy's catalogue picture
        pressButton(dlg, wxID_OK);
    });
    CDlgTrackSelector dlg(&changed, &session, false, data(), nullptr);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(changed);
    // The user track is linked to map 1, yet the session gets mapId 0: a session on a user track
    // is tied to it by name, not through the catalogue.
    EXPECT_EQ(row(m_sessId).mapId, 0);
    EXPECT_EQ(row(m_sessId).sName, CString(L"*Copy of Alpha"));
}

TEST_F(TrackDialogsTest, ForcedSelectorOnlyEndsWithAChoiceOrANewTrack)
{
    SessList_S session = row(m_sessId);
    // Changed only on the copy handed to the selector, not in the store. The stored row is
    // expected to hold 5 at the end, so the selector saves the session it was given and not just
    // the track's fields.
    session.comp1 = 5;
    bool changed = false;
    {
        testenv::ModalScript script;
        script
            .drive(lang(637),
                   [&](wxDialog& dlg) {
                       EXPECT_EQ(dlg.FindWindow(wxID_CANCEL), nullptr);
                       // A forced choice offers no way out, so the title bar has no close box or
                       // system menu and there is no Cancel button.
                       EXPECT_FALSE(dlg.HasFlag(wxCLOSE_BOX) || dlg.HasFlag(wxSYSTEM_MENU));
                       // Three attempts to leave without a choice, by Escape, by closing and by OK
                       // with nothing chosen, must each leave the dialog open.
                       pressEscape(dlg);
                       dlg.Close();
                       pressButton(dlg, wxID_OK); // nothing chosen
                       EXPECT_TRUE(dlg.IsModal());
                       // Creating a track opens the name dialog inside this press. Once the name
                       // is accepted, the new track counts as the choice and the selector ends
                       // with OK.
                       pressButton(dlg, CDlgTrackSelector::IDC_CREATE);
                   })
            .drive(lang(783), [](wxDialog& dlg) {
                typeName(dlg, "Fresh");
                pressButton(dlg, wxID_OK);
            });
        // The third argument, true, forces the choice.
        CDlgTrackSelector dlg(&changed, &session, true, data(), nullptr);
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(row(m_sessId).mapId, 0);
    EXPECT_EQ(row(m_sessId).sName, CString(L"*Fresh"));
    EXPECT_EQ(row(m_sessId).comp1, 5);

    // The cancellable selector ends on Escape without a change.
    changed = false;
    testenv::ModalScript cancelled;
    cancelled.interact(lang(637), [](wxDialog& dlg) { pressEscape(dlg); });
    CDlgTrackSelector again(&changed, &session, false, data(), nullptr);
    EXPECT_EQ(again.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(changed);
}

TEST_F(TrackDialogsTest, MarkNameDialogAnswersThePickOrTheTypedText)
{
    // One name is stored under race type 0 and another under 4, to show that each dialog lists
    // only the names of its own kind.
    for (const auto& [raceType, name] : {std::pair{0, L"Club"}, std::pair{4, L"Strip"}})
    {
        SessList_S s = testenv::circuitSessionRow(L"Alpha");
        s.raceType = raceType;
        s.mark = 1;
        s.markName = name;
        addSession(s, {});
    }
    struct Case
    {
        int raceType;
        int pick;
        const char* typed;
        bool ok;
        const wchar_t* name;
    };
    // Type 2 is offered "Club", stored under type 0, but not "Strip" of type 4. A picked name wins
    // over typed text, so "other" is ignored. Typed text is taken as it stands, spaces included,
    // and with neither pick nor text the answer is false.
    const Case cases[] = {
        {2, 1, "other", true, L"Club"},
        {4, 1, "", true, L"Strip"},
        {2, 0, " new ", true, L" new "},
        {2, 0, "", false, L"-"},
    };
    for (const Case& c : cases)
    {
        testenv::ModalScript script;
        script.drive(lang(723), [&](wxDialog& shown) {
            auto& dlg = static_cast<CAddMarkName&>(shown);
            ASSERT_EQ(dlg.names()->GetCount(), 2u); // "Select" and one name of the kind
            dlg.names()->SetSelection(c.pick);
            dlg.newName()->SetValue(c.typed);
            pressButton(dlg, wxID_OK);
        });
        // A value no case picks or types, so the refused case can show that the caller's name was
        // left alone.
        CString name = L"-";
        EXPECT_EQ(askMarkName(c.raceType, name), c.ok);
        EXPECT_EQ(name, CString(c.name));
    }
}

namespace
{
// PNG files can be written only once their handler is registered, and wxImage takes ownership of
// it, so it is added just the first time.
void writePng(const std::string& path, int width, int height)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(wxImage(width, height).SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
}

TrackMap_S catalogueRow(int mapId, const wchar_t* sName)
{
    TrackMap_S row;
    row.mapId = mapId;
    row.sName = sName;
    return row;
}

// Sends a key to the dialog itself rather than to the grid, so Return is seen by the dialog before
// the grid could use it to move the cursor.
void pressKey(wxDialog& dlg, int key)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(&dlg);
    dlg.ProcessWindowEvent(event);
}
} // namespace

TEST_F(TrackDialogsTest, ChooserShowsScaledPicturesAndAnswersTheFocusedRow)
{
    // Pictures are found by name and number, as in Alpha_1.png. One is wide and one tall, so that
    // both directions of scaling are tried.
    writePng(m_data + "/maps/png/Alpha_1.png", 600, 300);
    writePng(m_data + "/maps/png/Bravo_2.png", 200, 400);
    writePng(m_data + "/maps/x_9.png", 100, 100); // where "../x" would lead
    const std::vector<TrackMap_S> rows = {catalogueRow(1, L"Alpha"), catalogueRow(2, L"Bravo"),
                                          catalogueRow(3, L"Charlie"), catalogueRow(9, L"../x")};
    struct Case
    {
        std::function<void(CDlgSelTrackmap&)> act;
        int result;
        int mapId;
    };
    // Reset answers OK with map 0, Save takes the row under the cursor, and Return on row 1 gives
    // map 2. Escape also leaves 0, so the dialog's result is what tells it from Reset.
    const Case cases[] = {
        {[](CDlgSelTrackmap& dlg) { pressButton(dlg, CDlgSelTrackmap::IDC_RESET); }, wxID_OK, 0},
        {[](CDlgSelTrackmap& dlg) { pressButton(dlg, CDlgSelTrackmap::IDC_SAVE); }, wxID_OK, 1},
        {[](CDlgSelTrackmap& dlg) {
             dlg.grid()->SetGridCursor(1, 1);
             pressKey(dlg, WXK_RETURN);
         },
         wxID_OK, 2},
        {[](CDlgSelTrackmap& dlg) { pressKey(dlg, WXK_ESCAPE); }, wxID_CANCEL, 0},
    };
    for (const Case& c : cases)
    {
        testenv::ModalScript script;
        script.drive(lang(637), [&](wxDialog& shown) {
            auto& dlg = static_cast<CDlgSelTrackmap&>(shown);
            // The cursor starts on the first row, which is why Save answers map 1 without any
            // click.
            EXPECT_EQ(dlg.grid()->GetGridCursorRow(), 0);
            EXPECT_EQ(dlg.grid()->GetCellValue(0, 1), "[1] Alpha");
            EXPECT_EQ(dlg.grid()->GetCellValue(0, 2), "Alpha");
            EXPECT_EQ(dlg.grid()->GetRowSize(0), 90);
            const PictureSize_S wide = dlg.pictureSize(0);
            const PictureSize_S tall = dlg.pictureSize(1);
            // The longer side is brought to 300 and the shape is kept: 600 by 300 is halved to 300
            // by 150, and 200 by 400 shrinks by a quarter to 150 by 300.
            EXPECT_EQ(std::pair(wide.width, wide.height), std::pair(300, 150));
            EXPECT_EQ(std::pair(tall.width, tall.height), std::pair(150, 300));
            EXPECT_EQ(dlg.pictureSize(2).width, 0); // no picture
            EXPECT_EQ(dlg.pictureSize(3).width, 0); // not a plain name: nothing read
            // Carries out waiting repaints now, since the action that follows may end the dialog
            // before they happen.
            dlg.Update();
            c.act(dlg);
        });
        CDlgSelTrackmap dlg(rows, data(), nullptr);
        EXPECT_EQ(dlg.ShowModal(), c.result);
        EXPECT_EQ(dlg.chosenMapId(), c.mapId);
    }
}

TEST_F(TrackDialogsTest, ChooserZoomsThePictureUnderTheMouse)
{
    writePng(m_data + "/maps/png/Alpha_1.png", 600, 300);
    writePng(m_data + "/maps/png/Bravo_2.png", 200, 400);
    const std::vector<TrackMap_S> rows = {catalogueRow(1, L"Alpha"), catalogueRow(2, L"Bravo"),
                                          catalogueRow(3, L"Charlie")};
    CDlgSelTrackmap dlg(rows, data(), nullptr);
    // Shown without a modal loop, so the test can send its own mouse events and the cells have
    // real positions on screen.
    dlg.Show();
    testenv::pumpFor(std::chrono::milliseconds(20));
    wxWindow* cells = dlg.grid()->GetGridWindow();
    // Sends a mouse event to the grid's cell area at a point 5 pixels inside the cell. CellToRect
    // ignores scrolling, so the point is converted to where the cell appears in the window.
    auto mouse = [&](wxEventType type, int row, int col) {
        const wxRect cell = dlg.grid()->CellToRect(row, col);
        wxMouseEvent event(type);
        event.SetPosition(dlg.grid()->CalcScrolledPosition(cell.GetPosition() + wxPoint(5, 5)));
        event.SetEventObject(cells);
        cells->ProcessWindowEvent(event);
        testenv::pumpFor(std::chrono::milliseconds(20));
    };
    // The zoom window can be null, so the pointer is tested before it is asked whether it shows.
    auto zoomShown = [&] { return dlg.zoomWindow() && dlg.zoomWindow()->IsShown(); };

    struct Step
    {
        wxEventType type;
        int row;
        int col;
        // -1 means that no zoom is expected; the size below is then not looked at.
        int zoomedRow;
        wxSize shown;
    };
    // The order matters, as each step starts from the zoom the last one left: a change from row to
    // row, leaving the column and coming back, a row without a picture, and the mouse leaving the
    // grid altogether.
    const Step steps[] = {
        {wxEVT_MOTION, 0, 0, 0, {300, 150}},
        {wxEVT_MOTION, 1, 0, 1, {150, 300}},
        {wxEVT_MOTION, 1, 1, -1, {}}, // off the picture column
        {wxEVT_MOTION, 1, 0, 1, {150, 300}},
        {wxEVT_MOTION, 2, 0, -1, {}}, // a row without a picture
        {wxEVT_MOTION, 0, 0, 0, {300, 150}},
        {wxEVT_LEAVE_WINDOW, 0, 0, -1, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "row " << step.row << " col " << step.col);
        mouse(step.type, step.row, step.col);
        EXPECT_EQ(dlg.zoomedRow(), step.zoomedRow);
        EXPECT_EQ(zoomShown(), step.zoomedRow >= 0);
        // Without a zoom there is no size or place to check.
        if (step.zoomedRow < 0)
            continue;
        EXPECT_EQ(dlg.zoomWindow()->GetClientSize(), step.shown);
        // Beside the picture column, so the mouse never rests on the zoom itself.
        const wxRect column(cells->ClientToScreen(wxPoint(0, 0)), wxSize(90, cells->GetSize().y));
        // If the zoom covered the pictures, it would take the mouse from the grid and end itself.
        EXPECT_FALSE(dlg.zoomWindow()->GetScreenRect().Intersects(column));
    }

    // The zoom goes with the dialog.
    mouse(wxEVT_MOTION, 0, 0);
    // The zoom has to be up before the dialog ends, or finding it gone afterwards would prove
    // nothing.
    ASSERT_TRUE(zoomShown());
    testenv::ModalScript script;
    script.drive(lang(637), [](wxDialog& shown) { pressButton(shown, wxID_CANCEL); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(zoomShown());
}
