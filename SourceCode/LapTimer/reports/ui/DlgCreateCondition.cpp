/*
 * Builds a dialog with three input groups, one for each kind of condition, and enables just the
 * group of the kind asked for. OK runs applyOk, which reads that same group, has makeConditionName
 * check the numbers and form the name, then stores the condition under it. The dialog ends with
 * wxID_OK only when applyOk succeeds, and the caller then reads the name from m_strName. Kind
 * numbers 0 to 2 link the constructor, the unit lists and applyOk, so they must change together.
 */
#include "DlgCreateCondition.h"

#include "DragConditionRules.h"
#include "LangString.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace
{
wxTextCtrl* numberBox(wxWindow* parent, int id)
{
    // The validator lets only digits be typed, so neither a sign nor a decimal point reaches
    // number().
    return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(70, -1), wxTE_CENTRE,
                          wxTextValidator(wxFILTER_DIGITS));
}

wxChoice* unitChoice(wxWindow* parent, int id, const wchar_t* metric, const wchar_t* imperial)
{
    // Metric must be entry 0 and imperial entry 1: the constructor selects, and applyOk reads, the
    // unit by this index.
    auto* c = new wxChoice(parent, id);
    c->Append(metric);
    c->Append(imperial);
    return c;
}

int number(const wxTextCtrl* box)
{
    // An empty box counts as 0 and is left for makeConditionName to judge.
    return wxAtoi(box->GetValue());
}
} // namespace

CDlgCreateCondition::CDlgCreateCondition(int kind, int unit, bool unitFixed, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Create drag condition...")), m_nType(kind), m_nUnit(unit),
      m_bUnitFixed(unitFixed)
{
    auto* speed = new wxStaticBoxSizer(wxHORIZONTAL, this, langText(192));
    speed->GetStaticBox()->SetId(IDC_SPEED_GROUP);
    m_pFrom = numberBox(speed->GetStaticBox(), IDC_SPEED_FROM);
    m_pTo = numberBox(speed->GetStaticBox(), IDC_SPEED_TO);
    m_pSpeedUnit = unitChoice(speed->GetStaticBox(), IDC_SPEED_UNIT, L"km/h", L"mph");
    speed->Add(m_pFrom, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    speed->Add(new wxStaticText(speed->GetStaticBox(), 1520, L"-"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    speed->Add(m_pTo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    speed->Add(m_pSpeedUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

    auto* distance = new wxStaticBoxSizer(wxHORIZONTAL, this, langText(191));
    distance->GetStaticBox()->SetId(IDC_DISTANCE_GROUP);
    m_pDistance = numberBox(distance->GetStaticBox(), IDC_DISTANCE);
    m_pDistanceUnit = unitChoice(distance->GetStaticBox(), IDC_DISTANCE_UNIT, L"m", L"ft");
    distance->Add(m_pDistance, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    distance->Add(m_pDistanceUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

    auto* back = new wxStaticBoxSizer(wxHORIZONTAL, this, L"0-Speed-0");
    back->GetStaticBox()->SetId(IDC_BACK_GROUP);
    m_pBack = numberBox(back->GetStaticBox(), IDC_BACK_SPEED);
    m_pBackUnit = unitChoice(back->GetStaticBox(), IDC_BACK_UNIT, L"km/h", L"mph");
    back->Add(new wxStaticText(back->GetStaticBox(), 1521, L"0   -"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    back->Add(m_pBack, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    back->Add(new wxStaticText(back->GetStaticBox(), 1522, L"-   0"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    back->Add(m_pBackUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

    auto* ok = new wxButton(this, IDC_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    // Enter runs OK as the button does.
    ok->SetDefault();
    SetDefaultItem(ok);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxLEFT, 6);
    buttons->Add(cancel, 0, wxLEFT, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(speed, 0, wxEXPAND | wxALL, 6);
    top->Add(distance, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(back, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    // Everything is switched off first, then the fields of the wanted kind are switched on again
    // below.
    wxTextCtrl* const edits[] = {m_pFrom, m_pTo, m_pDistance, m_pBack};
    for (wxTextCtrl* e : edits)
        e->Disable();
    wxChoice* const units[] = {m_pSpeedUnit, m_pDistanceUnit, m_pBackUnit};
    for (wxChoice* u : units)
    {
        u->Disable();
        // Any unit other than 1 selects the metric entry.
        u->SetSelection(m_nUnit == 1 ? 1 : 0);
    }
    // With a kind outside 0 to 2 no field is enabled, and applyOk accepts with an empty name.
    if (m_nType >= 0 && m_nType <= 2)
    {
        wxTextCtrl* first = m_nType == 0 ? m_pFrom : m_nType == 1 ? m_pDistance : m_pBack;
        first->Enable();
        if (m_nType == 0)
            m_pTo->Enable();
        // The array is in the order of the kinds, so the kind picks its own unit list. A fixed
        // unit stays disabled, but applyOk still reads its selection.
        units[m_nType]->Enable(!m_bUnitFixed);
        first->SetFocus();
    }

    // The button has an id of its own instead of wxID_OK, so this handler decides when the dialog
    // closes; refused input keeps it open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (applyOk())
            EndModal(wxID_OK);
    });
}

wxTextCtrl* CDlgCreateCondition::edit(int id) const
{
    // FindWindow also searches inside nested windows, so it reaches the fields parented to the
    // group boxes. An id of another control type gives null.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxChoice* CDlgCreateCondition::unitList(int id) const
{
    return dynamic_cast<wxChoice*>(FindWindow(id));
}

bool CDlgCreateCondition::applyOk()
{
    // Kinds 1 and 2 have a single number and leave b at 0.
    int a = 0;
    int b = 0;
    int unit = 0;
    switch (m_nType)
    {
    case 0:
        a = number(m_pFrom);
        b = number(m_pTo);
        unit = m_pSpeedUnit->GetSelection();
        break;
    case 1:
        a = number(m_pDistance);
        unit = m_pDistanceUnit->GetSelection();
        break;
    case 2:
        a = number(m_pBack);
        unit = m_pBackUnit->GetSelection();
        break;
    default:
        m_strName.Empty();
        return true;
    }
    CString name;
    ConditionInputError_S error;
    if (!makeConditionName(m_nType, a, b, unit == 1 ? 1 : 0, name, error))
    {
        // Text 1015 is shown as it is; the others are used as a format that takes error.value.
        wxString text = langText(error.textId);
        if (error.textId != 1015)
            text = wxString::Format(text, error.value);
        wxMessageBox(text, L"Lapmira", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    // Set only once the input is accepted, so a refused try leaves the earlier name in place.
    m_strName = name;
    // An existing condition of that name stays as it is.
    addConditionNamed(name);
    return true;
}
