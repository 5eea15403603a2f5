#pragma once
// Defines a distance or a speed range for the session import's type setting, stores it unless
// a condition of its name exists, and hands the row's id back in m_nConditionId after
// wxID_OK. Unusable input is not reported: OK then does nothing.

#include <wx/dialog.h>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CDlgDragUserDefine : public wxDialog
{
public:
    enum
    {
        IDC_DISTANCE_ON = 1054,
        IDC_DISTANCE = 1411,
        IDC_DISTANCE_UNIT = 1138,
        IDC_SPEED_ON = 1375,
        IDC_SPEED_FROM = 1479,
        IDC_SPEED_TO = 1480,
        IDC_SPEED_UNIT = 1481,
    };

    explicit CDlgDragUserDefine(wxWindow* parent);

    int m_nConditionId = 0;

    wxRadioButton* distanceOn() const { return m_pDistanceOn; }
    wxRadioButton* speedOn() const { return m_pSpeedOn; }
    wxTextCtrl* distanceBox() const { return m_pDistance; }
    wxTextCtrl* fromBox() const { return m_pFrom; }
    wxTextCtrl* toBox() const { return m_pTo; }
    wxChoice* distanceUnit() const { return m_pDistanceUnit; }
    wxChoice* speedUnit() const { return m_pSpeedUnit; }
    // OK's work: false while the input defines nothing.
    bool applyOk();

private:
    wxRadioButton* m_pDistanceOn = nullptr;
    wxRadioButton* m_pSpeedOn = nullptr;
    wxTextCtrl* m_pDistance = nullptr;
    wxTextCtrl* m_pFrom = nullptr;
    wxTextCtrl* m_pTo = nullptr;
    wxChoice* m_pDistanceUnit = nullptr;
    wxChoice* m_pSpeedUnit = nullptr;
};
