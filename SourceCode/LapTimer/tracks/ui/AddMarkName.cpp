/*
 * Builds and runs a small modal dialog that yields one mark name, either picked from names already
 * in use or typed. The constructor loads the names for the race type and fills the list, onOk
 * works out the answer, and askMarkName hands it to the caller. The answer exists only after OK.
 */
#include "AddMarkName.h"

#include "DialogReturn.h"
#include "MarkNames.h"
#include "SessListDb.h"
#include "TrackDialogText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CAddMarkName::CAddMarkName(int raceType, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, trackDialogText(723), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_names(markNamesFor(CSessListDb::getInstance(), raceType))
{
    auto* show = new wxStaticText(this, IDC_SHOW, trackDialogText(287));
    auto* selectLabel = new wxStaticText(this, IDC_SELECT_LABEL, trackDialogText(710));
    m_pNames = new wxChoice(this, IDC_NAMES, wxDefaultPosition, wxSize(200, -1));
    // The first row is a caption, so row i of the list stands for m_names[i - 1]: with three names
    // the list has four rows, and row 0 means that no name was picked.
    m_pNames->Append(trackDialogText(710));
    for (const CString& name : m_names)
        m_pNames->Append(wxString(name.GetString()));
    m_pNames->SetSelection(0);
    auto* addLabel = new wxStaticText(this, IDC_ADD_LABEL, trackDialogText(583));
    m_pNewName = new wxTextCtrl(this, IDC_NEW_NAME, wxString(), wxDefaultPosition, wxSize(200, -1));
    auto* ok = new wxButton(this, wxID_OK, trackDialogText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, trackDialogText(91));

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(selectLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNames, 1, wxEXPAND);
    grid->Add(addLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNewName, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(show, 0, wxALL, 10);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, &CAddMarkName::onOk, this);
    ok->SetDefault();
    returnPressesDefault(*this);
}

void CAddMarkName::onOk(wxCommandEvent&)
{
    // The answer must be stored before EndModal, because askMarkName reads it as soon as ShowModal
    // returns.
    m_strMarkName =
        chosenMarkName(m_names, m_pNames->GetSelection(), CString(m_pNewName->GetValue().ToStdWstring()));
    EndModal(wxID_OK);
}

bool askMarkName(int raceType, CString& name)
{
    CAddMarkName dlg(raceType, nullptr);
    // Cancelling and confirming an empty name both count as no answer, and the caller's name is
    // then left as it was.
    if (dlg.ShowModal() != wxID_OK || dlg.markName().IsEmpty())
        return false;
    name = dlg.markName();
    return true;
}
