/*
 * Works out what the beacon page shows from a session and facts handed in: control states, gate
 * tools, title, summary lines, layout and the sessions to draw. Race type steers much of it, with
 * 0 to 3 sharing one set of control rules and 4 and 5 another. No state is kept between calls, so
 * the same input gives the same page. beaconPageControls draws on the track name and gate tool
 * rules; the title, layout and session list are worked out separately.
 */
#include "BeaconPageRules.h"

#include "ChartPanelRules.h"

#include <cwchar>

int gateTypeOfLine(const CString& line)
{
    const std::wstring& text = line.str();
    const size_t comma = text.find(L", ");
    if (comma == std::wstring::npos || comma == 0)
        return -1;
    wchar_t* end = nullptr;
    // wcstol stops at the first character that is not part of the number, so "2, 51.5" gives 2.
    // When it reads nothing, end stays at the start and the result is -1.
    const long type = std::wcstol(text.c_str(), &end, 10);
    return end == text.c_str() ? -1 : static_cast<int>(type);
}

void gateToolAvailability(bool hasSession, int raceType, const std::vector<CString>& lines, bool out[4])
{
    const bool usable = hasSession && raceType != 4 && raceType != 5 && raceType != 6;
    for (int i = 0; i < 4; ++i)
        out[i] = usable;
    if (!usable)
        return;
    // Lines only take tools away, so their order does not matter. Type 1 leaves the finish tool
    // usable; types 1 and 2 together clear the same three tools as a single type 0.
    for (const CString& line : lines)
    {
        switch (gateTypeOfLine(line))
        {
        case 0:
            out[kToolStartFinish] = out[kToolStart] = out[kToolFinish] = false;
            break;
        case 1:
            out[kToolStartFinish] = out[kToolStart] = false;
            break;
        case 2:
            out[kToolStartFinish] = out[kToolFinish] = false;
            break;
        default:
            break;
        }
    }
}

bool isUserTrackName(const CString& sName)
{
    return sName.IsEmpty() || sName[0] == L'*';
}

BeaconPageControls_S beaconPageControls(const SessList_S& s, const BeaconPageFacts_S& facts)
{
    BeaconPageControls_S c;
    c.showComparisonChecked = facts.showComparisonChecked;
    const int race = s.raceType;
    if (race >= 0 && race <= 3)
    {
        c.setTrackImageShown = true;
        c.showComparisonChecked = true;
        c.exportRoadbookEnabled = false;
    }
    else if (race == 4 || race == 5)
    {
        c = BeaconPageControls_S{};
        c.showComparisonEnabled = c.adjustTraceEnabled = c.recoverTraceEnabled = c.dragViewEnabled = false;
        c.setTrackImageEnabled = c.exportRoadbookEnabled = false;
        c.showComparisonChecked = false;
    }
    else if (race == 6)
    {
        c.showComparisonEnabled = c.showComparisonChecked = false;
        c.adjustTraceEnabled = c.recoverTraceEnabled = c.editSessionEnabled = false;
    }

    if (race >= 0 && race <= 3)
    {
        c.adjustTraceEnabled = s.mapId > 0 || facts.namedTrackHasMap;
        c.recoverTraceShown = s.diffLat != 0 || s.diffLon != 0;
        // The name is tested before the map id: "*Home" with mapId 5 still counts as a user track.
        // A named track without a map id keeps the defaults.
        if (isUserTrackName(s.sName))
            c.setTrackImageEnabled = facts.nearbyTrackMaps;
        else if (s.mapId > 0)
        {
            c.setTrackImageEnabled = false;
            c.officialTrack = true;
        }
    }
    // Has to follow the branches above, since the one for 4 and 5 replaces the whole structure.
    gateToolAvailability(facts.hasSession, race, facts.gateLines, c.gateTools);
    return c;
}

CString beaconTraceTitle(const SessList_S& s, bool officialTrack, const CString& conditionText,
                         const CString& roadbookName, const CString& catalogueName)
{
    if (s.raceType == 4)
    {
        if (s.dragType == 0)
            return conditionText;
        if (s.dragType == 3)
            return L"0-1/4 mile";
        return s.sName;
    }
    if (s.raceType == 6)
        return roadbookName;
    if (officialTrack)
        return catalogueName;
    return s.sName;
}

void beaconDataLogSummary(const SessList_S& session, bool metric, std::vector<CString>* labels,
                          std::vector<CString>* values)
{
    chartpanel::dataLogSummary(session, metric, labels, values);
    // The chart's fifth line (the rate) is not the page's.
    labels->resize(4);
    values->resize(4);
}

BeaconPageLayout_S beaconPageLayout(bool roadbook, int width, int height, int gridTop, int containerLeft,
                                    int containerHeight)
{
    BeaconPageLayout_S l;
    l.roadbookShown = roadbook;
    if (roadbook)
    {
        // Values are left, top, width and height. With height 600, gridTop 100 and containerHeight
        // 150 the trace is 350 tall and ends at 450, where the container begins; the grid stops 40
        // short of the bottom.
        l.trace = {containerLeft, gridTop, width - kRoadbookGridWidth, height - gridTop - containerHeight};
        l.grid = {width - kRoadbookGridWidth, gridTop, kRoadbookGridWidth, height - gridTop - 40};
        l.container = {containerLeft, height - containerHeight, width - kRoadbookGridWidth, containerHeight};
    }
    else
    {
        l.trace = {containerLeft, gridTop, width, height - gridTop};
    }
    return l;
}

std::vector<int> beaconTraceSessionIds(const SessList_S& s, bool showComparison)
{
    std::vector<int> ids{s.id};
    if (showComparison)
    {
        // An id below 1 means no comparison session: id 7 with comp1 0 and comp2 9 gives 7, 9.
        if (s.comp1 >= 1)
            ids.push_back(s.comp1);
        if (s.comp2 >= 1)
            ids.push_back(s.comp2);
    }
    return ids;
}
