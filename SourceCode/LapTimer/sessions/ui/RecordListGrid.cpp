/*
 * Shows the sessions that match the tree's choice and the search text, and makes the chosen row
 * the current session. refreshRecords is the centre: it empties the table, takes the layout, reads
 * the rows, tells wxGrid the new size, measures, sorts and focuses. CRecordListTable owns no rows
 * but answers from m_rows and m_columns, so a change of their size must be announced to the grid.
 * Layouts are saved before a rebuild, because it replaces the columns. Work that may rebuild the
 * list is put off until the grid has finished its own event.
 */
#include "RecordListGrid.h"

#include "HeadingWidth.h"

#include "BrowserBitmaps.h"
#include "CategoryNames.h"
#include "ColumnConfig.h"
#include "ConditionDb.h"
#include "DlgRecordList.h"
#include "DragConditionRules.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessionTreeModel.h"
#include "SportProjMgr.h"
#include "StorePath.h"
#include "StoreWriteFault.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "hxlNotifyRegistry.h"

#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <sqlite3.h>

#include <wx/bookctrl.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace
{
// The session's analysis files mark sessions analysed by engines older than this.
constexpr int kCurrentLapGearVersion = 1693288270;
// Height for one line of heading; fitColumns raises it when a second line is needed.
constexpr int kHeaderHeight = 20;
// Drawing, the click test and the column measuring share this width; they have to agree or the
// button would be drawn in one place and pressed in another.
constexpr int kEllipsisWidth = 20;
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;

void sayListNotWritten(const CSessListDb& list)
{
    guiServices().messageBox(sessionListWriteFailureText(kChangeNotSavedText, list.lastWriteErrno()),
                             kGuiMessageError);
}

wxString wx(const CString& s)
{
    return wxString(s.GetString());
}

// Pictures by resource number, made once per run.
const wxBitmap& cachedBitmap(int id)
{
    // A std::map keeps its elements where they are, so the reference returned stays good when
    // later pictures are added.
    static std::map<int, wxBitmap> cache;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.emplace(id, browserBitmap(id)).first;
    return it->second;
}

// The custom cells call this first, because their own drawing covers just part of the cell and
// would leave old pixels around it.
void paintBackground(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, bool selected)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(selected ? grid.GetSelectionBackground() : attr.GetBackgroundColour()));
    dc.DrawRectangle(rect);
}

// A picture cell: the value is the bitmap's resource number.
class CBitmapCellRenderer : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool selected) override
    {
        paintBackground(grid, attr, dc, rect, selected);
        long id = 0;
        // A value that is no number, or 0, leaves the plain background.
        if (!grid.GetTable()->GetValue(row, col).ToLong(&id) || id == 0)
            return;
        const wxBitmap& bmp = cachedBitmap(static_cast<int>(id));
        // Centres the picture: a 20 pixel bitmap in a 40 pixel cell starts 10 pixels in.
        if (bmp.IsOk())
            dc.DrawBitmap(bmp, rect.x + (rect.width - bmp.GetWidth()) / 2,
                          rect.y + (rect.height - bmp.GetHeight()) / 2, true);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(20, 20); }
    wxGridCellRenderer* Clone() const override { return new CBitmapCellRenderer; }
};

// The Condition cell: its text and a button with an ellipsis at the right end.
class CMyGridCellRenderer : public wxGridCellStringRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool selected) override
    {
        wxRect text = rect;
        // The text gets what the button leaves, and no negative width when the column is narrower
        // than the button.
        text.width = std::max(0, rect.width - kEllipsisWidth);
        wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, selected);
        // GetRight is the last pixel inside the cell, hence the + 1. A cell from 100 to 179 has
        // its button from 160 to 179.
        wxRect button(rect.GetRight() - kEllipsisWidth + 1, rect.y, kEllipsisWidth, rect.height);
        paintBackground(grid, attr, dc, button, selected);
        button.Deflate(1);
        wxRendererNative::Get().DrawPushButton(&grid, dc, button, 0);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel("...", button, wxALIGN_CENTRE);
    }
    wxGridCellRenderer* Clone() const override { return new CMyGridCellRenderer; }
};

// A heading's segments, each with what joins it to the next on one line: a heading breaks after a
// space (which the break drops) or after a hyphen.
std::vector<std::pair<wxString, wxString>> headingSegments(const wxString& text)
{
    // "Max. Speed" gives "Max." joined by a space and "Speed" joined by nothing; "In-lap" gives
    // "In-" and "lap", both joined by nothing. The joining text is kept apart because it is wanted
    // only when both parts stay on one line.
    std::vector<std::pair<wxString, wxString>> segments;
    wxString segment;
    for (size_t i = 0; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        // A leading or repeated space finds the segment empty, matches no branch and is dropped.
        if (c == ' ' && !segment.empty())
        {
            segments.emplace_back(segment, " ");
            segment.clear();
        }
        else if (c == '-' && !segment.empty() && i + 1 < text.length())
        {
            segments.emplace_back(segment + "-", "");
            segment.clear();
        }
        else if (c != ' ')
            segment += c;
    }
    if (!segment.empty())
        segments.emplace_back(segment, "");
    return segments;
}

// The heading in lines no wider than `width` where it can break.
wxString wrapHeading(wxDC& dc, const wxString& text, int width)
{
    if (dc.GetTextExtent(text).x <= width)
        return text;
    const auto segments = headingSegments(text);
    wxString out;
    wxString line;
    wxString join;
    for (const auto& [segment, after] : segments)
    {
        const wxString longer = line + join + segment;
        // The first segment of a line is accepted whatever its width. One that is too wide
        // overruns its line instead of leaving an empty line before it.
        if (line.empty() || dc.GetTextExtent(longer).x <= width)
            line = longer;
        else
        {
            out += line + "\n";
            line = segment;
        }
        // What joins this segment to the next is used if the next one fits; on a break the new
        // line starts with the bare segment and the space is gone.
        join = after;
    }
    return out + line;
}

// The width of the heading broken once where that is narrowest (its width when it cannot break).
int twoLineHeadingWidth(wxDC& dc, const wxString& text)
{
    const auto segments = headingSegments(text);
    int best = dc.GetTextExtent(text).x;
    // Tries each break position and keeps the one whose wider line is narrowest. Segments 30, 10
    // and 40 wide with spaces of 5 measure 90 unbroken; the breaks give 55 and 45, so the result
    // is 45.
    for (size_t cut = 1; cut < segments.size(); ++cut)
    {
        wxString first;
        wxString second;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            wxString& line = i < cut ? first : second;
            line += segments[i].first;
            // The joining text is left out at the cut and after the last segment, as it would be
            // in a drawn heading.
            if (i + 1 != cut && i + 1 < segments.size())
                line += segments[i].second;
        }
        best = std::min(best, std::max(dc.GetTextExtent(first).x, dc.GetTextExtent(second).x));
    }
    return best;
}

// Headings wider than their column go on as many lines as the header holds.
class CWrappedHeaderRenderer : public wxGridColumnHeaderRendererDefault
{
public:
    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect, int horizAlign,
                   int vertAlign, int textOrientation) const override
    {
        // Text is measured with the font set in the device context, so the label font has to be
        // set before wrapHeading runs.
        dc.SetFont(grid.GetLabelFont());
        wxGridColumnHeaderRendererDefault::DrawLabel(grid, dc, wrapHeading(dc, value, rect.width - 2), rect,
                                                     horizAlign, vertAlign, textOrientation);
    }
};

class CHeaderRenderers : public wxGridCellAttrProvider
{
public:
    // One renderer serves the whole header. It is a member, so the reference handed to the grid
    // lives as long as the provider.
    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int) override { return m_renderer; }

private:
    CWrappedHeaderRenderer m_renderer;
};
} // namespace

// The grid's rows as it asks for them; attributes are made once per build and shared.
class CRecordListTable : public wxGridTableBase
{
public:
    // The table keeps a reference to the grid and reads its vectors directly, so it must not
    // outlive it; the grid owns the table.
    explicit CRecordListTable(CRecordListGrid& grid) : m_grid(grid) {}
    ~CRecordListTable() override { dropAttrs(); }

