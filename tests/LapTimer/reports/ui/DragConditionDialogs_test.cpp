// The drag condition dialogs under Xvfb on a real condition store: what the chooser lists and
// returns, the start speed it stores, the conditions created from its lists, and the two
// creation dialogs with their checks.

#include "DlgCreateCondition.h"
#include "DlgDragUserDefine.h"
#include "DlgMultiCondition.h"

#include "ConditionDb.h"
#include "DragConditionRules.h"
#include "LapTimer/reports/ReportFixture.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstring>

using testenv::ModalScript;

namespace
{
// Each test gets its own workspace and condition store, then drives the dialogs in one of two
// ways. Either ShowModal runs the real modal loop while a ModalScript acts on it, or initDialog
// and applyOk do the filling and the OK step without showing a window. In both, choose and press
// send the control's event directly, so the dialog's own handlers do the work that the checks look
// at.
class DragConditionDialogsTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        // The base workspace comes first; the store is a singleton that outlives a test, so it is
        // then moved to a fresh folder. Without that, conditions created by one test would turn up
        // in the exact lists and row counts of another.
        reportfix::Workspace::SetUp();
        db()->reRoot(CString(plat::utf8ToWide(testenv::makeTempDir("env"))));
    }
    static CConditionDb* db() { return CConditionDb::getInstance(); }

    // Builds a condition as a session carries it. The tests use type 0 for a speed range, 1 for a
    // distance, 2 for up and back and 3 for the Christmas tree; unit 0 is metric and 1 imperial.
    // For a distance, v1 is the start speed in km/h and v2 the length in metres, whatever the
    // unit.
    static DragCondition_S given(const char* name, int type, int unit, double v1, double v2)
    {
        DragCondition_S d{};
        d.type = type;
        d.unit = unit;
        // strncpy adds no terminator when the name fills the space; the last byte stays zero from
        // the initialisation above.
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.v1 = v1;
        d.v2 = v2;
        return d;
    }
    // Returns the entries in display order, with the leading "No lap selected" and the closing
    // "User define...", so a comparison checks sorting as well as content.
    static std::vector<wxString> entries(wxChoice* c)
    {
        std::vector<wxString> out;
        for (unsigned i = 0; i < c->GetCount(); ++i)
            out.push_back(c->GetString(i));
        return out;
    }
    // Chooses an entry as the user does: the selection, then the list's event.
    static void choose(CDlgMultiCondition& dlg, int id, const wxString& text)
    {
        wxChoice* c = dlg.list(id);
        // A failed assertion returns from this helper only; the calling test carries on with the
        // list unchanged.
        ASSERT_NE(wxNOT_FOUND, c->FindString(text, true)) << text;
        c->SetStringSelection(text);
        // Setting a wxChoice selection from code sends no event, so the event is built here. It is
        // processed before choose returns, which means a creation dialog opened by "User
        // define..." has already been dealt with by then.
        wxCommandEvent e(wxEVT_CHOICE, id);
        e.SetEventObject(c);
        e.SetInt(c->GetSelection());
        c->ProcessWindowEvent(e);
    }
    // Runs the button's handler at once, inside this call, so the caller can check the dialog's
    // state on the next line.
    static void press(wxDialog& dlg, int id)
    {
        wxWindow* b = dlg.FindWindow(id);
        ASSERT_NE(nullptr, b);
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
    }
    // Collects the names that the dialog returns, main condition first. When out is given it
    // receives the full records, so it must have room for four: the main list and its three
    // sub-lists.
    static std::vector<CString> chosenNames(const CDlgMultiCondition& dlg, Condition_S* out = nullptr)
    {
        Condition_S chosen[4];
        // Starting at -1 gives an empty result, not stray records, if the call leaves the count
        // untouched.
        int n = -1;
        dlg.getSelectedConditions(chosen, &n);
        std::vector<CString> names;
        for (int i = 0; i < n; ++i)
        {
            names.push_back(chosen[i].name);
            if (out)
                out[i] = chosen[i];
        }
        return names;
    }
    // Fills a creation dialog shown by the chooser and presses its OK.
    static std::function<void(wxDialog&)> create(std::vector<std::pair<int, wxString>> fields, int unit = -1)
    {
        // The fields are captured by value because the script calls this later, when the arguments
        // of create are gone.
        return [fields, unit](wxDialog& d) {
            // The reference cast throws if another kind of dialog opened, so the script cannot
            // fill in the wrong one.
            auto& dlg = dynamic_cast<CDlgCreateCondition&>(d);
            for (const auto& f : fields)
                dlg.edit(f.first)->ChangeValue(f.second);
            if (unit >= 0)
                dlg.unitList(CDlgCreateCondition::IDC_SPEED_UNIT)->SetSelection(unit);
            press(dlg, CDlgCreateCondition::IDC_OK);
        };
    }
};
} // namespace

