/*
 * Turns stored sessions, and the old sport documents, into what the session grid shows. A filter
 * picks rows from the session store, and gridCellValue then builds one cell at a time from a row
 * and a context holding the units, the track catalogue and the batch state. Old documents take a
 * parallel path: legacyGridRows tests each document against the same filter, fills a cell for
 * every column type and derives sort keys in the fields of a session row. Both paths share the
 * Type cell's items and the bitmap numbers, so a change to either shows in both lists.
 */
#include "SessionGridRows.h"

#include "LangString.h"
#include "LapRecords.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "SportObj.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"
#include "StorePath.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"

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

// Counts first, sizes the vector to that count, then lets the store fill the buffer; the open
// scope spans both calls. False means only that the store did not open: an empty result still
// returns true.
bool querySessionRows(CSessListDb& store, const SessionFilter_S& f, std::vector<SessList_S>& rows)
{
    rows.clear();
    CSessListDb::COpenScope scope(store);
    if (!scope)
        return false;
    // List kind 0 covers the circuit sessions as a whole. Any other kind stands for a single race
    // type one lower, so kind 5 asks for race type 4, drag.
    if (f.listKind == 0)
    {
        const int n = store.countCircuitSessions(f.mapId, f.marked, f.markName, f.search);
        // A negative count must not reach resize, where it would become a huge unsigned size; it
        // gives an empty list instead.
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
    // Descending order swaps the operands rather than negating the result, so equal ids compare
    // false both ways, as the standard sort requires.
    return uploadSortState == 1 ? b.gid < a.gid : a.gid < b.gid;
}

// State -1 leaves the rows in the order the query gave them. The sort is stable, so sessions with
// equal web ids also keep that order among themselves.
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
    // Drag sessions need no track, so the track test skips race type 4.
    if (s.raceType != 4 && s.mapId < 1)
        return kBmpNone;
    // A session counts as uploadable only with no position offset on either axis, at least one lap
    // and a best lap. The web id then picks the picture: gid 0 shows not uploaded, gid 57
    // uploaded.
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
        // These are the same conditions that make uploadBitmapOf show the not uploadable picture,
        // so the two must change together.
        if (s.diffLat != 0.0 || s.diffLon != 0.0 || s.laps < 1 || s.bestLapNo < 1)
            return false;
        if (userUid > 0 && s.uid == userUid)
            return false;
    }
    return true;
}

// The cast drops the fraction instead of rounding: 100 with a non-zero unit becomes 62.137 and
// gives 62.
int dragConditionSpeed(double v1, int conditionUnit)
{
    double v = v1;
    if (conditionUnit != 0)
        v *= kMilesPerKm;
    return static_cast<int>(v);
}

// dragSpeed matters only for a drag session of dragType 0; callers may pass 0 for all others.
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
    // Two decimals are kept by way of the text: 100 km/h in miles is 62.1371192, prints as 62.14
    // and is read back as 62.14.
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