    int GetNumberRows() override { return static_cast<int>(m_grid.m_rows.size()); }
    int GetNumberCols() override { return static_cast<int>(m_grid.m_columns.size()); }
    // wxGrid lets long text run over into an empty neighbour. No cell counts as empty here, so
    // text is cut at its own column.
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override
    {
        if (row < 0 || col < 0 || row >= GetNumberRows() || col >= GetNumberCols())
            return wxString();
        if (m_grid.m_columns[col].type == kColType)
        {
            // A type just picked is shown from the pending map until changeRaceType has dealt with
            // it, since the row still holds the old one.
            auto it = m_pendingType.find(row);
            if (it != m_pendingType.end())
                return it->second;
        }
        const GridCellValue_S v = m_grid.cellValue(row, col);
        // Picture columns hand out the resource number as text, which CBitmapCellRenderer turns
        // back into a number. Mark and upload do so even when they have no picture.
        if (v.bitmap != kBmpNone || v.type == kColMark || v.type == kColUpload)
            return wxString::Format("%d", v.bitmap);
        if (v.type == kColType)
        {
            const auto& items = v.combo.items;
            // A selection outside the items gives an empty cell instead of reading past the list.
            return v.combo.selected >= 0 && v.combo.selected < static_cast<int>(items.size())
                       ? wx(items[v.combo.selected].first)
                       : wxString();
        }
        return wx(v.text);
    }
    void SetValue(int row, int col, const wxString& value) override
    {
        // Only the Type column takes edits, and the text is just parked. The grid stores the value
        // before it sends the changed event, whose handler then finds it through pendingType.
        if (col >= 0 && col < GetNumberCols() && m_grid.m_columns[col].type == kColType)
            m_pendingType[row] = value;
    }
    wxString GetColLabelValue(int col) override
    {
        return col >= 0 && col < GetNumberCols()
                   ? wx(columnHeaderText(m_grid.m_columns[col].type, m_grid.m_nDistanceUnit))
                   : wxString();
    }
    bool CanHaveAttributes() override { return true; }
    // Picks one of the shared attributes by column type, race type and whether the row comes from
    // an old document. Old rows get the plain read-only text in the Type and Condition columns, so
    // neither the editor nor the button appears.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        if (row < 0 || col < 0 || row >= GetNumberRows() || col >= GetNumberCols())
            return nullptr;
        wxGridCellAttr* attr = nullptr;
        // An old document's cells only show what it holds.
        const bool legacy = !m_grid.m_rows[row].legacyCells.empty();
        switch (m_grid.m_columns[col].type)
        {
        case kColMark:
        case kColUpload:
            attr = m_attrs[kPicture];
            break;
        case kColType:
            attr = legacy                                              ? m_attrs[kText]
                   : m_grid.m_rows[row].session.raceType == RACE_RALLY ? m_attrs[kTypeRoadbook]
                                                                       : m_attrs[kTypeOther];
            break;
        case kColCondition:
            attr = legacy ? m_attrs[kText] : m_attrs[kCondition];
            break;
        case kColFieldName:
        case kColNote:
            attr = m_attrs[kTextLeft];
            break;
        case kColFastestLap:
        case kColTotalTime:
        case kColMaxSpeed:
            // A session still waiting for its calculation shows these three values in red, as they
            // may change.
            attr = m_grid.m_rows[row].pending ? m_attrs[kRed] : m_attrs[kText];
            break;
        default:
            attr = m_attrs[kText];
            break;
        }
        // The grid releases the attribute it receives. Without this extra reference the shared one
        // would be freed after its first use.
        if (attr)
            attr->IncRef();
        return attr;
    }

    // Attributes for a build with this font (invalid: the grid's own) and these type names.
    void makeAttrs(const wxFont& font, const std::vector<CString>& names)
    {
        dropAttrs();
        // Pending texts are kept by row number, and those numbers mean other sessions after a
        // rebuild.
        m_pendingType.clear();
        auto base = [&font](bool readOnly) {
            auto* a = new wxGridCellAttr;
            a->SetBackgroundColour(*wxBLACK);
            a->SetTextColour(*wxWHITE);
            a->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
            // At font level 0 the caller passes an invalid font and the grid's own stays in use.
            if (font.IsOk())
                a->SetFont(font);
            a->SetReadOnly(readOnly);
            return a;
        };
        m_attrs[kText] = base(true);
        m_attrs[kTextLeft] = base(true);
        m_attrs[kTextLeft]->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
        m_attrs[kRed] = base(true);
        m_attrs[kRed]->SetTextColour(wxColour(255, 0, 0));
        m_attrs[kPicture] = base(true);
        m_attrs[kPicture]->SetRenderer(new CBitmapCellRenderer);
        m_attrs[kCondition] = base(true);
        m_attrs[kCondition]->SetRenderer(new CMyGridCellRenderer);
        // Rally sessions and the others offer different choices, so each has an attribute with its
        // own editor. An editor holds fixed names, which is why the attributes are remade when the
        // category names are read again.
        for (int which : {kTypeOther, kTypeRoadbook})
        {
            const TypeComboItems_S items = typeComboItems(which == kTypeRoadbook ? RACE_RALLY : 0, names);
            wxArrayString choices;
            for (const auto& item : items.items)
                choices.Add(wx(item.first));
            // These are the two writable attributes; the others are made read-only.
            m_attrs[which] = base(false);
            m_attrs[which]->SetEditor(new wxGridCellChoiceEditor(choices));
        }
    }
    void clearPending(int row) { m_pendingType.erase(row); }
    bool pendingType(int row, wxString& text) const
    {
        auto it = m_pendingType.find(row);
        if (it == m_pendingType.end())
            return false;
        text = it->second;
        return true;
    }

private:
    enum
    {
        kText,
        kTextLeft,
        kRed,
        kPicture,
        kCondition,
        kTypeOther,
        kTypeRoadbook,
        kAttrCount
    };
    void dropAttrs()
    {
        for (wxGridCellAttr*& a : m_attrs)
        {
            // The reference is given up instead of deleting the object, because the grid may still
            // hold one.
            if (a)
                a->DecRef();
            a = nullptr;
        }
    }

    CRecordListGrid& m_grid;
    wxGridCellAttr* m_attrs[kAttrCount] = {};
    std::map<int, wxString> m_pendingType;
};

int& CRecordListGrid::uploadSortState()
{
    // Static, so the order outlives a grid and is shared by all of them. -1 means the upload order
    // is off; 0 and 1 are the two directions handed to compareSessionsByWebId.
    static int state = -1;
    return state;
}

