#include "SessionGridRows.h"

#include "LangString.h"
#include "LapRecords.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "StorePath.h"
#include "TrackMap.h"
#include "TrackMapDb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr double kMilesPerKm = 0.621371192;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}
} // namespace

bool querySessionRows(CSessListDb& store, const SessionFilter_S& f, std::vector<SessList_S>& rows)
{
    rows.clear();
    CSessListDb::COpenScope scope(store);
    if (!scope)
        return false;
    if (f.listKind == 0)
    {
        const int n = store.countCircuitSessions(f.mapId, f.marked, f.markName, f.search);
        rows.resize(std::max(n, 0));
        if (n > 0)
            store.queryCircuitSessions(rows.data(), n, f.mapId, f.marked, f.markName, f.search);
    }
    else
    {
        const int type = f.listKind - 1;
        const int n = store.countSessionsOfRaceType(type, f.mapId, f.marked, f.markName, f.search);
        rows.resize(std::max(n, 0));
        if (n > 0)
            store.querySessionsOfRaceType(rows.data(), n, type, f.mapId, f.marked, f.markName, f.search);
    }
    return true;
}

bool compareSessionsByWebId(const SessList_S& a, const SessList_S& b, int uploadSortState)
{
    return uploadSortState == 1 ? b.gid < a.gid : a.gid < b.gid;
}

void sortSessionsByWebId(std::vector<SessList_S>& rows, int state)
{
    if (rows.size() < 2 || state == -1)
        return;
    std::stable_sort(rows.begin(), rows.end(), [state](const SessList_S& a, const SessList_S& b) {
        return compareSessionsByWebId(a, b, state);
    });
}

int uploadBitmapOf(const SessList_S& s)
{
    if (s.raceType == 5 || s.raceType == 6)
        return kBmpNone;
    if (s.raceType != 4 && s.mapId < 1)
        return kBmpNone;
    if (s.diffLat == 0.0 && s.diffLon == 0.0 && s.laps >= 1 && s.bestLapNo >= 1)
        return s.gid < 1 ? kBmpNotUploaded : kBmpUploaded;
    return kBmpNotUploadable;
}

bool isUploadEligible(const SessList_S& s, int userUid)
{
    if (s.raceType == 5 || s.raceType == 6)
        return false;
    if (s.raceType <= 3 && s.mapId < 1)
        return false;
    if (s.raceType <= 4)
    {
        if (s.diffLat != 0.0 || s.diffLon != 0.0 || s.laps < 1 || s.bestLapNo < 1)
            return false;
        if (userUid > 0 && s.uid == userUid)
            return false;
    }
    return true;
}

int dragConditionSpeed(double v1, int conditionUnit)
{
    double v = v1;
    if (conditionUnit != 0)
        v *= kMilesPerKm;
    return static_cast<int>(v);
}

CString conditionCellText(const SessList_S& s, int dragSpeed)
{
    if (s.raceType != 4)
        return s.sName;
    CString text;
    if (s.dragType == 0)
        text.Format(L"%d %s - %s", dragSpeed, s.unit == 0 ? L"km/h" : L"mph", s.sName);
    else if (s.dragType == 3)
        text = L"0-1/4 mile";
    else
        text = s.sName;
    return text;
}

double maxSpeedCellValue(double maxSpdKmh, int distanceUnit)
{
    const double v = distanceUnit != 0 ? maxSpdKmh * kMilesPerKm : maxSpdKmh;
    // Printed and read back, so the cell holds what it shows.
    LocaleScopeC c;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.02f", v);
    return std::strtod(buffer, nullptr);
}

CString maxSpeedCellText(double maxSpdKmh, int distanceUnit)
{
    LocaleScopeC c;
    CString text;
    text.Format(L"%.02f", maxSpeedCellValue(maxSpdKmh, distanceUnit));
    return text;
}

CString pendingCellText()
{
    return langText(1049) + L"...";
}

CString fastestLapCellText(const SessList_S& s)
{
    CString text;
    text.Format(L"%s (%d/%d)", s.strBestLapTime, s.bestLapNo, s.laps);
    return text;
}

TypeComboItems_S typeComboItems(int raceType, const std::vector<CString>& names)
{
    TypeComboItems_S c;
    if (raceType == 6)
    {
        c.items = {{langText(850), 5}, {langText(1002), 6}};
        c.selected = 1;
        return c;
    }
    auto name = [&names](int i) { return i < static_cast<int>(names.size()) ? names[i] : CString(); };
    c.items = {{name(1), 2}, {name(2), 1},       {name(3), 0},
               {name(4), 3}, {langText(651), 4}, {langText(850), 5}};
    switch (raceType)
    {
    case 0:
        c.selected = 2;
        break;
    case 1:
        c.selected = 1;
        break;
    case 2:
        c.selected = 0;
        break;
    default:
        c.selected = raceType >= 3 && raceType <= 5 ? raceType : 0;
        break;
    }
    return c;
}

int storedDragSpeed(const SessList_S& s)
{
    // Showing a row must not leave an empty analysis file behind.
    std::error_code ec;
    if (!std::filesystem::exists(
            std::filesystem::path(sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), s.id).str()), ec))
        return 0;
    CSessAnaDb ana(s.id, 0);
    DragCondition_S cond{};
    if (ana.queryConditions(&cond, 1) < 1)
        return 0;
    return dragConditionSpeed(cond.v1, cond.unit);
}

GridCellValue_S gridCellValue(int type, const SessList_S& s, const GridCellContext_S& ctx)
{
    GridCellValue_S c;
    c.type = type;
    const bool pending = ctx.isQueued && ctx.isQueued(s.id);
    switch (type)
    {
    case kColMark:
        c.bitmap = s.mark == 1 ? kBmpMarked : kBmpNotMarked;
        break;
    case kColAccount:
        c.text = s.userName;
        break;
    case kColType:
        c.combo = typeComboItems(s.raceType, ctx.categoryNames);
        break;
    case kColCondition:
        c.ellipsis = true;
        c.text =
            conditionCellText(s, s.raceType == 4 && s.dragType == 0 && ctx.dragSpeed ? ctx.dragSpeed(s) : 0);
        break;
    case kColDate:
        c.text = s.startDateTime;
        break;
    case kColFastestLap:
        c.red = pending;
        c.text = pending ? pendingCellText() : fastestLapCellText(s);
        break;
    case kColTotalTime:
        c.red = pending;
        c.text = pending ? pendingCellText() : s.strTotalTime;
        break;
    case kColFieldName:
        c.leftAligned = true;
        c.text = s.sName;
        if (!s.sName.IsEmpty() && ctx.trackMaps && s.mapId > 0)
        {
            TrackMap_S map;
            if (ctx.trackMaps->queryTrackMapById(s.mapId, &map, false))
                c.text = ctx.trackMaps->getTrackDisplayName(s.mapId, ctx.language);
        }
        break;
    case kColNote:
        c.leftAligned = true;
        c.text = s.desc;
        break;
    case kColMaxSpeed:
        c.red = pending;
        c.number = !pending;
        c.text = pending ? pendingCellText() : maxSpeedCellText(s.maxSpd, ctx.distanceUnit);
        break;
    case kColUpload:
        c.bitmap = uploadBitmapOf(s);
        break;
    case kColRacer:
        c.text = s.driver;
        break;
    default:
        break;
    }
    return c;
}
