/*
 * Keeps the column layouts of the session list: which columns a group of sessions shows, in what
 * order and how wide. A layout is stored as two comma lists that run in step, column types and
 * their widths, which are split and converted into grid columns or into the chooser's entries.
 * CGridLayouts carries layouts and sorting between the registry settings and its members;
 * upgradeStoredLayouts has to run before readFromOptions for replaced layouts to be picked up. The
 * column chooser edits a copy of its own, and only commit stores it.
 */
#include "SessionGridLayout.h"

#include "LangString.h"
#include "RegistrySetting.h"

#include <algorithm>
#include <cwctype>

namespace
{
const wchar_t* const kDefaultOrders[kLayoutGroupCount] = {
    L"0,11,4,5,9,7,6,8,2,10,1,",
    L"0,10,11,1,2,3,4,5,9,8,",
    L"0,11,1,2,4,6,8,",
    L"0,11,1,2,4,5,9,6,7,8,",
};
// Each width belongs to the type at the same place in kDefaultOrders: in the first row the third
// type, 4, is 140 wide. A change to one table needs the same change in the other.
const wchar_t* const kDefaultWidths[kLayoutGroupCount] = {
    L"24,130,140,140,110,320,130,400,100,70,130,",
    L"24,70,130,130,100,130,140,140,110,400,",
    L"24,130,130,100,140,130,400,",
    L"24,130,130,100,140,140,110,130,320,400,",
};
// The chooser's width table before the given strings are applied.
const int kPresetWidths[kColumnTypeCount] = {24, 130, 100, 130, 140, 140, 130, 320, 400, 110, 70, 130};
// Indexed by column type, so its order must follow the type numbers. 0 means no string, and the
// header text then stays empty.
const int kHeaderStrings[kColumnTypeCount] = {0, 998, 669, 947, 671, 672, 673, 783, 699, 298, 980, 997};
// The version that last changed the stored layouts.
const wchar_t* const kLayoutVersion = L"3.99.201";
} // namespace

int layoutGroupOfListKind(int listKind)
{
    switch (listKind)
    {
    case 5:
        return kGroupDrag;
    case 6:
        return kGroupDataLog;
    case 7:
        return kGroupRoadbook;
    default:
        return kGroupCircuit;
    }
}

int layoutGroupOfRaceType(int raceType)
{
    // Race types 4 to 6 are one below their list kinds: race type 5 becomes list kind 6, the data
    // log group. Any other race type passes 0 and ends in the circuit group.
    return layoutGroupOfListKind(raceType >= 4 && raceType <= 6 ? raceType + 1 : 0);
}

// The range test comes first, and CColumnChooserModel::parse relies on it before it uses a type as
// an index. The data log group names what it shows, the other groups what they leave out, so a
// newly added type appears in those until it is excluded here.
bool columnInGroup(int group, int type)
{
    if (type < 0 || type >= kColumnTypeCount)
        return false;
    switch (group)
    {
    case kGroupDrag:
        return type != kColTotalTime && type != kColFieldName;
    case kGroupDataLog:
        return type == kColMark || type == kColAccount || type == kColType || type == kColDate ||
               type == kColTotalTime || type == kColNote || type == kColRacer;
    case kGroupRoadbook:
        return type != kColCondition && type != kColUpload;
    default:
        return type != kColCondition;
    }
}

int columnCountOfGroup(int group)
{
    int n = 0;
    for (int t = 0; t < kColumnTypeCount; ++t)
        n += columnInGroup(group, t) ? 1 : 0;
    return n;
}

const wchar_t* defaultColumnOrder(int group)
{
    // A group out of range gets row 0 instead of reading past the table.
    return kDefaultOrders[group >= 0 && group < kLayoutGroupCount ? group : 0];
}

const wchar_t* defaultColumnWidths(int group)
{
    return kDefaultWidths[group >= 0 && group < kLayoutGroupCount ? group : 0];
}

// Appends to out without clearing it. A final comma ends the list and adds no empty entry: "0,11,"
// gives "0" and "11". An empty entry between commas is kept, so "0,,5" gives three and later
// entries keep their places. An empty text gives one empty entry.
void splitCommaList(const CString& text, std::vector<CString>& out)
{
    CString rest = text;
    for (;;)
    {
        const int comma = rest.Find(L',');
        if (comma < 0)
        {
            out.push_back(rest);
            return;
        }
        out.push_back(rest.Left(comma));
        if (comma == rest.GetLength() - 1)
            return;
        rest = rest.Mid(comma + 1);
    }
}