CRecordListGrid::CRecordListGrid(wxWindow* parent, wxWindowID id, browserFrame_V& frame)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE, "RecordListGrid"),
      m_frame(frame), m_pSessListDb(CSessListDb::getInstance()), m_pConditionDb(CConditionDb::getInstance()),
      m_pTrackMapDb(&CTrackMapDb::getInstance())
{
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
    // Stored layouts are brought up to the present form before they are read.
    CGridLayouts::upgradeStoredLayouts();
    m_layouts.readFromOptions();
    m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    m_fonts[0] = wxFont(wxFontInfo(18).FaceName("Arial"));
    m_fonts[1] = wxFont(wxFontInfo(26).FaceName("Arial"));

    m_pTable = new CRecordListTable(*this);
    // The second argument makes the grid own the table, so m_pTable is not deleted here. Selection
    // goes by whole rows, which selectedSessionIds builds on.
    SetTable(m_pTable, true, wxGridSelectRows);
    m_pTable->SetAttrProvider(new CHeaderRenderers);
    SetRowLabelSize(0);
    SetColLabelSize(kHeaderHeight);
    SetDefaultCellBackgroundColour(*wxBLACK);
    SetDefaultCellTextColour(*wxWHITE);
    DisableDragRowSize();
    // A zero pen hides the frame around the cursor cell, since the selected row is the mark that
    // counts.
    SetCellHighlightPenWidth(0);

    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
        // Skipping lets the grid move its cursor and selection as usual.
        e.Skip();
        const int row = e.GetRow();
        const int col = e.GetCol();
        bool onButton = false;
        if (col >= 0 && col < static_cast<int>(m_columns.size()) && m_columns[col].type == kColCondition)
        {
            const wxRect r = CellToRect(row, col);
            int x = 0;
            // The event gives a window position while CellToRect counts from the start of the
            // unscrolled grid, so the two are brought to one scale before they are compared.
            CalcUnscrolledPosition(e.GetPosition().x, 0, &x, nullptr);
            // For a cell ending at pixel 179 the button is hit from 160 on, the same 20 pixels the
            // renderer paints.
            onButton = x > r.GetRight() - kEllipsisWidth;
        }
        // Put off until the grid has handled the click: chooseRow asks how many rows are selected,
        // and the handlers may open dialogs or rebuild the list. The row is chosen before the
        // button acts, so the session is current by then.
        CallAfter([this, row, col, onButton] {
            onRowLeftClick(row, col);
            if (onButton)
                onConditionButton(row);
        });
    });
    // The keyboard moves the row selection and chooses a row as a click does; Tab leaves the list.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!onKey(e))
            e.Skip();
    });
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& e) {
        e.Skip();
        onRowDoubleClick(e.GetRow());
    });
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& e) {
        // A click on a row label or on the corner has column -1 and is ignored.
        if (e.GetCol() >= 0)
            onHeaderClick(e.GetCol());
    });
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this](wxGridEvent& e) {
        if (e.GetRow() < 0)
            onHeaderRightClick(e.GetPosition());
    });
    Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
        const int row = e.GetRow();
        const int col = e.GetCol();
        wxString text;
        if (col < 0 || col >= static_cast<int>(m_columns.size()) || m_columns[col].type != kColType ||
            !m_pTable->pendingType(row, text))
            return;
        const TypeComboItems_S items = typeComboItems(m_rows[row].session.raceType, m_categoryNames);
        for (const auto& item : items.items)
        {
            // The editor returns just the text, so the race type is found by comparing names with
            // the list the choices were made from.
            if (wx(item.first) == text)
            {
                // Changing the type rebuilds the table, which must not happen inside the grid's
                // own edit event. The type is copied because the item list ends with this handler.
                CallAfter([this, row, type = item.second] { changeRaceType(row, type); });
                return;
            }
        }
    });
    // A column the user drags to a width is wanted at that width; the others follow the list's.
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& e) {
        e.Skip();
        const int col = e.GetRowOrCol();
        // SetColSize raises no such event, so the widths fitColumns sets are not taken for the
        // user's wish.
        if (col >= 0 && col < static_cast<int>(m_measures.size()) && !m_measures[col].fixed)
            m_measures[col].stored = GetColSize(col);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // Resizing that leaves the room for the columns unchanged, such as a small change in
        // height, needs no new fit. The test also ends the chain when a fit itself causes a size
        // event.
        if (columnRoom() != m_nFitRoom)
            fitColumns();
    });
    // The menu call is held in a member, so it can be replaced by another source of answers;
    // onHeaderRightClick goes through it.
    popupMenu = [this](wxMenu& menu, const wxPoint& at) { return GetPopupMenuSelectionFromUser(menu, at); };
}

CRecordListGrid::~CRecordListGrid()
{
    // The chooser has no parent that would close it. Ending it lets runColumnChooser go on, where
    // the weak reference tells that the grid is gone.
    if (m_pChooser && m_pChooser->IsModal())
        m_pChooser->EndModal(wxID_CANCEL);
    // The layouts are saved while the columns, the sorting and the current session can still be
    // read.
    saveColumnWidths(true);
    saveSortState(true);
    m_notices.unsubscribe();
    // Answers of a background file check that come later are no longer delivered to this object.
    m_alive.end();
}

// Columns can be reordered and left out by the user, so code that needs one looks it up by type.
// -1 means the layout does not show it.
int CRecordListGrid::columnOfType(int type) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        if (m_columns[i].type == type)
            return static_cast<int>(i);
    }
    return -1;
}

GridCellValue_S CRecordListGrid::cellValue(int row, int col) const
{
    if (row < 0 || col < 0 || row >= static_cast<int>(m_rows.size()) ||
        col >= static_cast<int>(m_columns.size()))
        return GridCellValue_S{};
    const Row_S& r = m_rows[row];
    if (!r.legacyCells.empty())
    {
        const int type = m_columns[col].type;
        // Cells of an old document are indexed by column type, not by the column's place on
        // screen, so they follow a reordering by themselves.
        return type >= 0 && type < static_cast<int>(r.legacyCells.size()) ? r.legacyCells[type]
                                                                          : GridCellValue_S{};
    }
    GridCellContext_S ctx;
    ctx.categoryNames = m_categoryNames;
    ctx.distanceUnit = m_nDistanceUnit;
    // The row's stored answers stand in for the lookups, so painting a cell asks neither the batch
    // list nor a file. The lambdas refer to the row and are used within this call.
    ctx.isQueued = [&r](int) { return r.pending; };
    ctx.dragSpeed = [&r](const SessList_S&) { return r.dragSpeed; };
    const int type = m_columns[col].type;
    // The name was worked out by readRows, including the track's display name, so it does not go
    // through the general formatting.
    if (type == kColFieldName)
    {
        GridCellValue_S v;
        v.type = type;
        v.leftAligned = true;
        v.text = r.fieldName;
        return v;
    }
    return gridCellValue(type, r.session, ctx);
}

// Rebuilds the list in a fixed order: old size out, layout, rows, new size in, widths, sorting,
// then the current session. It can change the current session, and in that case tells the other
// views.
void CRecordListGrid::refreshRecords(const CString& search)
{
    if (!m_pSessListDb || !m_pConditionDb)
        return;
    std::unique_ptr<wxBusyCursor> wait;
    if (m_frame.isBatchListEmpty())
        wait = std::make_unique<wxBusyCursor>();
    ++m_nRebuilds;
    m_strSearch = search;
    ClearSelection();
    // The counts are taken first, because the delete messages below must carry the sizes the grid
    // still believes in.
    const int oldRows = GetNumberRows();
    const int oldCols = GetNumberCols();
    if (oldRows > 0)
    {
        // The vector is emptied before the message goes out, so the table already answers with the
        // new count when the grid reacts.
        m_rows.clear();
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, oldRows);
        ProcessTableMessage(msg);
    }
    if (oldCols > 0)
    {
        m_columns.clear();
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_COLS_DELETED, 0, oldCols);
        ProcessTableMessage(msg);
    }
    m_rows.clear();
    m_columns.clear();

    loadCategoryNames(&m_categoryNames);
    m_nDistanceUnit = CRegistrySetting::g_GetDistanceUnit();
    const int level = m_frame.gridFontLevel();
    // Level 0 leaves the font invalid, which stands for the grid's own; 1 takes the first stored
    // font and 2 or more the second.
    const wxFont font = level == 1 ? m_fonts[0] : level >= 2 ? m_fonts[1] : wxFont();
    m_nRowHeight = gridRowHeight(level, wxScreenDC().GetPPI().y);

    const GridLayout_S& layout = m_layouts[currentLayoutGroup()];
    m_strOrder = layout.order;
    m_columns = gridColumnsOf(layout.order, layout.widths, m_nRowHeight);
    // A layout may be sorted by a column it no longer shows; the date is then used if that is
    // shown.
    int sortCol = columnOfType(layout.sortedColumn);
    if (sortCol < 0)
        sortCol = columnOfType(kColDate);
    // The upload order overrides the layout's sorted column while it is switched on.
    if (uploadSortState() != -1)
        sortCol = columnOfType(kColUpload);

    // The columns must be known by now: readRows looks up track names only when the field name
    // column is shown.
    readRows();

    m_pTable->makeAttrs(font, m_categoryNames);
    if (!m_columns.empty())
    {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_COLS_APPENDED,
                               static_cast<int>(m_columns.size()));
        ProcessTableMessage(msg);
    }
    if (!m_rows.empty())
    {
        wxGridTableMessage msg(m_pTable, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(m_rows.size()));
        ProcessTableMessage(msg);
    }
    BeginBatch();
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        const int t = m_columns[i].type;
        if (t == kColMark)
        {
            // The mark column is held at the row height, which gives a square cell the user cannot
            // resize.
            SetColMinimalWidth(static_cast<int>(i), m_nRowHeight);
            DisableColResize(static_cast<int>(i));
        }
        else if (t == kColUpload)
            SetColMinimalWidth(static_cast<int>(i), 35);
    }
    // Measuring reads the headings and values through the table, so it follows the append
    // messages; fitColumns then works from the measures alone.
    measureColumns(font.IsOk() ? font : GetDefaultCellFont());
    fitColumns();
    SetDefaultRowSize(m_nRowHeight, true);
    // The header's sort arrow stands for a sort by value. The upload order is kept in
    // uploadSortState instead, so no column is marked for it.
    if (sortCol >= 0 && m_columns[sortCol].type != kColUpload)
        SetSortingColumn(sortCol, layout.ascending);
    else
        UnsetSortingColumn();
    // sortRows asks the grid for column and direction, so both have to be set before.
    sortRows();
    EndBatch();
    ForceRefresh();

    // The documents' rows are no sessions: none is focused and the current session stays, unless
    // the list is empty. Clearing it frees the record every view holds, so they are told.
    if (m_bLegacyRows)
    {
        if (m_rows.empty() && m_pSessListDb->getCurSession())
        {
            m_pCurSession = m_pSessListDb->setCurSession(0);
            broadcastSessionSelected();
        }
        m_pCurSession = m_pSessListDb->getCurSession();
        if (m_pOwner)
            m_pOwner->updateUploadButton();
        return;
    }
    // The current session's row, or the last row's session becomes current.
    const int oldCurrent = m_pCurSession ? m_pCurSession->id : 0;
    if (!m_rows.empty())
    {
        int found = -1;
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            if (m_pCurSession && m_rows[i].session.id == m_pCurSession->id)
            {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0)
        {
            found = static_cast<int>(m_rows.size()) - 1;
            // When the current session is not in the list, the last row after sorting takes its
            // place.
            m_pCurSession = m_pSessListDb->setCurSession(m_rows[found].session.id);
        }
        focusRow(found);
    }
    else
        m_pCurSession = m_pSessListDb->setCurSession(0);
    const int newCurrent = m_pCurSession ? m_pCurSession->id : 0;
    // The views are told only when another session became current, so a plain refresh does not
    // make them load the same one again.
    if (newCurrent != oldCurrent)
    {
        // The comparison data and any re-analysis are ready before the views hear of the session,
        // and damaged files are reported once they show it.
        const std::vector<CSessionFileDamage::Damaged_S> damaged = prepareCurrent();
        broadcastSessionSelected();
        sayDamagedFiles(damaged);
    }
    if (m_pOwner)
        m_pOwner->updateUploadButton();
}

