#pragma once
// The track page's grid: one row per track of every sport user, a tick box in the first column
// (a tick-all box in its header) and the track's account, type, field, start, fastest lap,
// total time and note.

#include "TickGridListWnd.h"

#include <vector>

class CSportTrack;

class CWizardSelLapGridListWnd : public CTickGridListWnd
{
public:
    CWizardSelLapGridListWnd(wxWindow* parent, wxWindowID id);

    // Tracks to tick when the rows are built (not owned; null: none).
    const std::vector<CSportTrack*>* m_pPreselectedTracks = nullptr;

    // Rebuilds the columns and the rows from the sport users' tracks.
    void reloadRows();
    void clearRows();

    int rowCount() const override { return static_cast<int>(m_rowTracks.size()); }
    CSportTrack* rowTrack(int row) const { return m_rowTracks.at(static_cast<size_t>(row)); }
    // The ticked rows' tracks, in row order.
    std::vector<CSportTrack*> checkedTracks() const;
    // Whether any sport user has a track with a line to export.
    static bool anyTrackWithLine();

private:
    std::vector<CSportTrack*> m_rowTracks;
};