// Reads leading white space, one sign, then digits up to the first other character: " 24px" gives
// 24. An entry without digits gives 0, which is also a column type and a width, so callers test a
// width for emptiness before converting it.
int commaEntryValue(const CString& entry)
{
    const std::wstring& s = entry.str();
    size_t i = 0;
    while (i < s.size() && std::iswspace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        negative = s[i++] == L'-';
    long long v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
    {
        v = v * 10 + (s[i] - L'0');
        if (v > 1000000000)
            break;
    }
    return static_cast<int>(negative ? -v : v);
}

int columnHeaderStringId(int type)
{
    return type >= 0 && type < kColumnTypeCount ? kHeaderStrings[type] : 0;
}

CString columnHeaderText(int type, int distanceUnit)
{
    CString text;
    if (const int id = columnHeaderStringId(type))
        loadLangString(id, text);
    // The unit belongs to the grid's header only; columnChooserName gives the same column without
    // it.
    if (type == kColMaxSpeed)
        text += distanceUnit == 0 ? L" (km/h)" : L" (mph)";
    return text;
}

CString columnChooserName(int type)
{
    if (type == kColMark)
        return L"Star";
    CString text;
    if (const int id = columnHeaderStringId(type))
        loadLangString(id, text);
    return text;
}

int gridRowHeight(int fontLevel, int dpiY)
{
    // Levels below 1 use 32 and levels above 2 use 64, so every level has a height.
    const int base = fontLevel == 1 ? 46 : fontLevel >= 2 ? 64 : 32;
    // The division is done in floating point: at 144 dpi and level 1 it is 1.5 * 46 = 69, where
    // whole numbers would give 46.
    return static_cast<int>(dpiY / 96.0 * base);
}

CString CGridLayouts::storedOrder(int group)
{
    switch (group)
    {
    case kGroupDrag:
        return CRegistrySetting::g_GetGridTableDragColumnOrder();
    case kGroupDataLog:
        return CRegistrySetting::g_GetGridTableDataLogColumnOrder();
    case kGroupRoadbook:
        return CRegistrySetting::g_GetGridTableRallyColumnOrder();
    default:
        return CRegistrySetting::g_GetGridTableColumnOrder();
    }
}

CString CGridLayouts::storedWidths(int group)
{
    switch (group)
    {
    case kGroupDrag:
        return CRegistrySetting::g_GetGridTableDragColumnWidth();
    case kGroupDataLog:
        return CRegistrySetting::g_GetGridTableDataLogColumnWidth();
    case kGroupRoadbook:
        return CRegistrySetting::g_GetGridTableRallyColumnWidth();
    default:
        return CRegistrySetting::g_GetGridTableColumnWidth();
    }
}

// Order and widths are written together because they pair by position; one stored without the
// other would give columns the widths of their neighbours.
void CGridLayouts::storeOrderAndWidths(int group, const CString& order, const CString& widths)
{
    switch (group)
    {
    case kGroupDrag:
        CRegistrySetting::g_SetGridTableDragColumnOrder(order);
        CRegistrySetting::g_SetGridTableDragColumnWidth(widths);
        break;
    case kGroupDataLog:
        CRegistrySetting::g_SetGridTableDataLogColumnOrder(order);
        CRegistrySetting::g_SetGridTableDataLogColumnWidth(widths);
        break;
    case kGroupRoadbook:
        CRegistrySetting::g_SetGridTableRallyColumnOrder(order);
        CRegistrySetting::g_SetGridTableRallyColumnWidth(widths);
        break;
    default:
        CRegistrySetting::g_SetGridTableColumnOrder(order);
        CRegistrySetting::g_SetGridTableColumnWidth(widths);
        break;
    }
}

// Replaces every group's layout when the version text sorts before kLayoutVersion, then fills in
// groups without an order. The version itself is not stored here, so each call replaces the
// layouts again for as long as g_GetAppVer returns an earlier one.
void CGridLayouts::upgradeStoredLayouts()
{
    // Compared as text, as the program's versions always are.
    if (CRegistrySetting::g_GetAppVer().str() < std::wstring(kLayoutVersion))
    {
        for (int g = 0; g < kLayoutGroupCount; ++g)
            storeOrderAndWidths(g, kDefaultOrders[g], kDefaultWidths[g]);
    }
    for (int g = 0; g < kLayoutGroupCount; ++g)
    {
        // Only the order is tested. Empty widths beside a stored order are left, and gridColumnsOf
        // gives those columns kMissingColumnWidth.
        if (storedOrder(g).IsEmpty())
            storeOrderAndWidths(g, kDefaultOrders[g], kDefaultWidths[g]);
    }
}

// Overwrites what m_layouts holds for all groups, so sorting or widths not yet written to the
// options are lost.
void CGridLayouts::readFromOptions()
{
    GridLayout_S* l = m_layouts;
    l[kGroupCircuit].sortedColumn = CRegistrySetting::g_GetGridTableSortedColumn(l[kGroupCircuit].ascending);
    l[kGroupDrag].sortedColumn = CRegistrySetting::g_GetGridTableDragSortedColumn(l[kGroupDrag].ascending);
    l[kGroupDataLog].sortedColumn =
        CRegistrySetting::g_GetGridTableDataLogSortedColumn(l[kGroupDataLog].ascending);
    l[kGroupRoadbook].sortedColumn =
        CRegistrySetting::g_GetGridTableRallySortedColumn(l[kGroupRoadbook].ascending);
    for (int g = 0; g < kLayoutGroupCount; ++g)
    {
        l[g].widths = storedWidths(g);
        l[g].order = storedOrder(g);
    }
}

void CGridLayouts::writeSortToOptions() const
{
    const GridLayout_S* l = m_layouts;
    CRegistrySetting::g_SetGridTableSortedColumn(l[kGroupCircuit].sortedColumn, l[kGroupCircuit].ascending);
    CRegistrySetting::g_SetGridTableDragSortedColumn(l[kGroupDrag].sortedColumn, l[kGroupDrag].ascending);
    CRegistrySetting::g_SetGridTableDataLogSortedColumn(l[kGroupDataLog].sortedColumn,
                                                        l[kGroupDataLog].ascending);
    CRegistrySetting::g_SetGridTableRallySortedColumn(l[kGroupRoadbook].sortedColumn,
                                                      l[kGroupRoadbook].ascending);
}

// Writes the widths without the order, so those in m_layouts must still match the stored order.
// After storeOrderAndWidths has changed an order, readFromOptions has to come first.
void CGridLayouts::writeWidthsToOptions() const
{
    CRegistrySetting::g_SetGridTableColumnWidth(m_layouts[kGroupCircuit].widths);
    CRegistrySetting::g_SetGridTableDragColumnWidth(m_layouts[kGroupDrag].widths);
    CRegistrySetting::g_SetGridTableDataLogColumnWidth(m_layouts[kGroupDataLog].widths);
    CRegistrySetting::g_SetGridTableRallyColumnWidth(m_layouts[kGroupRoadbook].widths);
}

// Pairs the lists by place in the order list, not by the columns made so far, so a skipped type
// takes its width with it: "0,-1,4," with "24,50,140," gives type 4 the width 140.
std::vector<GridColumnSpec_S> gridColumnsOf(const CString& order, const CString& widths, int rowHeight)
{
    std::vector<CString> orderParts;
    std::vector<CString> widthParts;
    splitCommaList(order, orderParts);
    splitCommaList(widths, widthParts);
    std::vector<GridColumnSpec_S> columns;
    for (size_t i = 0; i < orderParts.size(); ++i)
    {
        GridColumnSpec_S c;
        c.type = commaEntryValue(orderParts[i]);
        if (c.type < 0 || c.type >= kColumnTypeCount)
            continue;
        c.width = i < widthParts.size() && !widthParts[i].IsEmpty() ? commaEntryValue(widthParts[i])
                                                                    : kMissingColumnWidth;
        // The mark column is as wide as a row is high, whatever was stored. The upload column is
        // held between 35 and 100, so a stored 130 becomes 100.
        if (c.type == kColMark)
            c.width = rowHeight;
        else if (c.type == kColUpload)
            c.width = std::clamp(c.width, 35, 100);
        columns.push_back(c);
    }
    return columns;
}

// Widths are kept by type, not by place, so moving entries later needs no change to them. The
// presets go in first and the given pairs replace them; a type without a pair, or with an empty
// width, keeps its preset.
CColumnChooserModel::CColumnChooserModel(int listKind, const CString& order, const CString& widths)
    : m_nListKind(listKind), m_strOrder(order)
{
    std::copy(std::begin(kPresetWidths), std::end(kPresetWidths), m_widths);
    std::vector<CString> orderParts;
    std::vector<CString> widthParts;
    splitCommaList(order, orderParts);
    splitCommaList(widths, widthParts);
    for (size_t j = 0; j < orderParts.size() && j < widthParts.size(); ++j)
    {
        const int type = commaEntryValue(orderParts[j]);
        if (type >= 0 && type < kColumnTypeCount && !widthParts[j].IsEmpty())
            m_widths[type] = commaEntryValue(widthParts[j]);
    }
    parse(order);
}

// Builds the entries so that each column of the group is there once: first those named in the
// order, shown, then the rest, hidden, by rising type number.
void CColumnChooserModel::parse(const CString& order)
{
    const int group = layoutGroupOfListKind(m_nListKind);
    m_entries.clear();
    bool taken[kColumnTypeCount] = {};
    std::vector<CString> parts;
    splitCommaList(order, parts);
    for (const CString& p : parts)
    {
        // A trailing empty part of a list without its last comma, a type twice or one the group
        // does not show would give a row that is no column.
        if (p.IsEmpty() && &p != &parts.front())
            continue;
        // The first part is let through even when empty, since an empty order splits into one
        // empty part. It reads as type 0.
        const int type = commaEntryValue(p);
        // columnInGroup has to be asked first, as it turns away types outside the bounds of taken.
        if (!columnInGroup(group, type) || taken[type])
            continue;
        taken[type] = true;
        m_entries.push_back({type, true});
    }
    for (int t = 0; t < kColumnTypeCount; ++t)
    {
        if (!taken[t] && columnInGroup(group, t))
            m_entries.push_back({t, false});
    }
    if (m_nSelected >= static_cast<int>(m_entries.size()))
        m_nSelected = 0;
}

void CColumnChooserModel::select(int index)
{
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_nSelected = index;
}

void CColumnChooserModel::setShown(int index, bool shown)
{
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries[index].shown = shown;
}

// The selection moves with the entry, so repeated calls carry the same column on up; at the top
// nothing happens. Hidden entries count as places too, so a step past one does not change the
// stored order.
void CColumnChooserModel::moveUp()
{
    if (m_nSelected > 0)
    {
        std::swap(m_entries[m_nSelected], m_entries[m_nSelected - 1]);
        --m_nSelected;
    }
}

void CColumnChooserModel::moveDown()
{
    if (m_nSelected + 1 < static_cast<int>(m_entries.size()))
    {
        std::swap(m_entries[m_nSelected], m_entries[m_nSelected + 1]);
        ++m_nSelected;
    }
}

// Resets the order and which columns are shown, but not m_widths. The selection stays at its row,
// where another column may now stand.
void CColumnChooserModel::restoreDefault()
{
    parse(defaultColumnOrder(layoutGroupOfListKind(m_nListKind)));
}

int CColumnChooserModel::widthOf(int type) const
{
    return type >= 0 && type < kColumnTypeCount ? m_widths[type] : kMissingColumnWidth;
}

// Both lists get one entry for each shown column, each with its comma, as splitCommaList expects.
// False when no column is shown or the order text equals the one the chooser was opened with.
// Widths of hidden columns are not written, so a chooser opened on the stored result starts those
// at their presets.
bool CColumnChooserModel::result(CString& order, CString& widths) const
{
    order.Empty();
    widths.Empty();
    for (const Entry_S& e : m_entries)
    {
        if (!e.shown)
            continue;
        order.AppendFormat(L"%d,", e.type);
        widths.AppendFormat(L"%d,", m_widths[e.type]);
    }
    return !order.IsEmpty() && order != m_strOrder;
}

// Changes the registry settings only. A CGridLayouts already loaded keeps its old order and widths
// until its readFromOptions is called.
bool CColumnChooserModel::commit() const
{
    CString order;
    CString widths;
    if (!result(order, widths))
        return false;
    CGridLayouts::storeOrderAndWidths(layoutGroupOfListKind(m_nListKind), order, widths);
    return true;
}
