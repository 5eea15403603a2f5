/*
 * Turns the stored layout of a session grid into dialog columns and renders a session row's text
 * for a given column number. sessionPickColumns reads the order and width options as comma lists,
 * pairs them by position, drops numbers it cannot show and adds titles. The numbers it hands out
 * are the ones sessionPickCell switches on, so the title table, the default order and that switch
 * must stay in step. Both speed columns convert from km/h with the same factor.
 */
#include "SessionPickColumns.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "TrackMapDb.h"

#include <algorithm>
#include <cwchar>

namespace
{
const double kMphPerKmh = 0.621371192;
const int kUploadColumn = 10;

CString lang(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

// An empty item becomes -1 instead of being dropped, so order and width lists stay aligned by
// position: "3,,5" gives 3, -1, 5, and an empty text gives a single -1.
std::vector<int> splitNumbers(const CString& text)
{
    std::vector<int> out;
    const std::wstring& s = text.str();
    size_t pos = 0;
    while (pos <= s.size())
    {
        size_t end = s.find(L',', pos);
        if (end == std::wstring::npos)
            end = s.size();
        const std::wstring item = s.substr(pos, end - pos);
        if (!item.empty())
            out.push_back(static_cast<int>(std::wcstol(item.c_str(), nullptr, 10)));
        else
            out.push_back(-1);
        // At the last item this passes the end and stops the loop. After a trailing comma it
        // equals the size, so one more round adds a -1.
        pos = end + 1;
    }
    return out;
}

// The race types 0 to 3 show the user's names of their session tree categories.
CString raceTypeName(int raceType, const std::vector<CString>& categoryNames)
{
    // A category beyond the end of categoryNames falls back to its default name; a type that is
    // neither a category nor drag gives an empty text.
    const int category = categoryOfRaceType(raceType);
    if (category >= 0)
        return category < static_cast<int>(categoryNames.size()) ? categoryNames[category]
                                                                 : defaultCategoryName(category);
    return raceType == RACE_DRAG ? lang(651) : CString();
}

CString columnTitle(int number)
{
    // Indexed by column number; 0 marks a column without a title. Column 9 is handled before the
    // lookup because its title also carries the unit.
    static const int ids[12] = {0, 998, 669, 947, 671, 672, 673, 783, 699, 298, 0, 997};
    if (number == 9)
        return lang(298) + (CRegistrySetting::g_GetDistanceUnit() != 0 ? L" (mph)" : L" (km/h)");
    return number >= 1 && number < 12 && ids[number] != 0 ? lang(ids[number]) : CString();
}
} // namespace

std::vector<PickColumn_S> sessionPickColumns(bool dragLayout)
{
    std::vector<int> order = splitNumbers(dragLayout ? CRegistrySetting::g_GetGridTableDragColumnOrder()
                                                     : CRegistrySetting::g_GetGridTableColumnOrder());
    std::vector<int> widths = splitNumbers(dragLayout ? CRegistrySetting::g_GetGridTableDragColumnWidth()
                                                      : CRegistrySetting::g_GetGridTableColumnWidth());
    // Never written yet: the session list's columns in their own order.
    if (order.empty() || (order.size() == 1 && order[0] < 0))
    {
        // An option never stored arrives here as the single -1 of splitNumbers. Clearing the
        // widths gives the columns the default width, apart from the fixed mark column.
        order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
        widths.clear();
    }
    std::vector<PickColumn_S> out;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const int number = order[i];
        if (number < 0 || number > 11 || number == kUploadColumn)
            continue;
        // The width belongs to the position in the order, not to the column number. Order "0,3,2"
        // with widths "30,,80" gives column 0 its fixed 24, column 3 the default 160 and column 2
        // its 80.
        int width = i < widths.size() && widths[i] > 0 ? widths[i] : 160;
        if (number == 0)
            width = 24;
        out.push_back({number, columnTitle(number), width});
    }
    return out;
}

CString sessionPickCell(const SessList_S& row, int number, const std::vector<CString>& categoryNames)
{
    LocaleScopeC cLocale;
    CString s;
    switch (number)
    {
    case 0:
        return row.mark == 1 ? L"1" : L"0";
    case 1:
        return row.userName;
    case 2:
        return raceTypeName(row.raceType, categoryNames);
    case 3:
        if (row.dragType == 0)
        {
            int speed = 0;
            if (row.raceType == RACE_DRAG)
            {
                // The speed comes from the session's first stored condition and stays 0 without
                // one. It is converted for unit 1 and cut to a whole number: 100 km/h shows as 62
                // mph.
                CSessAnaDb store(row.id, 0);
                DragCondition_S first{};
                if (store.countConditions() > 0 && store.queryConditions(&first, 1) > 0)
                    speed = static_cast<int>(first.v1 * (first.unit == 1 ? kMphPerKmh : 1.0));
            }
            s.Format(L"%d %s - %s", speed, row.unit == 1 ? L"mph" : L"km/h", row.sName);
            return s;
        }
        return row.dragType == 3 ? CString(L"0-1/4 mile") : row.sName;
    case 4:
        return row.startDateTime;
    case 5:
        s.Format(L"%s (%d/%d)", row.strBestLapTime, row.bestLapNo, row.laps);
        return s;
    case 6:
        return row.strTotalTime;
    case 7:
        if (row.mapId > 0)
        {
            CTrackMapDb& maps = CTrackMapDb::getInstance();
            TrackMap_S track;
            // The query only tells whether the map exists; the name is then fetched in the display
            // language. An unknown map falls through to the session's own name.
            if (maps.queryTrackMapById(row.mapId, &track, false))
                return maps.getTrackDisplayName(row.mapId, CRegistrySetting::g_GetDisplayLanguage());
        }
        return row.sName;
    case 8:
        return row.desc;
    case 9:
        // Follows the same unit option as the column title: 100 km/h shows as 62.14 when that
        // option is not 0.
        s.Format(L"%.02f", row.maxSpd * (CRegistrySetting::g_GetDistanceUnit() != 0 ? kMphPerKmh : 1.0));
        return s;
    case 11:
        return row.driver;
    default:
        return CString();
    }
}

int sessionPickSortColumn(bool dragLayout, bool& ascending)
{
    return dragLayout ? CRegistrySetting::g_GetGridTableDragSortedColumn(ascending)
                      : CRegistrySetting::g_GetGridTableSortedColumn(ascending);
}
