#pragma once
// The table of recorded sessions in the record list panel: one row per session of the group the
// tree chose (narrowed by track, mark and search text), each group with its own columns, widths
// and sort column kept in the options. Selecting a row makes its session the current one
// (notification 301); the Type cell changes a session's race type, the Condition cell's button
// its drag conditions, the mark cell its mark, the Upload cell uploads it; a right click in the
// header opens the column chooser.
//
// The rows live in a table of the grid's own (the grid asks it for the cells it shows), so a
// rebuild is one store query and no per-cell work.

#include "BrowserServices.h"
#include "GuiServices.h"
#include "NoticeSubscription.h"
#include "SessionGridLayout.h"
#include "SessionFileDamage.h"
#include "SessionGridRows.h"
#include "WindowFit.h"

#include "SessList.h"

#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CConditionDb;
class CDlgRecordList;
class CRecordListTable;
class CSessListDb;
class CSportTrack;
class CTrackMapDb;

// The control Tab (forward) or Shift+Tab reaches after `from` in its window, round the window;
// null when `from` is no stop or the only one.
wxWindow* nextTabStop(wxWindow* from, bool forward);

class CRecordListGrid : public wxGrid
{
public:
    // One row of the current build.
    struct Row_S
    {
        SessList_S session;
        bool pending = false;
        int dragSpeed = 0;
        CString fieldName;
        // A row of an old sport document (legacy mode): its cells by column type; the session
        // holds only what the row sorts by and no id.
        CSportTrack* document = nullptr;
        std::vector<GridCellValue_S> legacyCells;
    };

    CRecordListGrid(wxWindow* parent, wxWindowID id, browserFrame_V& frame);
    ~CRecordListGrid() override;

    void setOwnerPanel(CDlgRecordList* owner) { m_pOwner = owner; }
    void refreshRecords(const CString& search);
    int getSelectedSessionIds(std::vector<CString>& out) const;
    std::vector<int> selectedSessionIds() const;
    void saveSortState(bool toOptions);
    void saveColumnWidths(bool toOptions);
    void updateRacerCell();
    void updateNoteCell();

    // The user's actions, as the grid's events run them.
    // Left press on a data row (the mark and Upload cells act too).
    void onRowLeftClick(int row, int col);
    void onRowDoubleClick(int row);
    // A key pressed in the list: the arrows, page keys, Home and End move the row selection,
    // Return and space make the selected row's session the current one. False: not the list's.
    bool onKey(const wxKeyEvent& key);
    // Left press on a column's header.
    void onHeaderClick(int col);
    void onHeaderRightClick(const wxPoint& at);
    // The header menu's item 1: the column chooser, then a rebuild from the stored layout.
    void runColumnChooser();
    // The Type cell's new race type (the item data of the chosen entry).
    void changeRaceType(int row, int newType);
    // The Condition cell's button.
    void onConditionButton(int row);

    // Process-wide Upload sort: -1 none, 0 ascending, 1 descending by web id.
    static int& uploadSortState();

    // For the header menu in tests: returns the chosen item (wxID_NONE for none).
    std::function<int(wxMenu& menu, const wxPoint& at)> popupMenu;

