/*
 * Builds the wizard page for choosing sessions, with a grid and five option boxes that start
 * hidden. activate applies one group of flags on its first call only and the other group on every
 * call, then refills the grid and lays the page out again.
 */
#include "WizardSelTrack.h"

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

CWizardSelTrack::CWizardSelTrack(wxWizard* parent, int promptId) : wxWizardPageSimple(parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pPrompt = new wxStaticText(this, 1260, text(promptId));
    m_grid = new CWizardSelTrackGridListWnd(this, 1288);
    m_pRemoveDrift = new wxCheckBox(this, 1267, _("Remove Drift Points"));
    m_pCreateWaypoints = new wxCheckBox(this, 1320, text(812));
    m_pRacerName = new wxCheckBox(this, 1268, text(1034));
    m_pClearLog = new wxCheckBox(this, 1264, _("Clear GPS device log after import"));
    m_pNote = new wxCheckBox(this, 1265, text(1035));
    sizer->Add(m_pPrompt, 0, wxALL, 4);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    for (wxCheckBox* box : {m_pRemoveDrift, m_pCreateWaypoints, m_pRacerName, m_pClearLog, m_pNote})
    {
        sizer->Add(box, 0, wxLEFT | wxTOP, 4);
        box->Hide();
    }
    SetSizer(sizer);
    SetLabel(text(173));
}

void CWizardSelTrack::activate()
{
    // The format's boxes are set up once, the first time the page shows.
    if (!m_bOptionsApplied)
    {
        // Later calls leave these three boxes alone, so a tick the user changed survives paging
        // back and forth. It also means their flags must be set before the first call.
        m_bOptionsApplied = true;
        m_pCreateWaypoints->Show(m_bShowCreateWaypoints);
        m_pRacerName->Show(m_bOfferRacerName);
        m_pRacerName->SetValue(m_bOfferRacerName);
        m_pNote->Show(m_bOfferNote);
        m_pNote->SetValue(m_bOfferNote);
    }
    // These two boxes follow their flags on every call, and only their visibility changes, not
    // their ticks.
    m_pClearLog->Show(m_bShowClearLog);
    m_pRemoveDrift->Show(m_bShowRemoveDrift);
    m_grid->reloadRows();
    Layout();
    m_grid->SetFocus();
}
