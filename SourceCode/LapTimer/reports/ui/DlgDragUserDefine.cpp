/*
 * Lets the user describe a drag condition as either a distance or a speed range and turns it into
 * a condition id. Two radio buttons choose which row counts; both rows stay editable. OK runs
 * applyOk, which passes the raw texts and the chosen unit to defineUserCondition and closes the
 * dialog only when a positive id comes back. The caller reads m_nConditionId after wxID_OK.
 */
#include "DlgDragUserDefine.h"

#include "DragConditionRules.h"
#include "LangString.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
CString text(const wxTextCtrl* box)
{
    // Handed on exactly as typed: the boxes have no validator, so checking the text is left to
    // defineUserCondition.
    return CString(box->GetValue().ToStdWstring());
}
} // namespace

CDlgDragUserDefine::CDlgDragUserDefine(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(723), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // wxRB_GROUP starts a group that the speed button created later joins, so choosing one clears
    // the other.
    m_pDistanceOn =
        new wxRadioButton(this, IDC_DISTANCE_ON, langText(191), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pDistance = new wxTextCtrl(this, IDC_DISTANCE);
    m_pDistanceUnit = new wxChoice(this, IDC_DISTANCE_UNIT);
    m_pDistanceUnit->Append(L"m");
    m_pDistanceUnit->Append(L"ft");
    // Entry 0 is metric and entry 1 imperial in both unit lists; applyOk relies on this order.
    m_pDistanceUnit->SetSelection(0);
    m_pSpeedOn = new wxRadioButton(this, IDC_SPEED_ON, langText(192));
    m_pFrom = new wxTextCtrl(this, IDC_SPEED_FROM);
    m_pTo = new wxTextCtrl(this, IDC_SPEED_TO);
    m_pSpeedUnit = new wxChoice(this, IDC_SPEED_UNIT);
    m_pSpeedUnit->Append(L"km/h");
    m_pSpeedUnit->Append(L"mph");
    m_pSpeedUnit->SetSelection(0);
    m_pDistanceOn->SetValue(true);
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    ok->SetDefault();

    auto* grid = new wxFlexGridSizer(2, wxSize(6, 6));
    grid->Add(m_pDistanceOn, 0, wxALIGN_CENTER_VERTICAL);
    auto* distanceRow = new wxBoxSizer(wxHORIZONTAL);
    distanceRow->Add(m_pDistance, 1, wxALIGN_CENTER_VERTICAL);
    distanceRow->Add(m_pDistanceUnit, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    grid->Add(distanceRow, 0, wxEXPAND);
    grid->Add(m_pSpeedOn, 0, wxALIGN_CENTER_VERTICAL);
    auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
    speedRow->Add(m_pFrom, 1, wxALIGN_CENTER_VERTICAL);
    speedRow->Add(
        new wxStaticText(this, 1482, L"~", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL), 0,
        wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    speedRow->Add(m_pTo, 1, wxALIGN_CENTER_VERTICAL);
    speedRow->Add(m_pSpeedUnit, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    grid->Add(speedRow, 0, wxEXPAND);
    // The column with the input boxes takes the extra width when the dialog is resized.
    grid->AddGrowableCol(1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxLEFT, 6);
    buttons->Add(cancel, 0, wxLEFT, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
    m_pDistance->SetFocus();

    // wxID_OK would close the dialog by default. This handler does not skip the event, so refused
    // input keeps it open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (applyOk())
            EndModal(wxID_OK);
    });
}

bool CDlgDragUserDefine::applyOk()
{
    const bool distance = m_pDistanceOn->GetValue();
    // Only the unit of the chosen row is read. The texts of both rows are passed, and the flag
    // tells which of them count.
    const int unit = distance ? m_pDistanceUnit->GetSelection() : m_pSpeedUnit->GetSelection();
    const int id =
        defineUserCondition(distance, text(m_pDistance), text(m_pFrom), text(m_pTo), unit == 1 ? 1 : 0);
    // m_nConditionId changes only on success, so it keeps its starting 0 while nothing has been
    // defined.
    if (id <= 0)
        return false;
    m_nConditionId = id;
    return true;
}
