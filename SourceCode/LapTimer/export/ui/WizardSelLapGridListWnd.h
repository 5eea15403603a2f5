#pragma once
// The track page's grid: one row per track of every sport user, a tick box in the first column
// (a tick-all box in its header) and the track's account, type, field, start, fastest lap,
// total time and note.

#include <wx/grid.h>

#include <vector>

class CSportTrack;

class CWizardSelLapGridListWnd : public wxGrid
{
public:
    CWizardSelLapGridListWnd(wxWindow* parent, wxWindowID id);

    bool m_bCheckAllDefault = false;
    // Tracks to tick when the rows are built (not owned; null: none).
    const std::vector<CSportTrack*>* m_pPreselectedTracks = nullptr;

    // Rebuilds the columns and the rows from the sport users' tracks.
    void reloadRows();
    void clearRows();

    int rowCount() const { return static_cast<int>(m_rowTracks.size()); }
    CSportTrack* rowTrack(int row) const { return m_rowTracks.at(static_cast<size_t>(row)); }
    bool isRowChecked(int row) const;
    bool isHeaderChecked() const { return m_bHeaderChecked; }
    // The ticked rows' tracks, in row order.
    std::vector<CSportTrack*> checkedTracks() const;

    // What a click on a row's tick box and on the header's tick-all box do.
    void clickRowCheck(int row);
    void clickHeaderCheck();

private:
    void setHeaderChecked(bool checked);
    void onCellClick(wxGridEvent& event);
    void onLabelClick(wxGridEvent& event);

    std::vector<CSportTrack*> m_rowTracks;
    bool m_bHeaderChecked = false;
};
