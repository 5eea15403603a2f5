#pragma once
// The export wizard's session page: the sessions of the current session's group with a tick
// box each, and the option boxes the chosen format needs.

#include "WizardSelTrackGridListWnd.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

class CWizardSelTrack : public wxWizardPageSimple
{
public:
    CWizardSelTrack(wxWizard* parent, int promptId);

    CWizardSelTrackGridListWnd* m_grid;
    bool m_bShowClearLog = false;
    bool m_bShowRemoveDrift = false;
    bool m_bShowCreateWaypoints = false;
    bool m_bOfferRacerName = false;
    bool m_bOfferNote = false;

    // Shows the option boxes of the flags and rebuilds the rows; the wizard calls it each time
    // the page becomes active.
    void activate();

    wxCheckBox* createWaypointsBox() const { return m_pCreateWaypoints; }
    wxCheckBox* racerNameBox() const { return m_pRacerName; }
    wxCheckBox* noteBox() const { return m_pNote; }

private:
    wxStaticText* m_pPrompt;
    wxCheckBox* m_pClearLog;
    wxCheckBox* m_pRemoveDrift;
    wxCheckBox* m_pCreateWaypoints;
    wxCheckBox* m_pRacerName;
    wxCheckBox* m_pNote;
    bool m_bOptionsApplied = false;
};