void CRecordListGrid::readRows()
{
    SessionFilter_S filter{m_nListKind, m_nTrackFilter, m_bMarked, m_strMarkName, m_strSearch};
    // While this state is 1 the list shows the old documents in place of the stored sessions.
    // Their rows carry ready-made cells and a document pointer, and other methods test for either.
    m_bLegacyRows = m_frame.dbConvertState() == 1;
    if (m_bLegacyRows)
    {
        LegacyCellContext_S ctx;
        ctx.categoryNames = m_categoryNames;
        ctx.language = CRegistrySetting::g_GetDisplayLanguage();
        ctx.trackMaps = m_pTrackMapDb;
        ctx.sport = CSportProjMgr::getInstance();
        std::vector<LegacyGridRow_S> docs = legacyGridRows(collectLegacyTracks(*ctx.sport), filter, ctx);
        m_rows.reserve(docs.size());
        for (LegacyGridRow_S& d : docs)
        {
            Row_S r;
            // The keys fill a session record so that such a row can be sorted like any other,
            // though no stored session stands behind it.
            r.session = std::move(d.keys);
            r.document = d.track;
            r.fieldName = d.cells[kColFieldName].text;
            r.legacyCells.assign(std::begin(d.cells), std::end(d.cells));
            m_rows.push_back(std::move(r));
        }
        return;
    }
    // One count and one query; the rest of a row's cells come from the row itself.
    std::vector<SessList_S> sessions;
    querySessionRows(*m_pSessListDb, filter, sessions);
    const WORD language = CRegistrySetting::g_GetDisplayLanguage();
    std::map<int, CString> trackNames;
    const bool showsFieldName = columnOfType(kColFieldName) >= 0;
    m_rows.reserve(sessions.size());
    for (SessList_S& s : sessions)
    {
        Row_S r;
        r.pending = m_frame.isSessionQueued(s.id);
        // Only drag sessions of drag type 0 get the stored speed; for the others the row's own
        // default stays.
        if (s.raceType == RACE_DRAG && s.dragType == 0)
            r.dragSpeed = storedDragSpeed(s);
        r.fieldName = s.sName;
        if (showsFieldName && !s.sName.IsEmpty() && m_pTrackMapDb && s.mapId > 0)
        {
            // Each track is looked up once per rebuild: 200 sessions on one track cost a single
            // query. A track that is not found is remembered as an empty name, so it is not asked
            // for again.
            auto it = trackNames.find(s.mapId);
            if (it == trackNames.end())
            {
                TrackMap_S map;
                const bool found = m_pTrackMapDb->queryTrackMapById(s.mapId, &map, false);
                it = trackNames
                         .emplace(s.mapId,
                                  found ? m_pTrackMapDb->getTrackDisplayName(s.mapId, language) : CString())
                         .first;
            }
            // An empty display name leaves the session's own name in place.
            if (!it->second.IsEmpty())
                r.fieldName = it->second;
        }
        // Moved last, because the lines above still read the record.
        r.session = std::move(s);
        m_rows.push_back(std::move(r));
    }
}

// Sorts m_rows itself, so row numbers held from before mean other sessions afterwards and the
// caller has to repaint and focus again.
void CRecordListGrid::sortRows()
{
    if (uploadSortState() != -1)
    {
        // The old documents have no web id: their rows keep their order.
        if (m_bLegacyRows)
            return;
        // A stable sort keeps sessions with equal web ids in the order they already had.
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row_S& a, const Row_S& b) {
            return compareSessionsByWebId(a.session, b.session, uploadSortState());
        });
        return;
    }
    const int col = GetSortingColumn();
    if (col == wxNOT_FOUND || col < 0 || col >= static_cast<int>(m_columns.size()))
        return;
    const int type = m_columns[col].type;
    const bool asc = IsSortOrderAscending();
    // Gives a row either a text or a number to sort by. A column type without a case yields 0 for
    // each row, so the stable sort leaves the order alone.
    auto key = [type](const Row_S& r, double& number, const CString** text) {
        const SessList_S& s = r.session;
        *text = nullptr;
        number = 0;
        switch (type)
        {
        case kColAccount:
            *text = &s.userName;
            break;
        case kColType:
            number = s.raceType;
            break;
        case kColCondition:
            *text = &s.sName;
            break;
        case kColDate:
            number = s.startTime;
            break;
        case kColFastestLap:
            number = s.bestLapTime;
            break;
        case kColTotalTime:
            number = s.duration;
            break;
        case kColFieldName:
            *text = &r.fieldName;
            break;
        case kColNote:
            *text = &s.desc;
            break;
        case kColMaxSpeed:
            number = s.maxSpd;
            break;
        case kColRacer:
            *text = &s.driver;
            break;
        default:
            break;
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row_S& a, const Row_S& b) {
        double na = 0;
        double nb = 0;
        const CString* ta = nullptr;
        const CString* tb = nullptr;
        key(a, na, &ta);
        key(b, nb, &tb);
        // Text is compared by character code when both rows have one, otherwise the numbers
        // decide: 59.8 against 61.2 gives -1.
        const int c = ta && tb ? ta->str().compare(tb->str()) : (na < nb ? -1 : na > nb ? 1 : 0);
        // Descending order tests for greater instead of negating the ascending test. Equal rows
        // must compare as false both ways, or the sort's ordering rule would be broken.
        return asc ? c < 0 : c > 0;
    });
}

// Moves the cursor, makes this the one selected row and scrolls it into view. It does not change
// the current session; chooseRow does that.
void CRecordListGrid::focusRow(int row)
{
    if (row < 0 || row >= GetNumberRows())
        return;
    SetGridCursor(row, 0);
    SelectRow(row);
    MakeCellVisible(row, 0);
}

