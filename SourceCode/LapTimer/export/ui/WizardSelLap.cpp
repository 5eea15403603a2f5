/*
 * Builds a wizard page around a tick-box grid of tracks. The constructor creates the controls and
 * hides the option boxes; activate then shows those whose flags are set and refills the grid.
 * Flags have to be set before activate runs, because it reads them at each call.
 */
#include "WizardSelLap.h"

#include "LangString.h"

#include <wx/sizer.h>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CWizardSelLap::CWizardSelLap(wxWizard* parent, int promptId)
    : wxWizardPageSimple(parent), m_nPromptId(promptId)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pPrompt = new wxStaticText(this, 1260, wxString());
    m_grid = new CWizardSelLapGridListWnd(this, 1288);
    m_pRemoveDrift = new wxCheckBox(this, 1267, _("Remove Drift Points"));
    m_pCreateWaypoints = new wxCheckBox(this, 1320, wxString());
    m_pClearLog = new wxCheckBox(this, 1264, _("Clear GPS device log after import"));
    sizer->Add(m_pPrompt, 0, wxALL, 4);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    for (wxCheckBox* box : {m_pRemoveDrift, m_pCreateWaypoints, m_pClearLog})
    {
        sizer->Add(box, 0, wxLEFT | wxTOP, 4);
        box->Hide();
    }
    SetSizer(sizer);
    loadTexts();
}

void CWizardSelLap::loadTexts()
{
    SetLabel(text(382));
    m_pPrompt->SetLabel(text(m_nPromptId));
    m_pCreateWaypoints->SetLabel(text(812));
}

void CWizardSelLap::activate()
{
    m_pClearLog->Show(m_bShowClearLog);
    m_pRemoveDrift->Show(m_bShowRemoveDrift);
    m_grid->reloadRows();
    // Showing or hiding a box changes the space left for the grid, so the sizer has to run again.
    Layout();
    m_grid->SetFocus();
}
