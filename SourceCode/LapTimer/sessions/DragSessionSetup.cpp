#include "DragSessionSetup.h"

#include "ConditionDb.h"
#include "DebugLog.h"
#include "DevDragFile.h"
#include "DevFileFields.h"
#include "DevSessionHeader.h"
#include "LapRecords.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "UnitSetting.h"
#include "zqFileSys.h"

#include "Platform/CodePage.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The session's set-up could not reach its row. The import finishes the row next in the same
// list, so a list that refuses writes stops the session there; one lost alone leaves the row as
// the device gave it, and the log says which.
void logRowNotWritten(const wchar_t* where, int sessId)
{
    CString line;
    line.Format(L"[%s] row of session %d not written\n", where, sessId);
    writeDebugLog(line);
}

// The device screens may number kinds 2 and 3 the other way round; should a real header show
// that, this table is the one place that changes.
constexpr CDragSessionSetup::DragKindRow_S kDragKinds[] = {
    {0, CDragSessionSetup::DRAG_SPEED_RANGE, 1},
    {1, CDragSessionSetup::DRAG_DISTANCE, 0},
    {2, CDragSessionSetup::DRAG_UP_AND_DOWN, 2},
    {3, CDragSessionSetup::DRAG_CHRISTMAS_TREE, 3},
};

struct NamedDistance_S
{
    int feet;
    const wchar_t* name;
};
constexpr NamedDistance_S kNamedDistances[] = {
    {330, L"1/16 mile (330 ft)"},  {660, L"1/8 mile (660 ft)"}, {1320, L"1/4 mile (1320 ft)"},
    {2640, L"1/2 mile (2640 ft)"}, {5280, L"1 mile (5280 ft)"},
};

// The oldest model's header: kind at 116, start at 128, end at 132, unit flag at 156.
constexpr int kK3100HeaderSize = 170;
constexpr int kK3100Kind = 116;
constexpr int kK3100Start = 128;
constexpr int kK3100End = 132;
constexpr int kK3100Unit = 156;

// The newest model converts with its own constants.
constexpr double k5200MilesPerKm = 0.621371192;
constexpr double k5200FeetPerMetre = 3.2808399;
constexpr double kQuarterMileMetres = 402.336;

// A value cut to a whole number, as the names show it; values from a device file that no int
// holds give 0 or the nearest limit.
int cut(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

float floatAt(const uint8_t* p)
{
    return std::bit_cast<float>(static_cast<uint32_t>(devfile::leI32(p)));
}

CString speedName(int start, int end, bool imperial)
{
    CString name;
    name.Format(L"%d-%d %s", start, end, imperial ? L"mph" : L"km/h");
    return name;
}

CString distanceName(int end, bool imperial)
{
    CString name;
    name.Format(L"%d %s", end, imperial ? L"ft" : L"m");
    return name;
}

Condition_S makeCondition(int type, int unit, const CString& name, double v1, double v2)
{
    Condition_S c;
    c.conditionId = 0;
    c.uid = 0;
    c.type = type;
    c.unit = unit;
    c.name = name;
    c.v1 = v1;
    c.v2 = v2;
    c.v3 = 0;
    return c;
}

DragCondition_S toDragCondition(const Condition_S& c)
{
    DragCondition_S d{};
    d.type = c.type;
    d.unit = c.unit;
    std::string narrow;
    codepage::fromWide(c.name.str(), codepage::ansi, '?', narrow);
    std::strncpy(d.name, narrow.c_str(), sizeof d.name - 1);
    d.v1 = c.v1;
    d.v2 = c.v2;
    d.v3 = c.v3;
    return d;
}

bool readRow(int sessId, SessList_S* row)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !CConditionDb::getInstance() || sessId < 1)
        return false;
    sessions->querySessionById(sessId, row);
    return row->id == sessId;
}

void storeIfNew(const Condition_S& c)
{
    CConditionDb* store = CConditionDb::getInstance();
    if (!store->existsConditionName(c.name))
        store->insertCondition(&c);
}
} // namespace

