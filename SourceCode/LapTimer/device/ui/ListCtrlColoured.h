#pragma once
// The program's plain lists: a report-view list control that paints its rows in colours of its
// own (each kind of list says which) and sizes its columns to the wider of header and content.
// The rows' texts are kept here and painted on demand, so the colours follow each row's
// position however the rows are inserted and deleted.

#include <wx/listctrl.h>

#include <vector>

class CListCtrlColoured : public wxListCtrl
{
public:
    CListCtrlColoured(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0);

    // Rows, as the list control's own calls name them.
    long InsertItem(long index, const wxString& label);
    bool SetItem(long index, int column, const wxString& label);
    bool DeleteItem(long index);
    bool DeleteAllItems();

    // Sizes every column to the wider of its content and its header (plus the kind's extra);
    // does nothing when the list has no header.
    void autoSizeColumns();

    // The colours the list paints with: an invalid colour means the default one.
    virtual wxColour rowBackground(long row) const;
    virtual wxColour cellTextColour(long row, long column) const;

protected:
    // Added to a column's automatic width.
    virtual int autoSizeExtra(int column) const;

    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;
    wxItemAttr* OnGetItemColumnAttr(long item, long column) const override;

private:
    void rowsChanged();

    std::vector<std::vector<wxString>> m_rows;
    mutable wxItemAttr m_attr;
};
