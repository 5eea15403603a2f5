#pragma once
// The session list grid's columns: the twelve column types, the four layout groups (circuit,
// drag, data log, roadbook) with their order, width and sort settings kept in the options, the
// comma lists those settings are written in, and the column chooser's entries.

#include "Platform/mfc/CString.h"

#include <vector>

enum GridColumn_E : int
{
    kColMark = 0,
    kColAccount = 1,
    kColType = 2,
    kColCondition = 3,
    kColDate = 4,
    kColFastestLap = 5,
    kColTotalTime = 6,
    kColFieldName = 7,
    kColNote = 8,
    kColMaxSpeed = 9,
    kColUpload = 10,
    kColRacer = 11,
    kColumnTypeCount = 12,
};

enum LayoutGroup_E : int
{
    kGroupCircuit = 0,
    kGroupDrag = 1,
    kGroupDataLog = 2,
    kGroupRoadbook = 3,
    kLayoutGroupCount = 4,
};

// List kinds 0 to 4 are circuit, 5 drag, 6 data log, 7 roadbook.
int layoutGroupOfListKind(int listKind);
// Race type 4 drag, 5 data log, 6 roadbook, any other circuit.
int layoutGroupOfRaceType(int raceType);
bool columnInGroup(int group, int columnType);
int columnCountOfGroup(int group);

const wchar_t* defaultColumnOrder(int group);
const wchar_t* defaultColumnWidths(int group);
constexpr int kMissingColumnWidth = 160;
constexpr int kDefaultSortedColumn = kColDate;

// Appends the text before each comma; a text without a comma is one entry (the empty text one
// empty entry); a trailing comma ends the split.
void splitCommaList(const CString& text, std::vector<CString>& out);
// The decimal value at the start of an entry; 0 for an empty or non-numeric one.
int commaEntryValue(const CString& entry);

// The header text's string number of a column type (0: none).
int columnHeaderStringId(int columnType);
// The header as the grid shows it: Max Speed carries its unit.
CString columnHeaderText(int columnType, int distanceUnit);
// The chooser's name of a type: "Star" for the mark column, else the header without unit.
CString columnChooserName(int columnType);

// Row height of the grid for a font level at a vertical resolution.
int gridRowHeight(int fontLevel, int dpiY);

struct GridLayout_S
{
    bool ascending = false;
    int sortedColumn = kDefaultSortedColumn;
    CString order;
    CString widths;
};

class CGridLayouts
{
public:
    // Layout start-up: an AppVer below 3.99.201 (an empty one too) resets all four groups to
    // their defaults; a group whose stored order is empty gets its defaults.
    static void upgradeStoredLayouts();
    void readFromOptions();
    void writeSortToOptions() const;
    void writeWidthsToOptions() const;

    GridLayout_S& operator[](int group) { return m_layouts[group]; }
    const GridLayout_S& operator[](int group) const { return m_layouts[group]; }

    static CString storedOrder(int group);
    static CString storedWidths(int group);
    static void storeOrderAndWidths(int group, const CString& order, const CString& widths);

private:
    GridLayout_S m_layouts[kLayoutGroupCount];
};

// One column of the grid's current build.
struct GridColumnSpec_S
{
    int type = 0;
    int width = kMissingColumnWidth;
};
// The columns an order and width string give, in order (entries that are no column type are
// left out); the mark column takes the row height.
std::vector<GridColumnSpec_S> gridColumnsOf(const CString& order, const CString& widths, int rowHeight);

// The column chooser's list of one list kind.
class CColumnChooserModel
{
public:
    struct Entry_S
    {
        int type = 0;
        bool shown = false;
    };

    CColumnChooserModel(int listKind, const CString& order, const CString& widths);

    const std::vector<Entry_S>& entries() const { return m_entries; }
    int selected() const { return m_nSelected; }
    void select(int index);
    void setShown(int index, bool shown);
    void moveUp();
    void moveDown();
    void restoreDefault();
    int widthOf(int type) const;
    // The order and width strings of the shown entries; true when the order differs from the one
    // the chooser was opened with and at least one column is shown (only then is there anything
    // to store).
    bool result(CString& order, CString& widths) const;
    // result() and, when true, the strings stored in the options of the kind's group.
    bool commit() const;

private:
    void parse(const CString& order);

    int m_nListKind;
    CString m_strOrder;
    int m_widths[kColumnTypeCount];
    std::vector<Entry_S> m_entries;
    int m_nSelected = 0;
};