const CDragSessionSetup::DragKindRow_S* CDragSessionSetup::kindOfHeaderValue(int value)
{
    for (const DragKindRow_S& row : kDragKinds)
    {
        if (row.headerValue == value)
            return &row;
    }
    return nullptr;
}

const wchar_t* CDragSessionSetup::namedDistance(int feet)
{
    for (const NamedDistance_S& d : kNamedDistances)
    {
        if (d.feet == feet)
            return d.name;
    }
    return nullptr;
}

void CDragSessionSetup::writeAnalysisConditions(int sessId, const std::vector<Condition_S>& conditions)
{
    CSessAnaDb analysis(sessId, 0);
    if (!analysis.beginRun())
        return;
    bool ok = analysis.deleteConditions();
    for (const Condition_S& c : conditions)
    {
        const DragCondition_S d = toDragCondition(c);
        ok = ok && analysis.insertCondition(&d);
    }
    analysis.endRun(ok);
}

void CDragSessionSetup::applySingleCondition(int sessId, const Condition_S& condition,
                                             const DragKindRow_S* kind)
{
    // A kind the model does not know has no name: nothing is stored for it, so no nameless
    // condition reaches the user's list.
    if (!condition.name.IsEmpty())
    {
        storeIfNew(condition);
        Condition_S stored;
        if (CConditionDb::getInstance()->queryConditionByName(condition.name, &stored))
            writeAnalysisConditions(sessId, {stored});
    }
    SessList_S row;
    if (!readRow(sessId, &row))
        return;
    row.sName = condition.name;
    row.unit = condition.unit;
    if (kind)
        row.dragType = kind->sessionDragType;
    if (!CSessListDb::getInstance()->updateSession(&row))
        logRowNotWritten(L"CDragSessionSetup", sessId);
}

void CDragSessionSetup::setupDragSessionK3100(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return;
    long long size = 0;
    FILE* file = openRegularFileW(headerPath.GetString(), size);
    if (!file)
        return;
    uint8_t header[kK3100HeaderSize] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got == 0)
        return;

    // This model knows two kinds: 0 a speed range, any other value a distance.
    const DragKindRow_S* kind = kindOfHeaderValue(devfile::leI32(header + kK3100Kind) == 0 ? 0 : 1);
    const double start = floatAt(header + kK3100Start);
    const double end = floatAt(header + kK3100End);
    const int unitFlag = devfile::leI32(header + kK3100Unit);
    const bool imperial = unitFlag != 0;

    CString name;
    double v1 = 0;
    double v2 = end;
    if (kind->kind == DRAG_SPEED_RANGE)
    {
        v1 = start;
        name = imperial
                   ? speedName(cut(CUnitSetting::kmToMiles(start)), cut(CUnitSetting::kmToMiles(end)), true)
                   : speedName(cut(start), cut(end), false);
    }
    else
    {
        // Feet are cut, not rounded: 402.336 m shows as 1319 ft.
        const int shown = imperial ? cut(CUnitSetting::metresToFeet(end)) : cut(end);
        name = distanceName(shown, imperial);
        if (unitFlag == 1 && namedDistance(shown))
            name = namedDistance(shown);
    }
    applySingleCondition(sessId, makeCondition(kind->kind, imperial ? 1 : 0, name, v1, v2), kind);
}

