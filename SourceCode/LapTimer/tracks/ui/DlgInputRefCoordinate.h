#pragma once
// One reference point typed as decimal degrees or as degrees, minutes and seconds, stored as a
// RefBeacon row. OK keeps the dialog open (without a word) while a field of the chosen notation
// is empty or the point is off the globe or at 0/0.

#include <wx/dialog.h>

class wxRadioButton;
class wxTextCtrl;

class CDlgInputRefCoordinate : public wxDialog
{
public:
    enum
    {
        IDC_DECIMAL = 1375,
        IDC_DMS = 1546,
        IDC_DEC_LAT = 1411,
        IDC_DEC_LON = 1540,
        IDC_LAT_DEG = 1550,
        IDC_LAT_MIN = 1539,
        IDC_LAT_SEC = 1542,
        IDC_LON_DEG = 1551,
        IDC_LON_MIN = 1541,
        IDC_LON_SEC = 1552,
    };

    // lat and lon receive the values read on OK.
    CDlgInputRefCoordinate(double* lat, double* lon, wxWindow* parent);

    void selectDecimal(bool decimal);
    wxTextCtrl* field(int id) const;

private:
    void onOk(wxCommandEvent& event);
    void onDmsFocus(wxFocusEvent& event);

    double* m_pLat;
    double* m_pLon;
    // The chosen notation, kept apart from the two stand-alone buttons' states.
    bool m_bDecimal = true;
    wxRadioButton* m_pDecimal = nullptr;
    wxRadioButton* m_pDms = nullptr;
};

// Runs the dialog modally; true when a point was confirmed.
bool runInputRefCoordinate(wxWindow* parent);
