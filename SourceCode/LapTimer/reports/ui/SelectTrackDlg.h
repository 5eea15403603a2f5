#pragma once
// Chooses up to two sessions from a list of candidates, shown as rows of the session list's
// own layout with a tick box in front. The opener reads the ticked ids after wxID_OK.

#include "SessList.h"

#include <wx/dialog.h>

#include <vector>

class wxCheckBox;
class wxGrid;
class wxGridEvent;

class CSelectTrackDlg : public wxDialog
{
public:
    enum
    {
        IDC_PROMPT = 1260,
        IDC_GRID = 1288,
        IDC_ONLY_MARKED = 1320,
    };

    // The sessions stay the caller's and must outlive the dialog.
    CSelectTrackDlg(const SessList_S* sessions, int count, bool checkAll, wxWindow* parent);

    void setCheckedSessions(int comp1, int comp2);
    // The ids of the first and second ticked rows in the order of the session array; 0 for none.
    void getCheckedSessions(int* comp1, int* comp2) const;

    int m_nPromptId = 236;

    int ShowModal() override;

    wxGrid* grid() const { return m_pGrid; }
    wxCheckBox* onlyMarkedBox() const { return m_pOnlyMarked; }
    // Ticks or unticks a row as a click does, with the rule that at most two rows are ticked.
    void toggleRow(int row);
    // Lists the sessions again, only the marked ones when asked (hand ticks are lost).
    void showOnlyMarked(bool only);
    // The session of a grid row (rows may be sorted).
    int sessionIdOfRow(int row) const;

private:
    void fill();
    bool isTicked(int row) const;
    int tickedCount() const;
    void onCellClick(wxGridEvent& event);

    std::vector<SessList_S> m_sessions;
    bool m_bCheckAll;
    bool m_bDragLayout;
    bool m_bOnlyMarked = false;
    int m_nComp1Id = 0;
    int m_nComp2Id = 0;
    std::vector<int> m_rowSessions; // session id per grid row
    wxGrid* m_pGrid = nullptr;
    wxCheckBox* m_pOnlyMarked = nullptr;
    wxWindow* m_pPrompt = nullptr;
};
