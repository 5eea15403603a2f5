#pragma once
// The session page's grid: one row per session of the current session's group, a tick box in
// the first column (a tick-all box in its header) and the sessions' racer, account, type, date,
// track, fastest lap, total time and note.

#include "TickGridListWnd.h"

#include <vector>

class CString;

class CWizardSelTrackGridListWnd : public CTickGridListWnd
{
public:
    CWizardSelTrackGridListWnd(wxWindow* parent, wxWindowID id);

    // Decimal session ids to tick when the rows are built (not owned; null: none).
    const std::vector<CString>* m_pPreselectedIds = nullptr;

    // Rebuilds the columns and the rows from the session list store.
    void reloadRows();
    void clearRows();

    int rowCount() const override { return static_cast<int>(m_rowIds.size()); }
    int rowSessionId(int row) const { return m_rowIds.at(static_cast<size_t>(row)); }
    // The ticked rows' session ids as decimal texts, in row order.
    std::vector<CString> checkedSessionIds() const;

private:
    std::vector<int> m_rowIds;
};