    const std::vector<Row_S>& rows() const { return m_rows; }
    const std::vector<GridColumnSpec_S>& columns() const { return m_columns; }
    int columnOfType(int type) const;
    int listKind() const { return m_nListKind; }
    const CString& searchText() const { return m_strSearch; }
    CGridLayouts& layouts() { return m_layouts; }
    int rowHeight() const { return m_nRowHeight; }
    // A cell's content as the table gives it to the grid.
    GridCellValue_S cellValue(int row, int col) const;
    int notifyId() const { return m_notices.id(); }
    int rebuildCount() const { return m_nRebuilds; }
    // The rows are the old sport documents while the frame's legacy conversion is still to run.
    bool isLegacyMode() const { return m_bLegacyRows; }
    // A look at a session's files is still running or waiting.
    bool checkingFiles() const { return m_bChecking || m_nextCheck.has_value(); }

private:
    friend class CRecordListTable;
    void onNotice(const CNotice& notice);
    void focusRow(int row);
    // The row's session becomes the current one (what a click and Return share); false when the
    // row is not one to choose (none, a document's, or more than one selected).
    bool chooseRow(int row);
    // The rows of the current filter from the session store or, in legacy mode, the documents.
    void readRows();
    void sortRows();
    void makeCurrent(int sessId);
    // The session's analysis is of an older lap engine: it is redone before the session is shown.
    bool analysisIsOld(int sessId);
    void broadcastSessionSelected();
    // Says each damaged file of the session (its point store, analysis store, track's gate file)
    // by name; true when there was one.
    bool sayDamagedFiles(const std::vector<CSessionFileDamage::Damaged_S>& damaged);
    CSessionFileDamage& fileDamage();
    // Before the list writes what a re-analysis of the session follows (its type, its drag
    // conditions): a store of it that cannot be read is said, and true refuses the change.
    bool refuseDamagedStores(int sessId);
    // The session just made current: re-analysed when its analysis is old and its files whole,
    // its comparisons rebuilt. Its damaged files, when earlier looks know them (or an old
    // analysis is redone here), are returned to be said once the views show it; otherwise a file
    // never read or changed since is read off the GUI thread and what it finds said when it comes.
    std::vector<CSessionFileDamage::Damaged_S> prepareCurrent();
    // Reads the session's files on the look thread (one look at a time: a later ask waits its
    // turn, and only the last one waiting is kept).
    void checkFilesOffGui(const SessList_S& session);
    void onFilesChecked(int sessId, const std::vector<CSessionFileDamage::Damaged_S>& damaged);
    // The steps every condition opener shares after OK, then the opener's own re-analysis.
    void writeDragConditions(const std::vector<DragCondition_S>& conditions,
                             const std::function<void(int sessId)>& reanalyse);
    int currentLayoutGroup() const { return layoutGroupOfListKind(m_nListKind); }
    // What each column's heading and values need, beside its stored width.
    void measureColumns(const wxFont& cellFont);
    // The columns share the list's width: the widest narrowed first, none below what shows its
    // heading (on two lines where one leaves no room) and its values whole.
    void fitColumns();
    // The width the columns have to share: the list's, less the scroll bar its rows need.
    int columnRoom() const;

    browserFrame_V& m_frame;
    CDlgRecordList* m_pOwner = nullptr;
    CRecordListTable* m_pTable = nullptr;
    bool m_bRowAlreadyCurrent = false;
    int m_nListKind = 0;
    bool m_bMarked = false;
    CString m_strOrder;
    CGridLayouts m_layouts;
    CString m_strSearch;
    CString m_strMarkName;
    CSessListDb* m_pSessListDb;
    CConditionDb* m_pConditionDb;
    CTrackMapDb* m_pTrackMapDb;
    SessList_S* m_pCurSession = nullptr;
    int m_nTrackFilter = 0;
    int m_nRowHeight = 32;
    wxFont m_fonts[2];
    std::vector<GridColumnSpec_S> m_columns;
    struct ColumnMeasure_S
    {
        int stored = 0;         // the layout's width, or the user's once dragged: what is saved
        int wantedHeading = 0;  // the heading on one line with the label's usual margins
        int heading = 0;        // the heading on one line, at the least
        int twoLineHeading = 0; // the heading broken once where narrowest
        int values = 0;         // the widest value; 0 for free texts, which may be cut
        bool fixed = false;     // the mark column, as wide as a row is high
    };
    std::vector<ColumnMeasure_S> m_measures; // per column of m_columns
    int m_nFitRoom = -1;             // the room the columns were last fitted to
    std::vector<Row_S> m_rows;
    std::vector<CString> m_categoryNames;
    int m_nDistanceUnit = 0;
    int m_nRebuilds = 0;
    bool m_bLegacyRows = false;
    wxWeakRef<wxDialog> m_pChooser; // the column chooser while it is open
    std::unique_ptr<CSessionFileDamage> m_pFileDamage; // made on the first look when the frame has none
    bool m_bChecking = false;             // a look runs; its result is still to come
    std::optional<SessList_S> m_nextCheck; // asked for while one ran
    CGuiAlive m_alive;                     // the looks' results, dropped once the list went
    CNoticeSubscription m_notices;
};
