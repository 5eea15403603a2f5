#pragma once
// The choice of laps for the KML export: one row per lap ("T1 - Lap 01", its time and its
// distance) with a tick box each. OK closes with whatever is ticked.

#include <wx/dialog.h>
#include <wx/grid.h>

#include <vector>

class CExportLapChoiceDlg : public wxDialog
{
public:
    // lines: "label,seconds,distance" each; states: the initial ticks, one per line.
    CExportLapChoiceDlg(wxWindow* parent, const std::vector<wxString>& lines,
                        const std::vector<bool>& states);

    std::vector<bool> getCheckedList() const;
    wxGrid* grid() const { return m_pGrid; }

private:
    wxGrid* m_pGrid;
};

// Shows the dialog modally; false when it was not closed with OK (states unchanged then).
bool chooseKmlLaps(wxWindow* parent, const std::vector<wxString>& lines, std::vector<bool>& states);
