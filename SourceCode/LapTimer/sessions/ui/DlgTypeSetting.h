#pragma once
// Asks which race type the sessions about to be imported belong to: a prompt, the four circuit
// categories (race types 2, 1, 0, 3), drag racing (4), data log (5) and, when allowed, roadbook
// (6). OK on the prompt does nothing; the dialog stays open.

#include <wx/dialog.h>

class wxChoice;
class CSportUser;

class DlgTypeSetting : public wxDialog
{
public:
    enum
    {
        IDC_RACE_TYPE = 1417,
    };

    explicit DlgTypeSetting(wxWindow* parent);

    // Builds the controls before the dialog shows, so the caller's settings count.
    int ShowModal() override;

    bool m_bAllowRoadbook = false;
    int m_nRaceType = 0;
    CSportUser* m_pUser = nullptr; // no user choice here: stays null

    wxChoice* raceTypeCombo() const { return m_pRaceType; }

private:
    void onInitDialog();
    void onOk(wxCommandEvent& event);

    wxChoice* m_pRaceType = nullptr;
};