// Same ids as selectedSessionIds, written as decimal text. The vector is replaced and its size
// returned.
int CRecordListGrid::getSelectedSessionIds(std::vector<CString>& out) const
{
    out.clear();
    for (int id : selectedSessionIds())
    {
        CString text;
        text.Format(L"%d", id);
        out.push_back(text);
    }
    return static_cast<int>(out.size());
}

std::vector<int> CRecordListGrid::selectedSessionIds() const
{
    std::vector<int> ids;
    if (m_rows.empty() || m_columns.empty())
        return ids;
    wxArrayInt rows = GetSelectedRows();
    // The grid does not promise an order for selected rows; sorted, the ids follow the list from
    // top to bottom.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
    {
        // A document's row has no session to act on.
        if (r >= 0 && r < static_cast<int>(m_rows.size()) && !m_rows[r].document)
            ids.push_back(m_rows[r].session.id);
    }
    return ids;
}

// The sort order is filed under the race type of the current session, so nothing is saved without
// one. If that type is about to change, this must run first.
void CRecordListGrid::saveSortState(bool toOptions)
{
    if (!m_pCurSession)
        return;
    // Date, newest first, is stored when no column is marked as sorted, which is also the case
    // while the upload order is on.
    int type = kColDate;
    bool asc = false;
    if (!m_strOrder.IsEmpty())
    {
        const int col = GetSortingColumn();
        if (col != wxNOT_FOUND && col >= 0 && col < static_cast<int>(m_columns.size()))
        {
            type = m_columns[col].type;
            asc = IsSortOrderAscending();
        }
    }
    GridLayout_S& l = m_layouts[layoutGroupOfRaceType(m_pCurSession->raceType)];
    l.sortedColumn = type;
    l.ascending = asc;
    // Without this the new order is kept in memory only, enough for the next rebuild.
    if (toOptions)
        m_layouts.writeSortToOptions();
}

// Stores the widths as text with a comma after each: columns of 60, 120 and 80 give "60,120,80,".
// It has to run while m_columns still holds the layout the widths belong to.
void CRecordListGrid::saveColumnWidths(bool toOptions)
{
    if (m_columns.empty() || GetNumberCols() == 0)
        return;
    // The layout's and the user's widths, not the fitted ones: a narrow window or a long heading
    // of one language must not change the stored layout.
    CString widths;
    // The stored width comes from the measures; the grid's own size is used just for a column that
    // has none.
    for (int i = 0; i < GetNumberCols(); ++i)
        widths.AppendFormat(L"%d,",
                            i < static_cast<int>(m_measures.size()) ? m_measures[i].stored : GetColSize(i));
    GridLayout_S& l = m_layouts[currentLayoutGroup()];
    if (widths != l.widths)
        l.widths = widths;
    if (toOptions)
        m_layouts.writeWidthsToOptions();
}

// Collects for each column what fitColumns needs: the stored width, the wanted heading width, the
// least heading width on one and on two lines, and the widest value.
void CRecordListGrid::measureColumns(const wxFont& cellFont)
{
    // Values of one column share their form (dates, lap times, speeds), so the first rows tell
    // the width of them all without measuring a long list.
    constexpr int kMeasuredRows = 50;
    constexpr int kCellMargin = 8;
    // The label's border and two pixels on each side of its text.
    constexpr int kHeadingEnds = 8;
    // Cells and headings use different fonts, so each has its own device context to measure with.
    wxClientDC dc(GetGridWindow());
    wxClientDC labels(GetGridColLabelWindow());
    labels.SetFont(GetLabelFont());
    dc.SetFont(cellFont);
    const int rows = std::min(static_cast<int>(m_rows.size()), kMeasuredRows);
    m_measures.assign(m_columns.size(), ColumnMeasure_S{});
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        const int col = static_cast<int>(i);
        const int type = m_columns[i].type;
        ColumnMeasure_S& m = m_measures[i];
        m.stored = m_columns[i].width;
        if (type == kColMark)
        {
            // A fixed column keeps its layout width, so its heading and values are not measured.
            m.fixed = true;
            continue;
        }
        // A heading is wanted with the label's usual margins, and needs a few pixels less.
        const wxString heading = GetColLabelValue(col);
        m.wantedHeading = gridHeadingWidth(*this, col);
        m.heading = heading.empty() ? 0 : labels.GetTextExtent(heading).x + kHeadingEnds;
        m.twoLineHeading = heading.empty() ? 0 : twoLineHeadingWidth(labels, heading) + kHeadingEnds;
        // Free texts (names, notes) may be cut at the end; a value cut is a wrong value.
        if (type == kColRacer || type == kColAccount || type == kColFieldName || type == kColNote ||
            type == kColUpload)
            continue;
        // The text comes from the table, so what is measured is what will be drawn.
        for (int r = 0; r < rows; ++r)
            m.values = std::max(m.values, dc.GetTextExtent(m_pTable->GetValue(r, col)).x);
        // Values of 90 pixels need 98, or 118 in the Condition column with its button. A column
        // without any text stays at 0 and is limited by its heading alone.
        if (m.values > 0)
            m.values += kCellMargin + (type == kColCondition ? kEllipsisWidth : 0);
    }
}

// Works out the scroll bar itself instead of asking for the client width, which would depend on
// whether the bar is showing yet. A 20 pixel header and 30 rows of 20 need 620, so at a height of
// 600 the bar's width is taken off.
int CRecordListGrid::columnRoom() const
{
    int room = GetSize().x - GetRowLabelSize();
    const int rowsHeight = GetColLabelSize() + static_cast<int>(m_rows.size()) * GetDefaultRowSize();
    if (rowsHeight > GetSize().y)
        room -= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    return room;
}

void CRecordListGrid::fitColumns()
{
    // During a rebuild the measures, the columns and the grid may briefly differ in number; a size
    // event arriving then is ignored.
    if (m_measures.size() != m_columns.size() || m_measures.size() != static_cast<size_t>(GetNumberCols()))
        return;
    const auto fitsOf = [this](bool twoLines) {
        std::vector<ColumnFit_S> fits;
        for (const ColumnMeasure_S& m : m_measures)
        {
            if (m.fixed)
            {
                // Wanted and least width are equal, so the fitting has nothing to take away here.
                fits.push_back({m.stored, m.stored});
                continue;
            }
            // With 100 stored, 80 for the wanted heading, 70 for its least, 45 on two lines and
            // values of 60, the column wants 100 and can shrink to 70, or to 60 with a second
            // heading line.
            const int wanted = std::max(m.stored, m.wantedHeading);
            fits.push_back(
                {wanted, std::min(wanted, std::max(twoLines ? m.twoLineHeading : m.heading, m.values))});
        }
        return fits;
    };
    const auto leastTotal = [](const std::vector<ColumnFit_S>& fits) {
        int total = 0;
        for (const ColumnFit_S& f : fits)
            total += f.least;
        return total;
    };
    // The header takes a second line only where one line leaves a heading no room.
    const int room = columnRoom();
    std::vector<ColumnFit_S> fits = fitsOf(false);
    // If the least widths add up to 700 and the room is 650, one line is not enough and the
    // two-line widths are used.
    const bool twoLines = leastTotal(fits) > room;
    if (twoLines)
        fits = fitsOf(true);
    // Noted before any width is set, so that a size event caused by the changes below finds the
    // room unchanged.
    m_nFitRoom = room;
    const std::vector<int> widths = fitColumnWidths(fits, room);
    BeginBatch();
    int header = kHeaderHeight;
    if (twoLines)
    {
        wxClientDC labels(GetGridColLabelWindow());
        labels.SetFont(GetLabelFont());
        // Two lines of 16 pixel text give a header of 38 pixels.
        header = std::max(header, 2 * labels.GetCharHeight() + 6);
    }
    // The header is resized only on a real change, which spares the grid a needless new layout.
    if (GetColLabelSize() != header)
        SetColLabelSize(header);
    for (size_t i = 0; i < widths.size(); ++i)
        SetColSize(static_cast<int>(i), widths[i]);
    EndBatch();
}

