#pragma once
// The session page's grid: one row per session of the current session's group, a tick box in
// the first column (a tick-all box in its header) and the sessions' racer, account, type, date,
// track, fastest lap, total time and note.

#include <wx/grid.h>

#include <vector>

class CString;

class CWizardSelTrackGridListWnd : public wxGrid
{
public:
    CWizardSelTrackGridListWnd(wxWindow* parent, wxWindowID id);

    bool m_bSingleSelect = false;
    bool m_bCheckAllDefault = false;
    // Decimal session ids to tick when the rows are built (not owned; null: none).
    const std::vector<CString>* m_pPreselectedIds = nullptr;

    // Rebuilds the columns and the rows from the session list store.
    void reloadRows();
    void clearRows();

    int rowCount() const { return static_cast<int>(m_rowIds.size()); }
    int rowSessionId(int row) const { return m_rowIds.at(static_cast<size_t>(row)); }
    bool isRowChecked(int row) const;
    bool isHeaderChecked() const { return m_bHeaderChecked; }
    // The ticked rows' session ids as decimal texts, in row order.
    std::vector<CString> checkedSessionIds() const;

    // What a click on a row's tick box and on the header's tick-all box do.
    void clickRowCheck(int row);
    void clickHeaderCheck();

private:
    void setRowChecked(int row, bool checked);
    void setHeaderChecked(bool checked);
    void onCellClick(wxGridEvent& event);
    void onLabelClick(wxGridEvent& event);

    std::vector<int> m_rowIds;
    bool m_bHeaderChecked = false;
};
