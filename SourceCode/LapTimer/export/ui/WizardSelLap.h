#pragma once
// The export wizard's track page: the tracks of the sport users with a tick box each, for the
// track file (.lqz), which packs tracks rather than sessions.

#include "WizardSelLapGridListWnd.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

class CWizardSelLap : public wxWizardPageSimple
{
public:
    CWizardSelLap(wxWizard* parent, int promptId);

    CWizardSelLapGridListWnd* m_grid;
    bool m_bBackButton = false;
    bool m_bNextButton = true;
    bool m_bShowClearLog = false;
    bool m_bShowRemoveDrift = false;

    // Shows the option boxes of the flags and rebuilds the rows; the wizard calls it each time
    // the page becomes active.
    void activate();
    void loadTexts();

private:
    int m_nPromptId;
    wxStaticText* m_pPrompt;
    wxCheckBox* m_pClearLog;
    wxCheckBox* m_pRemoveDrift;
    wxCheckBox* m_pCreateWaypoints;
};
