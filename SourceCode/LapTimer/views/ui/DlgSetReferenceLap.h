#pragma once
// Chooses the reference lap of the analysis views: any lap of the current session or of its
// comparison sessions 1 and 2; an ignored lap is refused. The caller sets the current reference
// before ShowModal and reads it back after OK.

#include "SessList.h"

#include <wx/dialog.h>

#include <vector>

class wxChoice;

class CDlgSetReferenceLap : public wxDialog
{
public:
    enum
    {
        IDD = 788,
        IDC_LABEL = 1587,
        IDC_LAPS = 1443,
    };

    CDlgSetReferenceLap(SessList_S* session, wxWindow* parent);

    // Fills the list first (so the ids set after construction count).
    int ShowModal() override;
    // The list as the dialog shows it.
    void fillList();
    // OK: ends with OK unless the chosen lap is ignored.
    void onOk();
    wxChoice* list() const { return m_pList; }

    SessList_S* m_pSession;
    int m_nRefSessId = 0;
    int m_nRefLapId = 0;

private:
    struct Item_S
    {
        int sessId;
        int lapNo;
    };
    std::vector<Item_S> m_items;
    wxChoice* m_pList;
};

// The dialog as the lap-information page's reference command asks for it.
bool chooseReferenceLap(wxWindow* parent, SessList_S* session, int& refSessId, int& refLapId);
