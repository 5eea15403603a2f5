#pragma once
// The lap grid of the lap selection dialog: a tick box per lap, then its label, time and
// distance. Ticks made by hand are checked against the dialog's mode (at most n ticked, or
// at least one lap of each session left unticked) and taken back when they break it.

#include "Platform/mfc/CString.h"

#include <wx/grid.h>

#include <vector>

class CSelectIgnoreDlg;

class CSelIgnoreGridListWnd : public wxGrid
{
public:
    CSelIgnoreGridListWnd(CSelectIgnoreDlg* dlg, wxWindow* parent, wxWindowID id);

    // Lines "label,seconds,distance" with their initial ticks; after the first fill of the
    // ignored-laps mode every lap shorter than the minimum lap time is ticked instead.
    void fillLaps(const std::vector<CString>& items, const std::vector<bool>& checks);

    // One state per row, in row order (true when ticked); the list is emptied first.
    void getCheckedList(std::vector<bool>& states) const;
    int getCheckedCount() const;
    bool isChecked(int row) const;

    // A click on a row's tick box: flips it, then applies the mode's rule.
    void toggleRow(int row);

    int m_nCheckMode = 0;  // 0 the "Ignore" column; 1 an untitled column with a limit
    int m_nMaxChecked = 0; // the limit of mode 1; 0 none (the KML choice takes any number)
    int m_nMinLapTime = 10;

private:
    void setChecked(int row, bool checked);
    void onCellCheckChanged(int row);
    void onCellClick(wxGridEvent& event);

    CSelectIgnoreDlg* m_pDlg;
    bool m_bFirstFill = true;
    // Per row: -1 untouched, else the state the user gave it by hand (kept by a refill).
    std::vector<signed char> m_handTicks;
};
