#pragma once
// The car and racer weights of a drag session, in kilograms. The caller reads m_dCarWeight and
// m_dRacerWeight after the dialog ended with wxID_OK.

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgSetWeight : public wxDialog
{
public:
    enum
    {
        IDC_CAR_WEIGHT = 1411,
        IDC_RACER_WEIGHT = 1540,
    };

    CDlgSetWeight(double carWeight, double racerWeight, wxWindow* parent);

    double m_dCarWeight;
    double m_dRacerWeight;

    wxTextCtrl* carField() const { return m_pCar; }
    wxTextCtrl* racerField() const { return m_pRacer; }
    // The OK button's work: false, with the dialog left open, for a negative weight.
    bool applyOk();

private:
    void onCarWeightChanged(wxCommandEvent& event);

    wxTextCtrl* m_pCar = nullptr;
    wxTextCtrl* m_pRacer = nullptr;
    bool m_bFiltering = false;
};
