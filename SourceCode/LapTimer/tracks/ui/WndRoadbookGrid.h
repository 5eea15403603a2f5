#pragma once
// The roadbook table of the beacon page: one row per gate with its name, stage total, trip and
// heading, the gate label at the left. A click on a row sends that row to the cell editor
// (324, kind 0); the name and note edits the cell editor sends back (kinds 1 and 2) are stored
// on the row clicked last and the table reloads. All cells are read-only.

#include "NoticeSubscription.h"
#include "RoadbookModel.h"

#include <wx/grid.h>

class CWndRoadbookGrid : public wxGrid
{
public:
    explicit CWndRoadbookGrid(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Reloads for the session (null: only the header); the page calls it whenever it shows a
    // roadbook session, after a language change and after the options were applied.
    void loadRoadbook(const SessList_S* session);
    // A click on a data row, as the mouse handlers make it.
    void clickRow(int row);

    const CRoadbookModel& model() const { return m_model; }
    int subscriptionId() const { return m_subscription.id(); }

private:
    void onCellClick(wxGridEvent& event);
    void onNotice(const CNotice& notice);
    void fill();

    CRoadbookModel m_model;
    CNoticeSubscription m_subscription;
};