// Called after the racer was edited elsewhere: copies the current session's text into the row and
// repaints that one cell, with no new query.
void CRecordListGrid::updateRacerCell()
{
    if (m_bLegacyRows) // no row shows the current session
        return;
    const int col = columnOfType(kColRacer);
    int row = -1;
    if (m_pCurSession)
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            row = static_cast<int>(i);
            if (m_rows[i].session.id == m_pCurSession->id)
                break;
        }
        focusRow(row);
    }
    if (col < 0 || row < 0)
        return;
    const CString driver =
        m_pCurSession && !m_pCurSession->driver.IsEmpty() ? m_pCurSession->driver : CString(L"--");
    // Rows hold copies of the sessions, so a change to the current record does not show until it
    // is written here as well.
    m_rows[row].session.driver = driver;
    RefreshBlock(row, col, row, col);
}

void CRecordListGrid::updateNoteCell()
{
    if (m_bLegacyRows) // no row shows the current session
        return;
    const int col = columnOfType(kColNote);
    int row = -1;
    if (m_pCurSession)
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            row = static_cast<int>(i);
            if (m_rows[i].session.id == m_pCurSession->id)
                break;
        }
        focusRow(row);
    }
    if (col < 0 || row < 0)
        return;
    // Unlike the racer, an empty note stays empty and gets no placeholder.
    m_rows[row].session.desc = m_pCurSession ? m_pCurSession->desc : CString();
    RefreshBlock(row, col, row, col);
}

bool CRecordListGrid::analysisIsOld(int sessId)
{
    // Read only: the store may be one whose look has not come yet. A store that cannot be read
    // has no version, as a missing one, which the re-analysis makes.
    CSqliteDb db;
    // 0 stands for a store that could not be opened or has no version entry. It is below any real
    // version, so the session counts as old.
    int version = 0;
    if (db.open(std::wstring_view(sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), sessId).str()),
                CSqliteDb::modeReadOnly))
    {
        // The version is stored as text; atoi turns text that is no number into 0, which again
        // means old.
        CSqliteStmt st(db, "SELECT value FROM info WHERE name = 'LapGearVer';");
        if (st.step() == SQLITE_ROW)
            version = std::atoi(std::string(st.columnTextA(0)).c_str());
    }
    return version < kCurrentLapGearVersion;
}

void CRecordListGrid::broadcastSessionSelected()
{
    // The selection lives on this stack frame: listeners may read it during the broadcast but must
    // not keep the pointer.
    SessionSelection_S sel;
    sel.session = m_pCurSession;
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSION_SELECTED, &sel);
}

CSessionFileDamage& CRecordListGrid::fileDamage()
{
    // The frame's checker is preferred, so that its knowledge of files already looked at is
    // shared. A grid whose frame has none makes its own at first use and keeps it.
    if (CSessionFileDamage* damage = m_frame.fileDamage())
        return *damage;
    if (!m_pFileDamage)
        m_pFileDamage =
            std::make_unique<CSessionFileDamage>(m_frame.dataFolder(), &CLocalTrackDb::getInstance());
    return *m_pFileDamage;
}

// Readies the current session for the views and returns the damage found so far, for the caller to
// report after its broadcast. Damage found by a background look is not in the result;
// onFilesChecked reports it later.
std::vector<CSessionFileDamage::Damaged_S> CRecordListGrid::prepareCurrent()
{
    std::vector<CSessionFileDamage::Damaged_S> damaged;
    if (!m_pCurSession)
        return damaged;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    const int id = m_pCurSession->id;
    // Tells whether these files were looked at before, and if so fills in what was found then,
    // without a new look.
    const bool known = fileDamage().checkSeen(*m_pCurSession, workspace, &damaged);
    // An old analysis is redone before the views show the session, and the re-analysis reads
    // every point on this thread anyway: its files are looked at here first.
    const bool old = damaged.empty() && analysisIsOld(id);
    // Files not looked at and an analysis that is up to date: the look can run in the background.
    // With an old analysis it has to be finished here, because its result decides whether the
    // re-analysis may start.
    if (!known && !old)
        checkFilesOffGui(*m_pCurSession);
    else
    {
        if (!known)
            damaged = fileDamage().check(*m_pCurSession, workspace);
        // A re-analysis of a session with a damaged file would be refused and say it a second time.
        if (damaged.empty() && old)
            m_frame.reCalculateSession(id, false);
    }
    // Comes after the re-analysis, so the comparison data is built from the new results.
    m_frame.rebuildCompareInfos(m_pCurSession);
    return damaged;
}

// Runs one look at a time. Session A under way, then B, then C chosen: B is overwritten while
// waiting, and C follows when A is done.
void CRecordListGrid::checkFilesOffGui(const SessList_S& session)
{
    if (m_bChecking)
    {
        // A copy of the whole record is kept, since the list may release its own before the turn
        // comes.
        m_nextCheck = session;
        return;
    }
    // The look is the checker's own and ends with it: the window only asks, and hears the
    // answer while it lives.
    m_bChecking = true;
    fileDamage().checkInBackground(
        session, CRegistrySetting::g_GetWorkspaceLocation(),
        [this, id = session.id, post = m_alive.post()](std::vector<CSessionFileDamage::Damaged_S> damaged) {
            // The answer goes through post, so that onFilesChecked runs only while this grid
            // exists. The id is copied because another session may be current by then.
            post([this, id, damaged] { onFilesChecked(id, damaged); });
        });
}

void CRecordListGrid::onFilesChecked(int sessId, const std::vector<CSessionFileDamage::Damaged_S>& damaged)
{
    // Cleared before the waiting look is started; otherwise checkFilesOffGui would just put it
    // back in the queue.
    m_bChecking = false;
    if (m_nextCheck)
    {
        // Copied out before the reset, which destroys the stored record.
        const SessList_S next = *m_nextCheck;
        m_nextCheck.reset();
        checkFilesOffGui(next);
    }
    // A session the user has left since is said when chosen again (the look is known then).
    if (m_pCurSession && m_pCurSession->id == sessId)
        sayDamagedFiles(damaged);
}

// Shows one message for each damaged file and returns true if there was any, which
// refuseDamagedStores uses as its answer.
bool CRecordListGrid::sayDamagedFiles(const std::vector<CSessionFileDamage::Damaged_S>& damaged)
{
    for (const CSessionFileDamage::Damaged_S& file : damaged)
        guiServices().messageBox(sessionFileDamageText(file), kGuiMessageError);
    return !damaged.empty();
}

// True means the user has been told and the caller must stop before it writes anything.
bool CRecordListGrid::refuseDamagedStores(int sessId)
{
    return sayDamagedFiles(
        fileDamage().checkStores(sessId, CRegistrySetting::g_GetWorkspaceLocation(), true));
}

void CRecordListGrid::makeCurrent(int sessId)
{
    // The pointer held before must not be used after this call; the list hands out the record that
    // now counts.
    m_pCurSession = m_pSessListDb->setCurSession(sessId);
}

// Makes the row's session current, or asks again about its files if it is current already. Clicks
// and the Enter and Space keys meet here. The result is false when the row cannot stand for one
// session: out of range, part of a larger selection, or an old document.
bool CRecordListGrid::chooseRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    // Done before the test for several rows, because the upload button has to follow a larger
    // selection too.
    if (m_pOwner)
        m_pOwner->updateUploadButton();
    if (GetSelectedRows().size() > 1 || m_rows[row].document)
        return false;
    const int id = m_rows[row].session.id;
    if (m_pCurSession && m_pCurSession->id == id)
    {
        m_bRowAlreadyCurrent = true;
        // The user asks for the session again: what cannot be read of it is said again.
        std::vector<CSessionFileDamage::Damaged_S> damaged;
        // Files already looked at are reported from what is known; otherwise a new look runs in
        // the background and reports by itself.
        if (fileDamage().checkSeen(*m_pCurSession, CRegistrySetting::g_GetWorkspaceLocation(), &damaged))
            sayDamagedFiles(damaged);
        else
            checkFilesOffGui(*m_pCurSession);
    }
    else
    {
        m_bRowAlreadyCurrent = false;
        makeCurrent(id);
        // prepareCurrent must run before the broadcast, so that listeners find the analysis and
        // the comparison data in place.
        std::vector<CSessionFileDamage::Damaged_S> damaged = prepareCurrent();
        {
            wxBusyCursor wait;
            broadcastSessionSelected();
        }
        // Said once the views show what can be read.
        sayDamagedFiles(damaged);
    }
    return true;
}

