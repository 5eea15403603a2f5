/*
 * Lets the user pick one main drag condition and, for speed and distance, up to three
 * sub-conditions that go with it. ShowModal fills the lists from the condition store and restores
 * the conditions given to the constructor. After that, onListChanged reacts to each choice: it
 * moves the radio button, refills the sub lists from the chosen main condition, or opens the
 * create dialog for the user-define entry. List entries are tied to stored conditions by name
 * alone. OK gathers the choice into m_chosenConditions, main condition first, which
 * getSelectedConditions copies out, so it is meant to be called after OK.
 */
#include "DlgMultiCondition.h"

#include "ConditionDb.h"
#include "DlgCreateCondition.h"
#include "DragConditionRules.h"
#include "LangString.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace
{
const double kMphPerKmh = 0.621371192;
// The position in these arrays is the sub-condition's place: given condition 1 goes to the first
// entry, 2 to the second, 3 to the third.
const int kSpeedSubs[3] = {CDlgMultiCondition::IDC_SPEED_SUB1, CDlgMultiCondition::IDC_SPEED_SUB2,
                           CDlgMultiCondition::IDC_SPEED_SUB3};
const int kDistanceSubs[3] = {CDlgMultiCondition::IDC_DISTANCE_SUB1, CDlgMultiCondition::IDC_DISTANCE_SUB2,
                              CDlgMultiCondition::IDC_DISTANCE_SUB3};

CString lang(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

wxString wx(const CString& s)
{
    return wxString(s.GetString());
}

CString nameOf(const DragCondition_S& c)
{
    // The lists hold names, so a given condition is turned into the store's form to get the text
    // to look for.
    return conditionOfDragCondition(c).name;
}

bool isSpeedSub(int id)
{
    return std::find(std::begin(kSpeedSubs), std::end(kSpeedSubs), id) != std::end(kSpeedSubs);
}

bool isDistanceSub(int id)
{
    return std::find(std::begin(kDistanceSubs), std::end(kDistanceSubs), id) != std::end(kDistanceSubs);
}
} // namespace

CDlgMultiCondition::CDlgMultiCondition(const DragCondition_S* given, int count, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Choose a drag condition...")), m_pConditionDb(CConditionDb::getInstance())
{
    // One main condition and three subs make four. Clamping comes before the copy, so a negative
    // count copies nothing and a larger one stops at four.
    count = std::clamp(count, 0, 4);
    if (given != nullptr)
        m_givenConditions.assign(given, given + count);
    // This text is also the marker that onListChanged compares the selection with, so the list
    // entry and the comparison must use the same string.
    m_strUserDefine = lang(723) + L"...";
    m_strNone = lang(660);

    auto* speedOn =
        new wxRadioButton(this, IDC_SPEED_ON, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* distanceOn = new wxRadioButton(this, IDC_DISTANCE_ON, wxString());
    auto* backOn = new wxRadioButton(this, IDC_BACK_ON, L"0-Speed-0");
    auto* quarterOn = new wxRadioButton(this, IDC_QUARTER_ON, L"0-1/4 mile");
    const int lists[] = {IDC_SPEED_MAIN,    IDC_SPEED_SUB1,    IDC_SPEED_SUB2,
                         IDC_SPEED_SUB3,    IDC_DISTANCE_MAIN, IDC_DISTANCE_SUB1,
                         IDC_DISTANCE_SUB2, IDC_DISTANCE_SUB3, IDC_BACK_MAIN};
    for (int id : lists)
    {
        auto* c = new wxChoice(this, id, wxDefaultPosition, wxSize(150, -1));
        // The id is captured by value because the loop variable is gone by the time the event
        // arrives.
        c->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent&) { onListChanged(id); });
    }
    m_pStartSpeed = new wxTextCtrl(this, IDC_START_SPEED, wxString(), wxDefaultPosition, wxSize(60, -1), 0,
                                   wxTextValidator(wxFILTER_DIGITS));
    m_pStartUnit = new wxStaticText(this, IDC_START_UNIT, L"km/h");
    auto* startLabel = new wxStaticText(this, IDC_START_LABEL, wxString());
    // No default button: Enter does nothing, only the OK button accepts.
    auto* ok = new wxButton(this, IDC_OK, wxString());
    auto* cancel = new wxButton(this, wxID_CANCEL, wxString());

    auto* grid = new wxFlexGridSizer(5, wxSize(6, 6));
    // Finds the lists by id, so they must exist before a row is added. A row without subs gets
    // three spacers to keep the five grid columns in line.
    auto addRow = [&](wxWindow* radioButton, int main, const int* subs) {
        grid->Add(radioButton, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(FindWindow(main), 0, wxALIGN_CENTER_VERTICAL);
        for (int k = 0; k < 3; ++k)
        {
            if (subs)
                grid->Add(FindWindow(subs[k]), 0, wxALIGN_CENTER_VERTICAL);
            else
                grid->AddSpacer(0);
        }
    };
    addRow(speedOn, IDC_SPEED_MAIN, kSpeedSubs);
    addRow(distanceOn, IDC_DISTANCE_MAIN, kDistanceSubs);
    auto* start = new wxBoxSizer(wxHORIZONTAL);
    start->Add(startLabel, 0, wxALIGN_CENTER_VERTICAL);
    start->Add(m_pStartSpeed, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    start->Add(m_pStartUnit, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    addRow(backOn, IDC_BACK_MAIN, nullptr);
    grid->Add(quarterOn, 0, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxLEFT, 6);
    buttons->Add(cancel, 0, wxLEFT, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 8);
    top->Add(start, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // The size is not fitted yet, as several labels are still empty; ShowModal does that once
    // initDialog has set them.
    SetSizer(top);

    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (applyOk())
            EndModal(wxID_OK);
    });
}

int CDlgMultiCondition::ShowModal()
{
    // The labels must be in place before the size is computed, or the window would be fitted to
    // empty texts.
    initDialog();
    GetSizer()->SetSizeHints(this);
    return wxDialog::ShowModal();
}

wxChoice* CDlgMultiCondition::list(int id) const
{
    return dynamic_cast<wxChoice*>(FindWindow(id));
}

wxRadioButton* CDlgMultiCondition::radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

CString CDlgMultiCondition::listText(int id) const
{
    const wxChoice* c = list(id);
    // No selection gives an empty text. The first entry does not: it returns its own caption,
    // which callers then look up like a name.
    if (c->GetSelection() == wxNOT_FOUND)
        return CString();
    return CString(c->GetStringSelection().ToStdWstring());
}

void CDlgMultiCondition::initDialog()
{
    // Showing the dialog again keeps the user's choices instead of restoring the given conditions.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    radio(IDC_SPEED_ON)->SetLabel(wx(lang(192)));
    radio(IDC_DISTANCE_ON)->SetLabel(wx(lang(191)));
    FindWindow(IDC_OK)->SetLabel(wx(lang(90)));
    FindWindow(wxID_CANCEL)->SetLabel(wx(lang(91)));
    FindWindow(IDC_START_LABEL)->SetLabel(wx(lang(1014)) + L": ");
    // The sub lists stay off until a main condition is chosen; onListChanged then enables the
    // three of that kind.
    for (int id : kSpeedSubs)
        list(id)->Disable();
    for (int id : kDistanceSubs)
        list(id)->Disable();

    fillConditionList(IDC_SPEED_MAIN, 0, CString());
    fillConditionList(IDC_DISTANCE_MAIN, 1, CString());
    fillConditionList(IDC_BACK_MAIN, 2, CString());

    // The first given condition decides which row is restored. With none given, -1 leads to the
    // default branch and the speed row.
    const int type = m_givenConditions.empty() ? -1 : m_givenConditions.front().type;
    switch (type)
    {
    case 0:
    case 1: {
        const int main = type == 0 ? IDC_SPEED_MAIN : IDC_DISTANCE_MAIN;
        const int* subs = type == 0 ? kSpeedSubs : kDistanceSubs;
        selectListText(main, nameOf(m_givenConditions.front()));
        // Selecting an entry from code sends no event, so the handler is called by hand. It must
        // run after the main entry is selected and before the subs are, because it fills the sub
        // lists the next loop searches.
        onListChanged(main);
        for (size_t k = 1; k < m_givenConditions.size() && k < 4; ++k)
            selectListText(subs[k - 1], nameOf(m_givenConditions[k]));
        // The session's own start speed, not the store's.
        if (type == 1)
            showStartSpeed(m_givenConditions.front().unit, m_givenConditions.front().v1);
        break;
    }
    case 2:
        // Kinds 2 and 3 have no sub-conditions, so setting the radio button, and for kind 2 the
        // list entry, is enough.
        radio(IDC_BACK_ON)->SetValue(true);
        selectListText(IDC_BACK_MAIN, nameOf(m_givenConditions.front()));
        break;
    case 3:
        radio(IDC_QUARTER_ON)->SetValue(true);
        break;
    default:
        radio(IDC_SPEED_ON)->SetValue(true);
        break;
    }
}

void CDlgMultiCondition::fillConditionList(int id, int kind, const CString& select)
{
    wxChoice* c = list(id);
    c->Clear();
    // "No lap selected" heads the list even when the store holds no condition of the kind, so
    // the User-define entry is never the one shown by default.
    c->Append(wx(m_strNone));
    const int n = m_pConditionDb ? m_pConditionDb->countConditionsOfType(kind) : 0;
    if (n > 0)
    {
        std::vector<Condition_S> rows(static_cast<size_t>(n));
        // The query may deliver fewer rows than were counted, so only the rows it reports are
        // added.
        const int got = m_pConditionDb->queryConditionsOfType(kind, rows.data(), 1, n);
        for (int i = 0; i < got; ++i)
            c->Append(wx(rows[static_cast<size_t>(i)].name));
    }
    c->Append(wx(m_strUserDefine));
    // Clearing the list dropped its selection, so one is set again here; an empty name selects the
    // first entry.
    selectListText(id, select);
}

void CDlgMultiCondition::selectListText(int id, const CString& text)
{
    wxChoice* c = list(id);
    // Entry 0 is the fallback for an empty text and for a name not in the list, such as a
    // sub-condition that no longer fits the main one.
    int entry = 0;
    if (!text.IsEmpty())
    {
        for (unsigned i = 0; i < c->GetCount(); ++i)
        {
            if (c->GetString(i) == wx(text))
            {
                entry = static_cast<int>(i);
                break;
            }
        }
    }
    c->SetSelection(c->GetCount() > 0 ? entry : wxNOT_FOUND);
}

void CDlgMultiCondition::fillSubConditionLists(const Condition_S& main, int askingList,
                                               const CString& newName)
{
    if (!m_pConditionDb)
        return;
    std::vector<Condition_S> candidates;
    int n = 0;
    // Speed candidates are looked up by the main condition's v1 and v2, distance candidates by its
    // v2 alone, both in its unit.
    if (main.type == 0)
    {
        n = m_pConditionDb->countSpeedConditionsInRange(main.unit, main.v1, main.v2);
        // The buffer must have its full size before the query writes into it; a negative count is
        // treated as 0.
        candidates.resize(static_cast<size_t>(std::max(n, 0)));
        if (n > 0)
            n = m_pConditionDb->querySpeedConditionsInRange(main.unit, main.v1, main.v2, candidates.data(),
                                                            n);
    }
    else
    {
        n = m_pConditionDb->countDistanceConditionsUpTo(main.unit, main.v2);
        candidates.resize(static_cast<size_t>(std::max(n, 0)));
        if (n > 0)
            n = m_pConditionDb->queryDistanceConditionsUpTo(main.unit, main.v2, candidates.data(), 1, n);
    }
    // Trims the list to what the query delivered, so unfilled rows do not show up as entries.
    candidates.resize(static_cast<size_t>(std::max(n, 0)));

    const int* subs = main.type == 0 ? kSpeedSubs : kDistanceSubs;
    for (int k = 0; k < 3; ++k)
    {
        const int id = subs[k];
        wxChoice* c = list(id);
        // Read before Clear, which drops the selection. The first entry counts as nothing chosen.
        const CString remembered = c->GetSelection() > 0 ? listText(id) : CString();
        c->Clear();
        c->Append(wx(m_strNone));
        for (const Condition_S& k : candidates)
            c->Append(wx(k.name));
        c->Append(wx(m_strUserDefine));
        // The asking list still stands on the user-define entry, so the new name replaces that.
        // The other lists keep their choice if it is still among the candidates, otherwise they
        // fall back to the first entry.
        if (id == askingList && remembered == m_strUserDefine && !newName.IsEmpty())
            selectListText(id, newName);
        else
            selectListText(id, remembered);
    }
}

void CDlgMultiCondition::showStartSpeed(int unit, double v1)
{
    // The start speed is kept in km/h; the tiny margin keeps 60 mph stored as 96.56 km/h from
    // showing as 59 when the fraction is cut off.
    const double shown = unit == 1 ? v1 * kMphPerKmh : v1;
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_pStartSpeed->ChangeValue(wxString::Format(L"%d", static_cast<int>(shown + 1e-6)));
    m_pStartUnit->SetLabel(unit == 1 ? L"mph" : L"km/h");
}

void CDlgMultiCondition::onListChanged(int id)
{
    Condition_S c;
    switch (id)
    {
    case IDC_SPEED_MAIN:
    case IDC_DISTANCE_MAIN: {
        const bool speed = id == IDC_SPEED_MAIN;
        // Picking from a list also chooses its row, so the radio button need not be clicked first.
        radio(speed ? IDC_SPEED_ON : IDC_DISTANCE_ON)->SetValue(true);
        const int* subs = speed ? kSpeedSubs : kDistanceSubs;
        for (int k = 0; k < 3; ++k)
            list(subs[k])->Enable();
        CString text = listText(id);
        // createCondition returns the new name, already selected in the refilled list, or an empty
        // text when cancelled, which skips the lookup below.
        if (text == m_strUserDefine)
            text = createCondition(speed ? 0 : 1);
        if (m_pConditionDb && !text.IsEmpty() && m_pConditionDb->queryConditionByName(text, &c))
        {
            // No sub list asked for a new condition here, so there is no list id and no name to
            // select.
            fillSubConditionLists(c, 0, CString());
            if (!speed)
                showStartSpeed(c.unit, c.v1);
        }
        break;
    }
    case IDC_BACK_MAIN:
        radio(IDC_BACK_ON)->SetValue(true);
        // The returned name is not needed: there are no sub lists to refill, and createCondition
        // has already selected the new entry.
        if (listText(id) == m_strUserDefine)
            createCondition(2);
        break;
    default:
        // An ordinary choice in a sub list needs no work now, since applyOk reads the lists
        // itself.
        if (listText(id) == m_strUserDefine && (isSpeedSub(id) || isDistanceSub(id)))
            createSubCondition(id, isSpeedSub(id) ? 0 : 1);
        break;
    }
}

CString CDlgMultiCondition::createCondition(int kind)
{
    // A main condition starts in metric units, and the user may change the unit.
    CDlgCreateCondition dlg(kind, 0, false, nullptr);
    if (dlg.ShowModal() != wxID_OK)
        return CString();
    const int main = kind == 0 ? IDC_SPEED_MAIN : kind == 1 ? IDC_DISTANCE_MAIN : IDC_BACK_MAIN;
    fillConditionList(main, kind, dlg.m_strName);
    return dlg.m_strName;
}

void CDlgMultiCondition::createSubCondition(int id, int kind)
{
    const int main = kind == 0 ? IDC_SPEED_MAIN : IDC_DISTANCE_MAIN;
    const CString mainName = listText(main);
    Condition_S mainCondition;
    // A sub-condition needs a stored main condition for its unit; without one no dialog opens.
    if (!m_pConditionDb || mainName.IsEmpty() ||
        !m_pConditionDb->queryConditionByName(mainName, &mainCondition))
        return;
    // The unit is fixed to the main condition's because the sub lists are queried in that unit.
    CDlgCreateCondition dlg(kind, mainCondition.unit, true, nullptr);
    if (dlg.ShowModal() != wxID_OK)
        return;
    // The main list is refilled because the new condition is of the same kind and belongs there
    // too; the main choice is kept. The sub lists follow, and the one that asked selects the new
    // name.
    fillConditionList(main, kind, mainName);
    fillSubConditionLists(mainCondition, id, dlg.m_strName);
}

void CDlgMultiCondition::append(const Condition_S& c)
{
    // A fifth condition is dropped, which keeps the count within the array.
    if (m_nCount < 4)
        m_chosenConditions[m_nCount++] = c;
}

bool CDlgMultiCondition::applyOk()
{
    if (!m_pConditionDb)
        return false;
    // Starts afresh, so a try that was refused or an earlier showing leaves nothing behind.
    m_nCount = 0;
    Condition_S c;
    if (radio(IDC_SPEED_ON)->GetValue())
    {
        // The main condition is required, and OK is refused without it. Sub lists whose text names
        // no stored condition are passed over without a gap: with only the third sub chosen, the
        // result is main at 0 and that sub at 1.
        if (!m_pConditionDb->queryConditionByName(listText(IDC_SPEED_MAIN), &c))
            return false;
        append(c);
        for (int id : kSpeedSubs)
        {
            if (m_pConditionDb->queryConditionByName(listText(id), &c))
                append(c);
        }
        return true;
    }
    if (radio(IDC_DISTANCE_ON)->GetValue())
    {
        // An empty box counts as 0. The limit applies to the number as typed, whichever unit is
        // shown, and is checked before anything is stored.
        const int x = wxAtoi(m_pStartSpeed->GetValue());
        if (x > 990)
        {
            wxMessageBox(wxString::Format(wx(lang(1025)), 990), L"Lapmira", wxOK | wxICON_INFORMATION, this);
            return false;
        }
        if (!m_pConditionDb->queryConditionByName(listText(IDC_DISTANCE_MAIN), &c))
            return false;
        // Back to km/h for storing: 60 typed for a condition in mph becomes about 96.56.
        const double y = c.unit == 1 ? x / kMphPerKmh : x;
        // The main condition's start speed is changed in the store itself; c is a copy and has to
        // be updated separately for the result.
        m_pConditionDb->setConditionV1(c.id, y);
        c.v1 = y;
        append(c);
        for (int id : kDistanceSubs)
        {
            // The sub-conditions start at the same speed; only the result says so.
            if (m_pConditionDb->queryConditionByName(listText(id), &c))
            {
                c.v1 = y;
                append(c);
            }
        }
        return true;
    }
    if (radio(IDC_BACK_ON)->GetValue())
    {
        // OK is accepted even when the name is not found, so the caller can get a count of 0 for
        // this row.
        if (m_pConditionDb->queryConditionByName(listText(IDC_BACK_MAIN), &c))
            append(c);
        return true;
    }
    if (radio(IDC_QUARTER_ON)->GetValue())
    {
        // This row has no list; its condition is found by this fixed name, which the store must
        // hold for the result to be non-empty.
        if (m_pConditionDb->queryConditionByName(L"Christmas Tree", &c))
            append(c);
        return true;
    }
    return false;
}

void CDlgMultiCondition::getSelectedConditions(Condition_S* out, int* count) const
{
    if (!count)
        return;
    // A null `out` gives a count of 0, not the number of conditions available.
    if (!out)
    {
        *count = 0;
        return;
    }
    *count = m_nCount;
    // The caller's array must have room for four conditions, as its size is not passed in.
    for (int i = 0; i < m_nCount; ++i)
        out[i] = m_chosenConditions[i];
}
