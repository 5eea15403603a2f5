/*
 * Displays a roadbook model as a grid and exchanges notices about it. Loading a session and
 * receiving an edit both change m_model first and then call fill(), which rebuilds all rows from
 * it, so the cells hold nothing that must be saved. A click takes the other direction: the model
 * selects the row and a copy of it is broadcast.
 */
#include "WndRoadbookGrid.h"

#include "HeadingWidth.h"

#include "RoadbookFormat.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include <wx/utils.h>

namespace
{
enum Column_E
{
    // These values index both the grid's columns and the widths table in the constructor; kColumns
    // must stay last because it serves as their count.
    kColName,
    kColStage,
    kColTrip,
    kColHeading,
    kColumns
};
} // namespace

CWndRoadbookGrid::CWndRoadbookGrid(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxHSCROLL | wxVSCROLL,
             "RoadbookGridWnd")
{
    // The table must exist before columns can be sized or given attributes.
    CreateGrid(0, kColumns, wxGridSelectRows);
    EnableEditing(false);
    EnableDragRowSize(false);
    SetRowLabelSize(40);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    wxFont bold = GetLabelFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    SetLabelFont(bold);
    const int widths[kColumns] = {80, 120, 120, 70};
    for (int c = 0; c < kColumns; ++c)
    {
        SetColSize(c, widths[c]);
        // Each column needs an attribute of its own, since SetColAttr takes ownership of the one
        // it is given.
        auto* attr = new wxGridCellAttr;
        attr->SetAlignment(c == kColName ? wxALIGN_LEFT : wxALIGN_CENTRE, wxALIGN_CENTRE);
        attr->SetReadOnly(true);
        SetColAttr(c, attr);
    }
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWndRoadbookGrid::onCellClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CWndRoadbookGrid::onCellClick, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CWndRoadbookGrid::onCellClick, this);
    m_subscription.subscribe([this](const CNotice& notice) { onNotice(notice); });
    // Puts the headings up at once, before loadRoadbook is first called.
    fill();
}

void CWndRoadbookGrid::loadRoadbook(const SessList_S* session)
{
    wxBusyCursor wait;
    m_model.load(session);
    fill();
}

void CWndRoadbookGrid::fill()
{
    const int unit = m_model.distanceUnit();
    const std::vector<RoadbookRow_S>& rows = m_model.rows();
    BeginBatch();
    // Rows are rebuilt, not matched up with the old ones, so a shorter roadbook leaves none
    // behind. The batch holds back repainting meanwhile.
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    const wxString suffix = wxText(roadbookGridUnitSuffix(unit));
    SetColLabelValue(kColName, langText(853));
    SetColLabelValue(kColStage, langText(854) + suffix);
    SetColLabelValue(kColTrip, langText(855) + suffix);
    SetColLabelValue(kColHeading, langText(857));
    // Must follow the labels, whose text varies with the language and the distance unit.
    widenGridColumnsToHeadings(*this);
    AppendRows(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    {
        const RoadbookRow_S& row = rows[static_cast<size_t>(r)];
        const RoadbookGridTexts_S t = roadbookGridTexts(row, unit);
        SetRowLabelValue(r, wxText(row.label));
        SetCellValue(r, kColName, wxText(t.name));
        SetCellValue(r, kColStage, wxText(t.stage));
        SetCellValue(r, kColTrip, wxText(t.trip));
        SetCellValue(r, kColHeading, wxText(t.heading));
    }
    EndBatch();
    ForceRefresh();
}

void CWndRoadbookGrid::clickRow(int row)
{
    // The model may refuse the row by returning null; nothing is broadcast then.
    const RoadbookRow_S* selected = m_model.select(row);
    if (!selected)
        return;
    RoadbookNotify_S notify;
    notify.kind = RoadbookNotify_S::kSelected;
    notify.row = *selected;
    getAppNotifyRegistry().broadcast(m_subscription.id(), NOTIFY_ROADBOOK_CHANGED, &notify);
}

void CWndRoadbookGrid::onCellClick(wxGridEvent& event)
{
    // A click on a column label (row -1) selects nothing.
    if (event.GetRow() >= 0)
        clickRow(event.GetRow());
    // Lets wxGrid go on with its own handling of the click, such as moving the cursor.
    event.Skip();
}

void CWndRoadbookGrid::onNotice(const CNotice& notice)
{
    // Notices without roadbook data are not for this grid.
    const RoadbookNotify_S* edit = notice.roadbook();
    if (!edit)
        return;
    // The edit is applied before the reload, so the rows that fill() draws are read after it.
    m_model.applyEdit(edit->kind, edit->text);
    m_model.reload();
    fill();
}
