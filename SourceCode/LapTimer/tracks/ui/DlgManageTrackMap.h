#pragma once
// "Manage user tracks": the tracks the current session may use in a grid (name and type), with
// Copy, Create new, Rename and Delete beside it and Apply below. The work is CUserTrackManager's;
// the window shows its list and keeps Rename and Delete to user tracks.

#include "UserTrackManager.h"

#include <wx/dialog.h>

class wxButton;
class wxGrid;
class wxGridEvent;

class CDlgManageTrackMap : public wxDialog
{
public:
    enum
    {
        IDC_EXPLAIN = 1654,
        IDC_GRID = 1591,
        IDC_FROM_LABEL = 1592,
        IDC_COPY = 1265,
        IDC_CREATE = 1390,
        IDC_RENAME = 1457,
        IDC_DELETE = 1445,
    };

    // `reAnalyse` re-analyses a session after Apply; the name dialog works in `dataFolder`.
    CDlgManageTrackMap(const CString& dataFolder, std::function<void(int sessId)> reAnalyse,
                       wxWindow* parent);

    wxGrid* grid() const { return m_pGrid; }
    CUserTrackManager& manager() { return m_manager; }

private:
    void reloadRows();
    void updateButtons();
    void onSelectCell(wxGridEvent& event);
    void onAction(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);

    CUserTrackManager m_manager;
    wxGrid* m_pGrid = nullptr;
    wxButton* m_pRename = nullptr;
    wxButton* m_pDelete = nullptr;
    bool m_bReloading = false;
};

// Runs the manager for the current session; the result is not used.
void runUserTrackManager(const CString& dataFolder, std::function<void(int sessId)> reAnalyse);