// The selected value is an index into the items, not a race type. Callers read the race type from
// the second half of the chosen pair.
TypeComboItems_S typeComboItems(int raceType, const std::vector<CString>& names)
{
    TypeComboItems_S c;
    // A roadbook gets a short list of its own, data log and roadbook, with the second entry
    // selected.
    if (raceType == 6)
    {
        c.items = {{langText(850), 5}, {langText(1002), 6}};
        c.selected = 1;
        return c;
    }
    // A category list that is too short gives blank texts instead of reading past its end. Entry 0
    // of the names is not used.
    auto name = [&names](int i) { return i < static_cast<int>(names.size()) ? names[i] : CString(); };
    c.items = {{name(1), 2}, {name(2), 1},       {name(3), 0},
               {name(4), 3}, {langText(651), 4}, {langText(850), 5}};
    // The first three items run backwards through race types 2, 1, 0, so race type 0 selects index
    // 2. From 3 to 5 index and race type agree; any other value falls back to index 0. Reordering
    // the items means changing this switch too.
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
    // The error code overload keeps a failed lookup from throwing; it counts as a missing file and
    // gives 0.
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
    // The queue is asked once per cell, and an unset callback means nothing is pending. While a
    // session waits, its fastest lap, total time and max speed cells show the red pending text
    // instead of stored results.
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
        // The callback runs only for drag sessions of dragType 0, the one case whose text uses the
        // speed. storedDragSpeed opens an analysis file, so calling it for other rows would cost a
        // file access for nothing.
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
        // The stored name is the fallback. A catalogue hit replaces it with the display name in
        // the context's language; failing that, a roadbook's name goes through getRoadbookName.
        // Without a catalogue both steps are skipped.
        if (!s.sName.IsEmpty() && ctx.trackMaps)
        {
            TrackMap_S map;
            if (s.mapId > 0 && ctx.trackMaps->queryTrackMapById(s.mapId, &map, false))
                c.text = ctx.trackMaps->getTrackDisplayName(s.mapId, ctx.language);
            else if (s.raceType == 6)
                c.text = getRoadbookName(s.sName);
        }
        break;
    case kColNote:
        c.leftAligned = true;
        c.text = s.desc;
        break;
    case kColMaxSpeed:
        c.red = pending;
        // The pending text is not a number, so the cell is marked as a number only once a real
        // value is shown.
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

namespace
{
// 100-ns ticks from 1601 to 1970.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

struct LocalStart_S
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalStart_S localStartOf(CSportTrack& track)
{
    LocalStart_S t;
    track.getStartEndTime(true).getStartParts(0, false, &t.year, &t.month, &t.day, &t.hour, &t.minute,
                                              &t.second);
    return t;
}

// The drag setting's kinds count the other way round from the drag types' for distance and speed.
int dragTypeKindOfSetting(int settingType)
{
    return settingType == 0 ? 1 : settingType == 1 ? 0 : settingType;
}

// Each drag type's item carries its index in the sport's list; the closing "..." item carries -1
// and is selected when no type matches. That item is added even without a sport, so the list is
// never empty.
TypeComboItems_S legacyConditionItems(CSportTrack& track, CSportProjMgr* sport)
{
    TypeComboItems_S c;
    if (sport)
    {
        const auto& types = sport->getDragTypes();
        for (size_t i = 0; i < types.size(); ++i)
            c.items.emplace_back(
                legacyDragTypeText(types[i].kind, types[i].first, types[i].second, types[i].unit),
                static_cast<int>(i));
    }
    c.items.emplace_back(langText(723) + L"...", -1);
    c.selected = static_cast<int>(c.items.size()) - 1;
    int type = 0;
    double start = 0;
    double end = 0;
    track.getDragType(type, start, end);
    int index = -1;
    // The upper bound leaves out the closing item: with three drag types there are four items, and
    // only indexes 0 to 2 are accepted.
    if (sport && sport->findDragType(dragTypeKindOfSetting(type), start, end, &index) && index >= 0 &&
        index < static_cast<int>(c.items.size()) - 1)
        c.selected = index;
    return c;
}

CString legacyFieldName(CSportTrack& track, const LegacyCellContext_S& ctx)
{
    const CString& used = track.getUsedBcn();
    // A beacon name that is empty or "0" means no catalogue track, unless the manual beacon name
    // starts with "*". Such a document goes on to the lookup and, if nothing is found, gets the
    // fixed name below.
    if ((used.IsEmpty() || used == L"0") && track.getUsedManualBcn().Left(1) != L"*")
        return langText(831);
    TrackMap_S map;
    if (ctx.trackMaps && ctx.trackMaps->queryTrackMapByName(used, &map, true))
        return ctx.trackMaps->getTrackDisplayName(map.mapId, ctx.language);
    return L"Racing Track";
}

double legacyMaxSpeed(CSportTrack& track)
{
    // Parsing stops at the first character that cannot belong to a number, and text without a
    // leading number gives 0.
    return std::wcstod(track.getFieldText(L"FieldMaxSpeed").GetString(), nullptr);
}
} // namespace

CString legacyTrackSearchText(CSportTrack& track)
{
    const LocalStart_S t = localStartOf(track);
    CString text;
    // Month and day are not padded here, unlike in the Date cell: March is 3, not 03. The name
    // follows the minutes without a space, and search texts are matched against exactly this form.
    text.Format(L"%d/%d/%d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text + track.getName();
}

bool legacyTrackMatches(CSportTrack& track, const SessionFilter_S& f, CTrackMapDb* catalogue)
{
    // Map id 0 means no track filter. Otherwise the id is turned into the catalogue's short name,
    // because documents refer to their track by name.
    if (f.mapId != 0)
    {
        TrackMap_S map;
        if (!catalogue || !catalogue->queryTrackMapById(f.mapId, &map, true) ||
            track.getUsedBcn() != map.sName)
            return false;
    }
    const int type = track.getRacingType();
    // The same mapping as in querySessionRows: kind 0 takes race types 0 to 3, any other kind the
    // race type one lower.
    if (f.listKind == 0 ? (type < 0 || type > 3) : type != f.listKind - 1)
        return false;
    if (!f.search.IsEmpty() && legacyTrackSearchText(track).Find(f.search) < 0)
        return false;
    if (f.marked)
    {
        if (!track.isMarked())
            return false;
        // An empty mark name accepts any marked document.
        if (!f.markName.IsEmpty() && track.getMarkedTrackName() != f.markName)
            return false;
    }
    return true;
}

CString legacyDragTypeText(int kind, float start, float end, int imperial)
{
    LocaleScopeC c;
    CString text;
    switch (kind)
    {
    case 1:
        // Miles per hour are rounded by the format, while km/h values are truncated by the cast:
        // 99.6 shows as 100 mph but as 99 km/h.
        if (imperial)
            text.Format(L"%.0f ~ %.0f mph", start, end);
        else
            text.Format(L"%d ~ %d km/h", static_cast<int>(start), static_cast<int>(end));
        break;
    case 2:
        text.Format(L"%d secs", static_cast<int>(end));
        break;
    default:
        if (imperial)
        {
            static const struct
            {
                float value;
                const wchar_t* name;
            } kNamed[] = {{0.03125f, L"1/32 mile"}, {0.0625f, L"1/16 mile"}, {0.125f, L"1/8 mile"},
                          {0.25f, L"1/4 mile"},     {0.5f, L"1/2 mile"},     {1.0f, L"1 mile"}};
            for (const auto& n : kNamed)
            {
                // Exact comparison works because each listed length is a power of two, which a
                // float holds exactly. Other lengths fall through to two decimals, so 0.3 gives
                // "0.30 mile".
                if (end == n.value)
                    return n.name;
            }
            text.Format(L"%.2f mile", end);
        }
        else
            text.Format(L"%d m", static_cast<int>(end));
        break;
    }
    return text;
}

GridCellValue_S legacyCellValue(int type, CSportTrack& track, const LegacyCellContext_S& ctx)
{
    GridCellValue_S c;
    c.type = type;
    switch (type)
    {
    case kColMark:
        c.bitmap = track.isMarked() ? kBmpMarked : kBmpNotMarked;
        break;
    case kColAccount:
        c.text = track.getOwner() ? track.getOwner()->getName() : CString();
        break;
    case kColType:
        c.combo = typeComboItems(track.getRacingType(), ctx.categoryNames);
        break;
    case kColCondition:
        c.combo = legacyConditionItems(track, ctx.sport);
        // The text repeats the selected item because legacyGridRows takes its sort key from it.
        // The index is valid since the item list holds at least its closing entry.
        c.text = c.combo.items[c.combo.selected].first;
        break;
    case kColDate: {
        const LocalStart_S t = localStartOf(track);
        c.text.Format(L"%d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        break;
    }
    case kColFastestLap: {
        int64_t time = 0;
        int lapNo = 0;
        track.getFastestLap(time, lapNo);
        int h = 0, m = 0, sec = 0, ms = 0;
        splitDuration(time, &h, &m, &sec, &ms);
        // Hours are folded into the minutes, so a lap of 1 h 2 min starts with 62.
        c.text.Format(L"%02d:%02d.%03d (%d/%d)", h * 60 + m, sec, ms, lapNo, track.getTotalLapNum());
        break;
    }
    case kColTotalTime: {
        int h = 0, m = 0, sec = 0, ms = 0;
        splitDuration(track.getTotalTime(), &h, &m, &sec, &ms);
        c.text.Format(L"%d:%02d:%02d", h, m, sec);
        break;
    }
    case kColFieldName:
        c.leftAligned = true;
        c.text = legacyFieldName(track, ctx);
        break;
    case kColNote:
        c.leftAligned = true;
        c.text = track.getNote();
        break;
    case kColMaxSpeed: {
        c.number = true;
        CString unit;
        // formatSpeed also hands back a unit text, which is dropped here: the column header
        // carries the unit.
        if (ctx.units)
            ctx.units->formatSpeed(legacyMaxSpeed(track), c.text, unit, 2);
        else
            getUnitSetting()->formatSpeed(legacyMaxSpeed(track), c.text, unit, 2);
        break;
    }
    default: // the Upload picture and the Racer text stay empty
        break;
    }
    return c;
}

// Each row keeps a plain pointer to its document, so the documents must outlive the rows, and the
// list must hold no null pointers, as each is dereferenced at once.
std::vector<LegacyGridRow_S> legacyGridRows(const std::vector<CSportTrack*>& tracks,
                                            const SessionFilter_S& filter, const LegacyCellContext_S& ctx)
{
    std::vector<LegacyGridRow_S> rows;
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
    {
        CSportTrack& track = **it;
        if (!legacyTrackMatches(track, filter, ctx.trackMaps))
            continue;
        LegacyGridRow_S r;
        r.track = &track;
        // Cells are stored at the index of their column type, whatever columns the layout shows,
        // so the keys below can pick them by type.
        for (int t = 0; t < kColumnTypeCount; ++t)
            r.cells[t] = legacyCellValue(t, track, ctx);
        SessList_S& k = r.keys;
        k.raceType = track.getRacingType();
        k.mark = track.isMarked() ? 1 : 0;
        k.markName = track.getMarkedTrackName();
        k.userName = r.cells[kColAccount].text;
        // This key holds the Condition cell's text, not a track name, so sorting by condition
        // follows what the user sees.
        k.sName = r.cells[kColCondition].text;
        k.desc = track.getNote();
        // Ticks of 100 ns become whole seconds since 1970: 50,000,000 ticks past the epoch give 5.
        k.startTime = static_cast<int32_t>((track.getStartEndTime(false).start - kUnixEpochTicks) / 10000000);
        int64_t fastest = 0;
        int lapNo = 0;
        track.getFastestLap(fastest, lapNo);
        // Dividing by a floating-point value keeps the fraction: 923,400,000 ticks become 92.34
        // seconds. The total duration is converted the same way.
        k.bestLapTime = fastest / 1e7;
        k.bestLapNo = lapNo;
        k.laps = track.getTotalLapNum();
        k.duration = track.getTotalTime() / 1e7;
        k.maxSpd = legacyMaxSpeed(track);
        rows.push_back(std::move(r));
    }
    return rows;
}