// Chooses the row first and then carries out what the clicked column offers: switching the mark or
// starting the upload.
void CRecordListGrid::onRowLeftClick(int row, int col)
{
    if (col < 0 || col >= static_cast<int>(m_columns.size()) || !chooseRow(row))
        return;
    if (m_pCurSession)
    {
        const int type = m_columns[col].type;
        if (type == kColMark)
        {
            // Both values are kept so that a refused write can be undone in the record, whatever
            // the update has already changed in it.
            const int markBefore = m_pCurSession->mark;
            const CString nameBefore = m_pCurSession->markName;
            auto refused = [&] {
                // The record shows what the list holds: the mark stays as it was.
                m_pCurSession->mark = markBefore;
                m_pCurSession->markName = nameBefore;
                sayListNotWritten(*m_pSessListDb);
            };
            if (m_pCurSession->mark == 1)
            {
                if (!m_pSessListDb->updateMark(false, CString(), 0))
                    return refused();
                // The row's own copy is changed along with the record, as the list is not read
                // again for a mark.
                m_rows[row].session.mark = 0;
                m_rows[row].session.markName.Empty();
                getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_MARK_CHANGED, nullptr);
                RefreshBlock(row, col, row, col);
            }
            else
            {
                CString name;
                // A cancelled question or an empty name leaves the session unmarked and writes
                // nothing.
                if (m_frame.services().askMarkName &&
                    m_frame.services().askMarkName(m_pCurSession->raceType, name) && !name.IsEmpty())
                {
                    if (!m_pSessListDb->updateMark(true, name, 0))
                        return refused();
                    m_rows[row].session.mark = 1;
                    m_rows[row].session.markName = name;
                    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_MARK_CHANGED, nullptr);
                    RefreshBlock(row, col, row, col);
                }
            }
        }
        else if (type == kColUpload && m_pOwner)
            m_pOwner->OnBnClickedBtnUploadSession();
    }
    // A dialog or the upload may have taken the keyboard; the list takes it back so that the arrow
    // keys go on working.
    SetFocus();
}

namespace
{
// The controls Tab stops at in `window`, in the order they were made: a control that takes the
// keyboard is one stop (a grid's own parts are not), a window holding others is the controls in
// it, a book its tabs and then its shown page.
void collectTabStops(wxWindow* window, std::vector<wxWindow*>& stops)
{
    for (wxWindow* child : window->GetChildren())
    {
        // Hidden or disabled windows cannot take the keyboard, and a dialog belonging to this
        // window has its own Tab order.
        if (child->IsTopLevel() || !child->IsShownOnScreen() || !child->IsEnabled())
            continue;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
        {
            stops.push_back(book);
            // The book was added before its page, so Tab goes from the tabs into the shown page.
            // The other pages are not entered.
            if (wxWindow* page = book->GetCurrentPage())
                collectTabStops(page, stops);
            continue;
        }
        // A window holding others (a panel, a splitter) is the windows in it; a control, a grid
        // or a window that draws itself is one stop.
        const bool holder = !child->GetChildren().empty() && !dynamic_cast<wxControl*>(child) &&
                            !dynamic_cast<wxGrid*>(child);
        if (holder)
            collectTabStops(child, stops);
        else if (child->AcceptsFocusFromKeyboard() && child->CanAcceptFocusFromKeyboard())
            stops.push_back(child);
    }
}
} // namespace

// Returns the control after or before `from` in its top window, going round at the ends. It gives
// null when `from` is no stop itself or is the only one.
wxWindow* nextTabStop(wxWindow* from, bool forward)
{
    wxWindow* top = wxGetTopLevelParent(from);
    if (!top)
        return nullptr;
    std::vector<wxWindow*> stops;
    collectTabStops(top, stops);
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end() || stops.size() < 2)
        return nullptr;
    const size_t index = static_cast<size_t>(at - stops.begin());
    const size_t count = stops.size();
    // Going back from index 0 of 5 gives (0 + 5 - 1) % 5 = 4. The count is added first because the
    // unsigned index would wrap below zero.
    return stops[forward ? (index + 1) % count : (index + count - 1) % count];
}

// Returns true when the key has been dealt with; for false the binding skips the event and the
// grid handles it.
bool CRecordListGrid::onKey(const wxKeyEvent& key)
{
    const int rows = static_cast<int>(m_rows.size());
    const int modifiers = key.GetModifiers();
    // Combinations with Ctrl or Alt stay with the grid and the menus.
    if (modifiers != wxMOD_NONE && modifiers != wxMOD_SHIFT)
        return false;
    if (key.GetKeyCode() == WXK_TAB)
    {
        // Tab leaves the list at once: the grid's own Tab walks every cell first.
        // The containers' own walk ends in the main window with nothing focused (a frame is no
        // container): the list finds the next control of its window itself.
        if (wxWindow* next = nextTabStop(this, modifiers != wxMOD_SHIFT))
            next->SetFocus();
        // The key counts as used even when there is no other stop, so the grid's own walk through
        // the cells does not begin.
        return true;
    }
    if (rows == 0)
        return false;
    // The grid reports -1 when it has no cursor; the clamp then starts from the first row.
    const int cursor = std::clamp(GetGridCursorRow(), 0, rows - 1);
    // One row less than fits, so the last row seen stays in view: 400 pixels with rows of 20 move
    // by 19. The inner limit prevents a division by zero, the outer one a step of nothing.
    const int page = std::max(1, GetGridWindow()->GetClientSize().y / std::max(1, GetDefaultRowSize()) - 1);
    int target = -1;
    switch (key.GetKeyCode())
    {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        target = cursor - 1;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        target = cursor + 1;
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        target = cursor - page;
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        target = cursor + page;
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        target = 0;
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        target = rows - 1;
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        if (modifiers != wxMOD_NONE)
            return false;
        // The key does what a click on the row does, without a cell's own action (the list has
        // the keyboard already).
        chooseRow(cursor);
        return true;
    default:
        return false;
    }
    // Shift widens the selection as the grid does it; a plain move selects the one row.
    if (modifiers == wxMOD_SHIFT)
        return false;
    // Moving past an end stops at the first or last row. Only the selection moves; the session
    // becomes current when Enter or Space is pressed.
    focusRow(std::clamp(target, 0, rows - 1));
    return true;
}

void CRecordListGrid::onRowDoubleClick(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_pCurSession || m_rows[row].document)
        return;
    // A button index for the status bar, not a page number. Data log and rally sessions take 2
    // because the Analysis and Trace buttons are switched off for them.
    int page = m_pCurSession->raceType == RACE_DATALOG || m_pCurSession->raceType == RACE_RALLY ? 2 : 0;
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSION_PAGE_TOGGLE, &page);
}

// A value column sorts the rows on the spot. The upload column switches its own order and rebuilds
// the list, and the mark column does not sort.
void CRecordListGrid::onHeaderClick(int col)
{
    if (col < 0 || col >= static_cast<int>(m_columns.size()))
        return;
    const int type = m_columns[col].type;
    if (type == kColUpload)
    {
        if (!m_pCurSession)
            return;
        // The first click goes from -1 to 1; later ones alternate between 0 and 1.
        uploadSortState() = uploadSortState() == 1 ? 0 : 1;
        refreshRecords(m_strSearch);
        return;
    }
    // Any other heading ends the upload order, or the next rebuild would bring it back.
    uploadSortState() = -1;
    if (type == kColMark)
        return;
    // A second click on the same heading turns the order round; a new column starts ascending.
    const bool asc = GetSortingColumn() == col ? !IsSortOrderAscending() : true;
    SetSortingColumn(col, asc);
    sortRows();
    ForceRefresh();
    // Sorting moved the rows while the grid's selection stayed at its row number, so the current
    // session's row is looked up and focused again.
    if (m_pCurSession)
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            if (m_rows[i].session.id == m_pCurSession->id)
                focusRow(static_cast<int>(i));
        }
    }
}