void CDragSessionSetup::setupDragSessionK3100P(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return;
    CDevDragFile header;
    if (!header.load(headerPath.str()))
        return;

    const int value = header.getHeaderValue56();
    const int start = header.getHeaderValue60();
    const int end = header.getHeaderValue64();
    const int unitFlag = header.getHeaderValue68();
    const bool imperial = unitFlag != 0;
    // This model knows speed ranges and distances only.
    const DragKindRow_S* kind = kindOfHeaderValue(value);
    if (kind && kind->kind > DRAG_DISTANCE)
        kind = nullptr;

    CString name;
    double v1 = 0;
    double v2 = 0;
    if (kind && kind->kind == DRAG_SPEED_RANGE)
    {
        v1 = imperial ? CUnitSetting::milesToKm(start) : start;
        v2 = imperial ? CUnitSetting::milesToKm(end) : end;
        name = speedName(start, end, imperial);
    }
    else if (kind)
    {
        v2 = imperial ? CUnitSetting::feetToMetres(end) : end;
        name = distanceName(end, imperial);
        if (unitFlag == 1 && namedDistance(end))
            name = namedDistance(end);
    }
    applySingleCondition(sessId, makeCondition(kind ? kind->kind : value, imperial ? 1 : 0, name, v1, v2),
                         kind);
}

void CDragSessionSetup::setupDragSession5200RR(int sessId, const CString& headerPath)
{
    SessList_S row;
    if (!readRow(sessId, &row))
        return;
    const std::wstring& text = headerPath.str();
    const CString path(text.substr(0, text.find(L'\0')));
    long long size = 0;
    FILE* file = openRegularFileW(path.GetString(), size);
    if (!file)
        return;
    std::fclose(file);
    const CDevSessionHeader header(CDevSessionHeader::KIND_DRAG, path.str());
    const int used = header.countUsedSlots();
    // Every slot has the header's one kind; a kind this table does not know gives no condition.
    const DragKindRow_S* kind = kindOfHeaderValue(header.getDragValueA());
    if (used < 1 || !kind)
        return;
    int slots[4] = {};
    header.getUsedSlots(slots);

    const int unitFlag = header.getDragValueB();
    const bool imperial = unitFlag != 0;
    int unit = imperial ? 1 : 0;
    CString sessionName;
    std::vector<Condition_S> conditions;
    for (int i = 0; i < used; ++i)
    {
        const int slot = slots[i];
        const int start = slot == 0 ? header.getSlot0Start() : header.getSlotStart(slot);
        const int end = slot == 0 ? header.getSlot0End() : header.getSlotEnd(slot);
        CString name;
        double v1 = 0;
        double v2 = 0;
        switch (kind->kind)
        {
        case DRAG_SPEED_RANGE:
            v1 = imperial ? start / k5200MilesPerKm : start;
            v2 = imperial ? end / k5200MilesPerKm : end;
            name = speedName(start, end, imperial);
            break;
        case DRAG_DISTANCE:
            v1 = imperial ? start / k5200MilesPerKm : start;
            v2 = imperial ? end / k5200FeetPerMetre : end;
            name = distanceName(end, imperial);
            break;
        case DRAG_UP_AND_DOWN: {
            const int top = header.getSlot0EndCopy();
            v2 = imperial ? top / k5200MilesPerKm : top;
            name.Format(L"0-%d-0 %s", top, imperial ? L"mph" : L"km/h");
            break;
        }
        default: // the Christmas tree: a quarter mile, always shown in feet
            unit = 1;
            v2 = kQuarterMileMetres;
            name = L"Christmas Tree";
            break;
        }
        // The session is named after slot 0 (the first used slot when slot 0 is not in use);
        // a distance keeps its plain name there while the condition takes the named distance.
        if (sessionName.IsEmpty() && (slot == 0 || slots[0] != 0))
            sessionName = name;
        if (kind->kind == DRAG_DISTANCE && unitFlag == 1 && namedDistance(end))
            name = namedDistance(end);
        const Condition_S c = makeCondition(kind->kind, unit, name, v1, v2);
        storeIfNew(c);
        conditions.push_back(c);
    }
    writeAnalysisConditions(sessId, conditions);

    row.sName = sessionName;
    row.unit = kind->kind == DRAG_UP_AND_DOWN ? 1 : unit;
    row.dragType = kind->sessionDragType;
    if (!CSessListDb::getInstance()->updateSession(&row))
        logRowNotWritten(L"CDragSessionSetup", sessId);
}
