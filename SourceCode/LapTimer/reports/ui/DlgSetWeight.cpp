/*
 * Asks for the two weights of a session and gives them back in m_dCarWeight and m_dRacerWeight.
 * The boxes start with the constructor's values; while the user types, onCarWeightChanged runs the
 * car box's text through filterWeightText. OK goes to applyOk, which parses both boxes and changes
 * the members only when both parse. If either fails, the bell sounds and the dialog stays open.
 */
#include "DlgSetWeight.h"

#include "LangString.h"
#include "WeightInput.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Two decimals at all times, so 72.5 is shown as 72.50.
wxString weightText(double kg)
{
    CString s;
    s.Format(L"%.2f", kg);
    return wxString(s.GetString());
}
} // namespace

CDlgSetWeight::CDlgSetWeight(double carWeight, double racerWeight, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(765), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dCarWeight(carWeight), m_dRacerWeight(racerWeight)
{
    // Three columns: label, box and unit. Only the middle one takes the extra width when the
    // dialog is resized.
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 8));
    grid->AddGrowableCol(1);
    m_pCar = new wxTextCtrl(this, IDC_CAR_WEIGHT, weightText(carWeight));
    m_pRacer = new wxTextCtrl(this, IDC_RACER_WEIGHT, weightText(racerWeight));
    grid->Add(new wxStaticText(this, 1573, langText(763)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pCar, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, 1575, L"kg"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, 1574, langText(764)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pRacer, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, 1576, L"kg"), 0, wxALIGN_CENTER_VERTICAL);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, langText(91)));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_pCar->Bind(wxEVT_TEXT, &CDlgSetWeight::onCarWeightChanged, this);
    // The event is not skipped, so wxDialog's own OK handling, which would close the dialog, does
    // not run; EndModal after a successful applyOk is what closes it.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (applyOk())
                EndModal(wxID_OK);
            else
                wxBell();
        },
        wxID_OK);
}

bool CDlgSetWeight::applyOk()
{
    double car = 0;
    double racer = 0;
    // Parsed into locals first: a bad racer weight must not leave a new car weight behind in the
    // members.
    if (!parseWeight(CString(m_pCar->GetValue().ToStdWstring()), car) ||
        !parseWeight(CString(m_pRacer->GetValue().ToStdWstring()), racer))
        return false;
    m_dCarWeight = car;
    m_dRacerWeight = racer;
    return true;
}

void CDlgSetWeight::onCarWeightChanged(wxCommandEvent& event)
{
    event.Skip();
    // Writing the filtered text back raises this event again.
    if (m_bFiltering)
        return;
    const wxString text = m_pCar->GetValue();
    // An emptied box is left alone, so the user can clear it and type a new number.
    if (text.empty())
        return;
    const CString kept = filterWeightText(CString(text.ToStdWstring()));
    m_bFiltering = true;
    if (kept.str() != text.ToStdWstring())
        m_pCar->ChangeValue(kept.GetString());
    m_pCar->SetInsertionPointEnd();
    m_bFiltering = false;
}