void CRecordListGrid::onHeaderRightClick(const wxPoint& at)
{
    wxMenu menu;
    CString text;
    loadLangString(577, text);
    menu.Append(1, wx(text));
    // The menu returns the id of the chosen entry, here 1; closing it without a choice gives
    // another value.
    if (popupMenu && popupMenu(menu, at) == 1)
        runColumnChooser();
}

void CRecordListGrid::runColumnChooser()
{
    // Saved first, so that the chooser starts from the widths the user sees as his own.
    saveColumnWidths(true);
    const int group = currentLayoutGroup();
    // Without a parent and watched: the main window may close while the chooser waits; the grid
    // then ends the chooser, which goes by itself.
    wxWeakRef<CRecordListGrid> self(this);
    auto* dlg = new CColumnConfig(m_nListKind, m_layouts[group].order, m_layouts[group].widths, nullptr);
    m_pChooser = dlg;
    const int answer = dlg->ShowModal();
    dlg->Destroy();
    // The weak reference is tested before any member is used, because the grid may have been
    // destroyed while the chooser waited. The dialog is a local pointer and can be destroyed
    // before the test.
    if (!self || answer != wxID_OK)
        return;
    // On OK the order and widths are read back from the stored options, since m_layouts still
    // holds those from before the chooser.
    m_layouts[group].order = CGridLayouts::storedOrder(group);
    m_layouts[group].widths = CGridLayouts::storedWidths(group);
    refreshRecords(m_strSearch);
}

// Turns the chosen conditions into the stored form and applies them to the current session. The
// caller supplies the re-analysis, because one caller refreshes the list itself and the other
// leaves that to the frame.
void CRecordListGrid::writeDragConditions(const std::vector<DragCondition_S>& conditions,
                                          const std::function<void(int sessId)>& reanalyse)
{
    if (conditions.empty() || !m_pCurSession)
        return;
    std::vector<Condition_S> chosen;
    for (const DragCondition_S& c : conditions)
        chosen.push_back(conditionOfDragCondition(c));
    applyChosenConditions(m_pCurSession->id, chosen.data(), static_cast<int>(chosen.size()), reanalyse);
}

// Runs after the Type cell was edited. The new type is either refused, with the row repainted in
// its old state, or stored, followed by a re-analysis where the old results no longer apply and a
// rebuild of the list.
void CRecordListGrid::changeRaceType(int row, int newType)
{
    if (!m_pSessListDb || !m_pConditionDb || row < 0 || row >= static_cast<int>(m_rows.size()) ||
        m_rows[row].document)
        return;
    // From here the cell shows the session's real type again, so each early return needs just a
    // repaint.
    m_pTable->clearPending(row);
    makeCurrent(m_rows[row].session.id);
    if (!m_pCurSession || newType == m_pCurSession->raceType)
    {
        RefreshBlock(row, 0, row, GetNumberCols() - 1);
        return;
    }
    // Saved under the old race type, before the change moves the session to another layout group.
    saveSortState(false);
    const int id = m_pCurSession->id;
    const int oldType = m_pCurSession->raceType;
    // Drag needs a new analysis whatever came before, and so does a circuit type that replaces
    // drag or data log. Data log to 2 is true; 2 to 1 is false, as both are circuit types.
    const bool reanalysed = newType == RACE_DRAG || ((oldType == RACE_DRAG || oldType == RACE_DATALOG) &&
                                                     newType >= 0 && newType <= 3);
    // Damaged files are refused before anything is written, so the session keeps its old type
    // entirely.
    if (reanalysed && refuseDamagedStores(id))
    {
        RefreshBlock(row, 0, row, GetNumberCols() - 1);
        return;
    }
    if (newType == RACE_DRAG)
    {
        std::vector<DragCondition_S> chosen;
        if (!m_frame.services().chooseDragConditions || !m_frame.services().chooseDragConditions(chosen) ||
            chosen.empty())
        {
            // The Type cell shows the session's race type again.
            RefreshBlock(row, 0, row, GetNumberCols() - 1);
            return;
        }
        writeDragConditions(chosen, [this](int sessId) { m_frame.reCalculateSession(sessId, false); });
    }
    else
    {
        m_pSessListDb->changeRaceType(newType, 0);
        // The list shown next is read again from the store, so it shows what was kept.
        if (!m_pSessListDb->updateUnit(CRegistrySetting::g_GetDistanceUnit(), 0))
            sayListNotWritten(*m_pSessListDb);
        // The record is fetched again after the list has changed it.
        m_pCurSession = m_pSessListDb->getCurSession();
        if ((oldType == RACE_DRAG || oldType == RACE_DATALOG) && newType >= 0 && newType <= 3)
        {
            // A circuit session needs a track to be timed on, so the re-analysis waits for one to
            // be chosen; cancelling leaves the type changed without it.
            if (m_frame.services().selectTrack && m_frame.services().selectTrack(m_frame, id, true))
                m_frame.reCalculateSession(id, false);
        }
    }
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSIONS_REMOVED, nullptr);
    refreshRecords(m_strSearch);
}

// Opens the chooser with the session's stored conditions, then writes the answer and has the
// session analysed again.
void CRecordListGrid::onConditionButton(int row)
{
    if (!m_pSessListDb || !m_pConditionDb || row < 0 || row >= static_cast<int>(m_rows.size()) ||
        m_rows[row].document)
        return;
    makeCurrent(m_rows[row].session.id);
    if (!m_pCurSession || refuseDamagedStores(m_pCurSession->id))
        return;
    const int id = m_pCurSession->id;
    std::vector<DragCondition_S> conditions;
    {
        // The inner block ends the store object before the chooser opens and before the new
        // conditions are written.
        CSessAnaDb ana(id, 0);
        const int n = ana.countConditions();
        // A negative count is taken as none. The second resize cuts the vector to the number
        // really read, so no blank entries reach the chooser.
        conditions.resize(std::max(n, 0));
        if (n > 0)
            conditions.resize(std::max(ana.queryConditions(conditions.data(), n), 0));
    }
    if (!m_frame.services().chooseDragConditions || !m_frame.services().chooseDragConditions(conditions) ||
        conditions.empty())
        return;
    // Here the frame refreshes after the calculation, so this method does not rebuild the list
    // itself.
    writeDragConditions(conditions, [this](int sessId) { m_frame.reCalculateAndRefresh(sessId); });
}

void CRecordListGrid::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        // The record may have been replaced by the sender, so the pointer is taken from the list
        // again. The widths go to memory only, which is what false means in the two save calls.
        m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
        saveColumnWidths(false);
        break;
    case NOTIFY_TREE_NODE_SELECTED: {
        const TreeSelection_S* selection = notice.treeSelection();
        if (!selection)
            return;
        m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
        // Other kinds of node open something else than a session list, so rows, filter and layout
        // stay as they are.
        if (selection->kind != 0)
            return;
        // Both are saved while the columns and the filter still describe the list being left; the
        // lines below replace the filter, and the refresh replaces the columns.
        saveColumnWidths(false);
        saveSortState(false);
        m_nListKind = selection->listKind;
        m_bMarked = selection->marked;
        m_strMarkName = selection->markName;
        m_nTrackFilter = selection->trackFilter;
        // The search text stays in force when another group is chosen.
        refreshRecords(m_strSearch);
        break;
    }
    case kNotifyDriverEdited:
        updateRacerCell();
        break;
    case kNotifyNoteEdited:
        updateNoteCell();
        break;
    // These notices can change names, headings, units, rows or values all over the list, so it is
    // rebuilt as a whole after the layout has been kept in memory.
    case NOTIFY_LANGUAGE_CHANGED:
    case NOTIFY_LAP_VALIDITY_CHANGED:
    case NOTIFY_OPTIONS_APPLIED:
    case NOTIFY_SESSION_LIST_CHANGED:
    case NOTIFY_USER_TRACKS_CHANGED:
        saveColumnWidths(false);
        saveSortState(false);
        refreshRecords(m_strSearch);
        break;
    default:
        break;
    }
}