TEST_F(DragConditionDialogsTest, ChooserWithoutConditionsOffersNothingToAccept)
{
    CDlgMultiCondition dlg(nullptr, 0, nullptr);
    ModalScript script;
    // The script is set before ShowModal, which blocks; the lambda then runs inside the modal
    // loop.
    script.interact(L"Choose a drag condition...", [&](wxDialog&) {
        EXPECT_TRUE(dlg.radio(CDlgMultiCondition::IDC_SPEED_ON)->GetValue());
        // These are the main lists of the speed, distance and up-and-back kinds. The ids in the
        // next loop are the sub-lists, which stay disabled while their main list names no
        // condition.
        for (int id : {1443, 1447, 1451})
            EXPECT_EQ(wxString(L"No lap selected"), dlg.list(id)->GetStringSelection()) << id;
        for (int id : {1444, 1445, 1446, 1448, 1449, 1450})
            EXPECT_FALSE(dlg.list(id)->IsEnabled()) << id;
        EXPECT_EQ(wxString(L"User define..."), dlg.list(1443)->GetString(dlg.list(1443)->GetCount() - 1));
        press(dlg, CDlgMultiCondition::IDC_OK); // names no condition: stays open
        EXPECT_TRUE(dlg.IsModal());
        // The refused OK leaves the loop running, so the script has to end it or ShowModal would
        // not return.
        dlg.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, dlg.ShowModal());
    // Nothing pending means the script really ran; otherwise the checks inside it could be skipped
    // unnoticed.
    EXPECT_EQ(0u, script.pending());
}

TEST_F(DragConditionDialogsTest, ChooserPresetsTheSessionsSpeedConditionsAndReturnsThemInOrder)
{
    // Deliberately out of sorted order: the first condition becomes the main one and the others
    // fill the sub-lists as given, 60 before 100, although the lists themselves are sorted.
    const DragCondition_S conditions[3] = {given("0-160 km/h", 0, 0, 0, 160), given("0-60 km/h", 0, 0, 0, 60),
                                           given("0-100 km/h", 0, 0, 0, 100)};
    CDlgMultiCondition dlg(conditions, 3, nullptr);
    ModalScript script;
    script.interact(wxString(), [&](wxDialog&) {
        EXPECT_TRUE(dlg.radio(CDlgMultiCondition::IDC_SPEED_ON)->GetValue());
        EXPECT_EQ(wxString(L"0-160 km/h"), dlg.list(1443)->GetStringSelection());
        EXPECT_EQ(wxString(L"0-60 km/h"), dlg.list(1444)->GetStringSelection());
        EXPECT_EQ(wxString(L"0-100 km/h"), dlg.list(1445)->GetStringSelection());
        EXPECT_EQ(wxString(L"No lap selected"), dlg.list(1446)->GetStringSelection());
        // Rising metric ranges inside 0..160; "100-200 km/h" is not one of them.
        EXPECT_EQ((std::vector<wxString>{L"No lap selected", L"0-60 km/h", L"0-100 km/h", L"0-160 km/h",
                                         L"User define..."}),
                  entries(dlg.list(1446)));
        // A sub-list is enabled by the main choice, not by having a choice of its own.
        EXPECT_TRUE(dlg.list(1446)->IsEnabled());
        press(dlg, CDlgMultiCondition::IDC_OK);
    });
    ASSERT_EQ(wxID_OK, dlg.ShowModal());
    // The fourth list is still on "No lap selected" and adds nothing, so three names come back.
    EXPECT_EQ((std::vector<CString>{L"0-160 km/h", L"0-60 km/h", L"0-100 km/h"}), chosenNames(dlg));
}

TEST_F(DragConditionDialogsTest, ABrakingRangeOffersOnlyBrakingRangesInsideItDescending)
{
    // Under a main range of 100-0 km/h the first three fit. "20-80 km/h" rises, "60-0 mph" has the
    // other unit and "120-0 km/h" starts above 100, so none of those may be offered.
    for (const wchar_t* name :
         {L"80-20 km/h", L"100-50 km/h", L"60-0 km/h", L"20-80 km/h", L"60-0 mph", L"120-0 km/h"})
        ASSERT_TRUE(addConditionNamed(name));
    CDlgMultiCondition dlg(nullptr, 0, nullptr);
    dlg.initDialog();
    choose(dlg, 1443, L"100-0 km/h");
    // The higher start comes first, and for equal starts the higher end: 100-50 stands before
    // 100-0. The main range counts as lying inside itself and is offered too.
    EXPECT_EQ((std::vector<wxString>{L"No lap selected", L"100-50 km/h", L"100-0 km/h", L"80-20 km/h",
                                     L"60-0 km/h", L"User define..."}),
              entries(dlg.list(1444)));
    // The main list: metric first, then v1 and v2 rising.
    const std::vector<wxString> main = entries(dlg.list(1443));
    // Index 0 is "No lap selected", so index 1 is the first real condition. It is a rising range
    // even though falling ones were added above.
    EXPECT_EQ(wxString(L"0-60 km/h"), main[1]);
    EXPECT_EQ(wxString(L"User define..."), main.back());
}

TEST_F(DragConditionDialogsTest, TheDistanceStartSpeedIsStoredInKmhAndShownInTheConditionsUnit)
{
    Condition_S before;
    // Read before any dialog runs, to compare with later: the sub-condition is returned with the
    // new start speed, but its stored row must keep the old one.
    ASSERT_TRUE(db()->queryConditionByName(L"100 m", &before));
    {
        CDlgMultiCondition dlg(nullptr, 0, nullptr);
        dlg.initDialog();
        // Choosing in a distance list also switches the dialog to the distance kind, which the
        // next check relies on.
        choose(dlg, 1447, L"400 m");
        EXPECT_TRUE(dlg.radio(CDlgMultiCondition::IDC_DISTANCE_ON)->GetValue());
        EXPECT_EQ(wxString(L"0"), dlg.startSpeedBox()->GetValue());
        EXPECT_EQ(wxString(L"km/h"), dlg.startUnitLabel()->GetLabel());
        // Distances up to the main one, shortest first.
        EXPECT_EQ(
            (std::vector<wxString>{L"No lap selected", L"100 m", L"200 m", L"400 m", L"User define..."}),
            entries(dlg.list(1448)));
        choose(dlg, 1448, L"100 m");
        dlg.startSpeedBox()->ChangeValue(L"60");
        ASSERT_TRUE(dlg.applyOk());
        Condition_S chosen[4];
        ASSERT_EQ((std::vector<CString>{L"400 m", L"100 m"}), chosenNames(dlg, chosen));
        // Exact comparison is fine here because a metric condition needs no conversion.
        EXPECT_EQ(60.0, chosen[0].v1);
        EXPECT_EQ(60.0, chosen[1].v1) << "the sub-condition starts at the same speed";
    }
    Condition_S c;
    ASSERT_TRUE(db()->queryConditionByName(L"400 m", &c));
    EXPECT_EQ(60.0, c.v1);
    ASSERT_TRUE(db()->queryConditionByName(L"100 m", &c));
    EXPECT_EQ(before.v1, c.v1) << "only the main condition's start speed is stored";

    // Imperial: 60 typed means mph; picked again it shows 60 mph.
    {
        // A new dialog reads the store again, so nothing carries over from the metric round.
        CDlgMultiCondition dlg(nullptr, 0, nullptr);
        dlg.initDialog();
        choose(dlg, 1447, L"1/4 mile (1320 ft)");
        EXPECT_EQ(wxString(L"mph"), dlg.startUnitLabel()->GetLabel());
        dlg.startSpeedBox()->ChangeValue(L"60");
        ASSERT_TRUE(dlg.applyOk());
    }
    ASSERT_TRUE(db()->queryConditionByName(L"1/4 mile (1320 ft)", &c));
    // 60 mph times 1.609344 is 96.56064 km/h.
    EXPECT_NEAR(96.56, c.v1, 0.01);
    CDlgMultiCondition again(nullptr, 0, nullptr);
    again.initDialog();
    choose(again, 1447, L"1/4 mile (1320 ft)");
    // The stored 96.56 km/h is turned back into mph for display and must come out as a plain 60,
    // without a rounding tail.
    EXPECT_EQ(wxString(L"60"), again.startSpeedBox()->GetValue());

    // 991 is refused with a message naming 990; 990 passes.
    again.startSpeedBox()->ChangeValue(L"991");
    {
        ModalScript script;
        // The message is modal, so its answer has to be scripted before applyOk is called.
        script.answer(L"Please set the value to 990 or less.", wxID_OK);
        EXPECT_FALSE(again.applyOk());
        EXPECT_EQ(0u, script.pending());
    }
    // A refused value must not reach the store: the row still holds the earlier 60 mph.
    ASSERT_TRUE(db()->queryConditionByName(L"1/4 mile (1320 ft)", &c));
    EXPECT_NEAR(96.56, c.v1, 0.01);
    again.startSpeedBox()->ChangeValue(L"990");
    EXPECT_TRUE(again.applyOk());
}

TEST_F(DragConditionDialogsTest, TheOtherKindsAndTheSessionsDistanceStartSpeed)
{
    // A distance session opens with its own start speed, not the store's.
    const DragCondition_S mile = given("1/4 mile (1320 ft)", 1, 1, 96.56064, 402.336);
    CDlgMultiCondition distance(&mile, 1, nullptr);
    distance.initDialog();
    EXPECT_TRUE(distance.radio(CDlgMultiCondition::IDC_DISTANCE_ON)->GetValue());
    EXPECT_EQ(wxString(L"60"), distance.startSpeedBox()->GetValue());
    EXPECT_EQ(wxString(L"mph"), distance.startUnitLabel()->GetLabel());

    const DragCondition_S back = given("0-100-0 km/h", 2, 0, 0, 100);
    CDlgMultiCondition upAndBack(&back, 1, nullptr);
    upAndBack.initDialog();
    EXPECT_TRUE(upAndBack.radio(CDlgMultiCondition::IDC_BACK_ON)->GetValue());
    EXPECT_EQ(wxString(L"0-100-0 km/h"), upAndBack.list(1451)->GetStringSelection());
    ASSERT_TRUE(upAndBack.applyOk());
    EXPECT_EQ((std::vector<CString>{L"0-100-0 km/h"}), chosenNames(upAndBack));
    // Up and back with nothing chosen still closes, with no condition.
    choose(upAndBack, 1451, L"No lap selected");
    ASSERT_TRUE(upAndBack.applyOk());
    EXPECT_TRUE(chosenNames(upAndBack).empty());

    const DragCondition_S tree = given("Christmas Tree", 3, 1, 0, 402.336);
    CDlgMultiCondition quarter(&tree, 1, nullptr);
    quarter.initDialog();
    // The Christmas tree is picked by its radio button alone; no list choice is needed before OK
    // accepts it.
    EXPECT_TRUE(quarter.radio(CDlgMultiCondition::IDC_QUARTER_ON)->GetValue());
    ASSERT_TRUE(quarter.applyOk());
    Condition_S chosen[4];
    ASSERT_EQ((std::vector<CString>{L"Christmas Tree"}), chosenNames(quarter, chosen));
    EXPECT_EQ(3, chosen[0].type);
    // Starts at a value that cannot be right, so the zero below proves that the call wrote the
    // count even though it was given no array.
    int count = 5;
    quarter.getSelectedConditions(nullptr, &count);
    EXPECT_EQ(0, count);
}

TEST_F(DragConditionDialogsTest, UserDefineEntriesCreateConditionsOnTheSpot)
{
    CDlgMultiCondition dlg(nullptr, 0, nullptr);
    dlg.initDialog();
    {
        ModalScript script;
        // The name is not typed; it is built from the two speeds and the unit, giving "100-110
        // km/h".
        script.interact(L"Create drag condition...", create({{1411, L"100"}, {1412, L"110"}}));
        choose(dlg, 1443, L"User define...");
        EXPECT_EQ(0u, script.pending());
    }
    EXPECT_EQ(wxString(L"100-110 km/h"), dlg.list(1443)->GetStringSelection());
    EXPECT_TRUE(db()->existsConditionName(L"100-110 km/h"));
    // The sub-list was rebuilt for the new main range, and the only stored range inside 100 to 110
    // is that range itself.
    EXPECT_EQ((std::vector<wxString>{L"No lap selected", L"100-110 km/h", L"User define..."}),
              entries(dlg.list(1444)));

    // A sub-condition keeps the main unit (its list disabled); one inside the main range is
    // chosen in the list that asked, one outside is not offered.
    choose(dlg, 1443, L"0-160 km/h");
    {
        ModalScript script;
        script.interact(wxString(), [](wxDialog& d) {
            // Inside this lambda the name create means the dialog and hides the fixture's helper,
            // which is why the fields are filled by hand.
            auto& create = dynamic_cast<CDlgCreateCondition&>(d);
            wxChoice* unit = create.unitList(CDlgCreateCondition::IDC_SPEED_UNIT);
            EXPECT_FALSE(unit->IsEnabled());
            EXPECT_EQ(0, unit->GetSelection());
            EXPECT_FALSE(create.edit(CDlgCreateCondition::IDC_DISTANCE)->IsEnabled());
            create.edit(1411)->ChangeValue(L"0");
            create.edit(1412)->ChangeValue(L"50");
            press(create, CDlgCreateCondition::IDC_OK);
        });
        // The two interactions are used up in order: this one serves the second "User define..."
        // choice, made in list 1446. Its 0-200 km/h reaches beyond the main 160.
        script.interact(wxString(), create({{1411, L"0"}, {1412, L"200"}}));
        choose(dlg, 1445, L"User define...");
        EXPECT_EQ(wxString(L"0-50 km/h"), dlg.list(1445)->GetStringSelection());
        choose(dlg, 1446, L"User define...");
        EXPECT_EQ(0u, script.pending());
    }
    // The condition outside the range cannot be selected, so the list that asked falls back to its
    // first entry.
    EXPECT_EQ(0, dlg.list(1446)->GetSelection());
    EXPECT_EQ(wxString(L"0-160 km/h"), dlg.list(1443)->GetStringSelection());
    ASSERT_TRUE(dlg.applyOk());
    // Empty sub-lists are skipped, not returned as gaps: list 1444 has no choice, so the one from
    // list 1445 comes second.
    EXPECT_EQ((std::vector<CString>{L"0-160 km/h", L"0-50 km/h"}), chosenNames(dlg));

    // Cancelled: the User-define entry stays and names nothing.
    {
        ModalScript script;
        script.answer(L"Create drag condition...", wxID_CANCEL);
        choose(dlg, 1443, L"User define...");
    }
    EXPECT_EQ(wxString(L"User define..."), dlg.list(1443)->GetStringSelection());
    // "User define..." is only a command entry; while it is the main selection there is no
    // condition to accept.
    EXPECT_FALSE(dlg.applyOk());
}

TEST_F(DragConditionDialogsTest, CreationChecksShowTheirMessagesAndStoreOnlyValidConditions)
{
    // One attempt at creating a condition. The kind picks the row of edit boxes and the unit list
    // below, a and b are the typed texts, message is a part of the refusal text and name is what
    // the dialog should hold afterwards.
    struct Case
    {
        int kind, unit;
        const wchar_t *a, *b;
        const wchar_t* message; // empty: accepted
        const wchar_t* name;
    };
    // The pairs sit on both sides of the limits. A span of 5 is refused and one of 10 passes; 1000
    // is refused and 990 passes. The distance limit applies to the number as typed, so 9999 passes
    // in feet as well.
    const Case cases[] = {
        {0, 0, L"100", L"105", L"needs to be more than 10", L""},
        {0, 0, L"100", L"110", L"", L"100-110 km/h"},
        {0, 0, L"1000", L"100", L"990 or less", L""},
        {0, 0, L"0", L"990", L"", L"0-990 km/h"},
        {1, 0, L"5", L"", L"10 or more", L""},
        {1, 0, L"10000", L"", L"9999 or less", L""},
        {1, 1, L"9999", L"", L"", L"9999 ft"},
        {2, 1, L"60", L"", L"", L"0-60-0 mph"},
        {2, 0, L"", L"", L"10 or more", L""},
    };
    // Indexed by kind. A zero in the second place marks a kind with a single box, so b is not
    // typed for it.
    const int edits[3][2] = {{1411, 1412}, {1414, 0}, {1415, 0}};
    const int units[3] = {1481, 1138, 1139};
    for (const Case& c : cases)
    {
        // Counted anew for each case, since the accepted cases before it have added rows.
        const int rows = db()->countConditions();
        // The third argument locks the unit when true; here it is false, so the list must be
        // enabled and preset to the given unit.
        CDlgCreateCondition dlg(c.kind, c.unit, false, nullptr);
        EXPECT_TRUE(dlg.unitList(units[c.kind])->IsEnabled());
        EXPECT_EQ(c.unit, dlg.unitList(units[c.kind])->GetSelection());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(k == c.kind, dlg.edit(edits[k][0])->IsEnabled()) << c.a;
        dlg.edit(edits[c.kind][0])->ChangeValue(c.a);
        if (edits[c.kind][1])
            dlg.edit(edits[c.kind][1])->ChangeValue(c.b);
        ModalScript script;
        if (*c.message)
            script.answer(c.message, wxID_OK);
        EXPECT_EQ(*c.message == 0, dlg.applyOk()) << c.a;
        // Holds for both outcomes: a refused case must have used up its scripted answer, and an
        // accepted one had none to begin with.
        EXPECT_EQ(0u, script.pending()) << c.a;
        EXPECT_EQ(CString(c.name), dlg.m_strName) << c.a;
        if (*c.message)
            EXPECT_EQ(rows, db()->countConditions()) << c.a;
        else
            EXPECT_TRUE(db()->existsConditionName(c.name)) << c.a;
    }
    Condition_S stored;
    ASSERT_TRUE(db()->queryConditionByName(L"9999 ft", &stored));
    // 9999 ft times 0.3048 is 3047.695 m: lengths are stored in metres even for an imperial
    // condition.
    EXPECT_NEAR(3047.7, stored.v2, 0.05);
    ASSERT_TRUE(db()->queryConditionByName(L"0-60-0 mph", &stored));
    EXPECT_EQ(2, stored.type);
    EXPECT_EQ(1, stored.unit);
    EXPECT_NEAR(96.56, stored.v2, 0.01);

    // The preset "0-60-0 mph" again: nothing added, the name returned.
    const int rows = db()->countConditions();
    CDlgCreateCondition again(2, 1, true, nullptr);
    EXPECT_FALSE(again.unitList(1139)->IsEnabled());
    again.edit(1415)->ChangeValue(L"60");
    EXPECT_TRUE(again.applyOk());
    EXPECT_EQ(CString(L"0-60-0 mph"), again.m_strName);
    EXPECT_EQ(rows, db()->countConditions());
}

TEST_F(DragConditionDialogsTest, TheUserDefinedConditionReturnsItsRowsId)
{
    Condition_S preset;
    // Typing 1320 ft below describes this same condition, so the dialog must return this row's id
    // and add no second row.
    ASSERT_TRUE(db()->queryConditionByName(L"1/4 mile (1320 ft)", &preset));
    const int rows = db()->countConditions();
    {
        CDlgDragUserDefine dlg(nullptr);
        EXPECT_EQ(wxString(L"User define"), dlg.GetTitle());
        EXPECT_TRUE(dlg.distanceOn()->GetValue());
        dlg.distanceBox()->ChangeValue(L"1320");
        dlg.distanceUnit()->SetSelection(1);
        ModalScript script;
        script.interact(L"User define", [&](wxDialog&) { press(dlg, wxID_OK); });
        ASSERT_EQ(wxID_OK, dlg.ShowModal());
        EXPECT_EQ(preset.id, dlg.m_nConditionId);
        EXPECT_EQ(rows, db()->countConditions());
    }

    // This dialog is not shown; applyOk is called directly, first with a range that goes nowhere
    // and then with a usable one on the same object.
    CDlgDragUserDefine speed(nullptr);
    speed.speedOn()->SetValue(true);
    speed.fromBox()->ChangeValue(L"60");
    speed.toBox()->ChangeValue(L"60");
    EXPECT_FALSE(speed.applyOk()) << "no range";
    // A refused attempt leaves the id at 0, so a caller can tell it from a real row.
    EXPECT_EQ(0, speed.m_nConditionId);
    speed.fromBox()->ChangeValue(L"0");
    speed.toBox()->ChangeValue(L"100");
    speed.speedUnit()->SetSelection(1);
    ASSERT_TRUE(speed.applyOk());
    Condition_S c;
    ASSERT_TRUE(db()->queryConditionByName(L"0-100 mph", &c));
    EXPECT_EQ(c.id, speed.m_nConditionId);
    EXPECT_EQ(0.0, c.v1);
    // 100 mph times 1.609344 is 160.9344 km/h.
    EXPECT_NEAR(160.93, c.v2, 0.01);
}
