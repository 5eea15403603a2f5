#pragma once
// Chooses the drag conditions a session is analysed against: one main condition of a kind
// (speed range, distance, up to a speed and back, the Christmas-tree quarter mile) and, for
// the first two kinds, up to three sub-conditions measured inside the main run. A list's last
// entry creates a condition on the spot. The opener reads the choice with
// getSelectedConditions after wxID_OK and stores it with the session.

#include "Condition.h"
#include "LapRecords.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <vector>

class CConditionDb;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CDlgMultiCondition : public wxDialog
{
public:
    enum
    {
        IDC_SPEED_ON = 1375,
        IDC_SPEED_MAIN = 1443,
        IDC_SPEED_SUB1 = 1444,
        IDC_SPEED_SUB2 = 1445,
        IDC_SPEED_SUB3 = 1446,
        IDC_DISTANCE_ON = 1054,
        IDC_DISTANCE_MAIN = 1447,
        IDC_DISTANCE_SUB1 = 1448,
        IDC_DISTANCE_SUB2 = 1449,
        IDC_DISTANCE_SUB3 = 1450,
        IDC_START_LABEL = 1698,
        IDC_START_SPEED = 1411,
        IDC_START_UNIT = 1699,
        IDC_BACK_ON = 1055,
        IDC_BACK_MAIN = 1451,
        IDC_QUARTER_ON = 1056,
        IDC_OK = 1635,
    };

    // The given conditions (may be null) preset the choice; at most four are taken.
    CDlgMultiCondition(const DragCondition_S* given, int count, wxWindow* parent);

    // Builds the lists from the store before the dialog shows.
    int ShowModal() override;

    // After wxID_OK: the chosen conditions (room for four) and their number.
    void getSelectedConditions(Condition_S* out, int* count) const;

    wxChoice* list(int id) const;
    wxRadioButton* radio(int id) const;
    wxTextCtrl* startSpeedBox() const { return m_pStartSpeed; }
    wxStaticText* startUnitLabel() const { return m_pStartUnit; }
    const CString& userDefineText() const { return m_strUserDefine; }
    const CString& noneText() const { return m_strNone; }

    // What a choice in one of the lists does, as the list's event runs it.
    void onListChanged(int id);
    // OK's work: false while the dialog stays open.
    bool applyOk();
    // Builds the lists and presets the given conditions (ShowModal runs it).
    void initDialog();

private:
    CString listText(int id) const;
    void fillConditionList(int id, int kind, const CString& select);
    void selectListText(int id, const CString& text);
    void fillSubConditionLists(const Condition_S& main, int askingList, const CString& newName);
    CString createCondition(int kind);
    void createSubCondition(int id, int kind);
    void showStartSpeed(int unit, double v1);
    void append(const Condition_S& c);

    int m_nCount = 0;
    std::vector<DragCondition_S> m_givenConditions;
    Condition_S m_chosenConditions[4];
    CConditionDb* m_pConditionDb;
    CString m_strUserDefine;
    CString m_strNone;
    bool m_bInitialised = false;

    wxTextCtrl* m_pStartSpeed = nullptr;
    wxStaticText* m_pStartUnit = nullptr;
};
