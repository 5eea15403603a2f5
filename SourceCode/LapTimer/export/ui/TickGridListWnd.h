#pragma once
// The wizard's list grids: a tick box in the first column of every row, a tick-all box in that
// column's header, and (optionally) at most one ticked row. The pages' grids add their rows.

#include <wx/grid.h>

class CTickGridListWnd : public wxGrid
{
public:
    CTickGridListWnd(wxWindow* parent, wxWindowID id, int columns);

    bool m_bSingleSelect = false;
    bool m_bCheckAllDefault = false;

    virtual int rowCount() const = 0;
    bool isRowChecked(int row) const;
    bool isHeaderChecked() const { return m_bHeaderChecked; }

    // What a click on a row's tick box and on the header's tick-all box do.
    void clickRowCheck(int row);
    void clickHeaderCheck();

protected:
    // Labels (string ids; the tick column has none) and widths of the columns, and the header's
    // tick-all box as m_bCheckAllDefault says.
    void setUpColumns(const int* titles, const int* widths);
    void removeAllRows();
    void setRowChecked(int row, bool checked);
    void setHeaderChecked(bool checked);

private:
    void onCellClick(wxGridEvent& event);
    void onLabelClick(wxGridEvent& event);

    int m_nColumns;
    bool m_bHeaderChecked = false;
};
