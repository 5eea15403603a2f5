#pragma once
// Creates one drag condition of a given kind (0 speed range, 1 distance, 2 up to a speed and
// back to 0) from the numbers typed, stores it unless its name exists and hands the name
// back in m_strName after wxID_OK.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

class CDlgCreateCondition : public wxDialog
{
public:
    enum
    {
        IDC_SPEED_GROUP = 1697,
        IDC_SPEED_FROM = 1411,
        IDC_SPEED_TO = 1412,
        IDC_SPEED_UNIT = 1481,
        IDC_DISTANCE_GROUP = 1698,
        IDC_DISTANCE = 1414,
        IDC_DISTANCE_UNIT = 1138,
        IDC_BACK_GROUP = 1699,
        IDC_BACK_SPEED = 1415,
        IDC_BACK_UNIT = 1139,
        IDC_OK = 1635,
    };

    // A sub-condition passes the main condition's unit, fixed.
    CDlgCreateCondition(int kind, int unit, bool unitFixed, wxWindow* parent);

    int m_nType;
    int m_nUnit;
    bool m_bUnitFixed;
    CString m_strName;

    wxTextCtrl* edit(int id) const;
    wxChoice* unitList(int id) const;
    // OK's work: false, with a message shown, while the numbers are refused.
    bool applyOk();

private:
    wxTextCtrl* m_pFrom = nullptr;
    wxTextCtrl* m_pTo = nullptr;
    wxTextCtrl* m_pDistance = nullptr;
    wxTextCtrl* m_pBack = nullptr;
    wxChoice* m_pSpeedUnit = nullptr;
    wxChoice* m_pDistanceUnit = nullptr;
    wxChoice* m_pBackUnit = nullptr;
};
