/*
 * Builds, stores and applies the conditions by which a drag session is measured. Input is turned
 * into a name and into values in metres or km/h; the name then serves as the key in the condition
 * store, so an existing condition is reused. Two converters translate between the store's
 * wide-character form and the fixed-size form kept with a session. Applying a choice updates the
 * session row first, then replaces the session's conditions and finally runs the analysis.
 */
#include "DragConditionRules.h"

#include "ConditionDb.h"
#include "SessAnaDb.h"
#include "SessListDb.h"

#include "Platform/CodePage.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
const double kMphPerKmh = 0.621371192;
const double kFeetPerMetre = 3.2808399;

// The leading number of a text as the C library reads it; 0 without one.
double leadingNumber(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}
} // namespace

// The error holds a text id and the limit to show with it; text id 0 means the input was accepted.
bool makeConditionName(int kind, int a, int b, int unit, CString& name, ConditionInputError_S& error)
{
    error = {};
    name.Empty();
    switch (kind)
    {
    case 0:
        // The order of the values is free, since the gap is taken as an absolute number: 100 and
        // 200 give "100-200 km/h", 200 and 100 give "200-100 km/h". 95 and 100 are only 5 apart
        // and give 1015. Two equal values also end there, even above 990.
        if (a != b && std::max(a, b) > 990)
            error = {1025, 990};
        else if (std::abs(b - a) < 10)
            error = {1015, 0};
        else
            name.Format(L"%d-%d %s", a, b, unit == 0 ? L"km/h" : L"mph");
        break;
    case 1:
        if (a > 9999)
            error = {1025, 9999};
        else if (a < 10)
            error = {1024, 10};
        else
            name.Format(L"%d %s", a, unit == 0 ? L"m" : L"ft");
        break;
    case 2:
        if (a > 990)
            error = {1025, 990};
        else if (a < 10)
            error = {1024, 10};
        else
            name.Format(L"0-%d-0 %s", a, unit == 0 ? L"km/h" : L"mph");
        break;
    default:
        break;
    }
    return error.textId == 0;
}

bool addConditionNamed(const CString& name)
{
    CConditionDb* db = CConditionDb::getInstance();
    if (db == nullptr || name.IsEmpty())
        return false;
    // A name already in the store counts as success, so adding it twice is harmless.
    if (db->existsConditionName(name))
        return true;
    return db->addConditionByName(name);
}

// Returns the id of the stored condition, or 0 for unusable input or when the store cannot deliver
// it.
int defineUserCondition(bool distance, const CString& distanceText, const CString& fromText,
                        const CString& toText, int unit)
{
    CConditionDb* db = CConditionDb::getInstance();
    if (db == nullptr)
        return 0;
    Condition_S c;
    if (distance)
    {
        if (distanceText.IsEmpty() || distanceText == L"0")
            return 0;
        c.type = 1;
        c.unit = unit;
        c.v1 = 0;
        // Stored in metres whatever the unit: 1320 ft / 3.2808399 is about 402.34 m, while an
        // entry in metres is divided by 1.
        c.v2 = leadingNumber(distanceText) / (unit != 0 ? kFeetPerMetre : 1.0);
        // The presets of the store are reused by their names.
        static const wchar_t* const presets[][2] = {{L"5280", L"1 mile (5280 ft)"},
                                                    {L"2640", L"1/2 mile (2640 ft)"},
                                                    {L"1320", L"1/4 mile (1320 ft)"},
                                                    {L"660", L"1/8 mile (660 ft)"},
                                                    {L"330", L"1/16 mile (330 ft)"}};
        c.name.Format(L"%d %s", static_cast<int>(leadingNumber(distanceText)), unit != 0 ? L"ft" : L"m");
        if (unit != 0)
        {
            for (const auto& preset : presets)
            {
                // Compared as text: "1320" becomes "1/4 mile (1320 ft)", but "1320.0" keeps the
                // plain name "1320 ft".
                if (distanceText == preset[0])
                    c.name = preset[1];
            }
        }
    }
    else
    {
        // A start of "0" is allowed, an end of "0" is not.
        if (fromText.IsEmpty() || toText.IsEmpty() || toText == L"0" || fromText == toText)
            return 0;
        c.type = 0;
        c.unit = unit;
        const double factor = unit != 0 ? kMphPerKmh : 1.0;
        // Stored in km/h: 60 mph / 0.621371192 is about 96.56. The name below keeps the numbers in
        // the unit they were entered in.
        c.v1 = leadingNumber(fromText) / factor;
        c.v2 = leadingNumber(toText) / factor;
        c.name.Format(L"%d-%d %s", static_cast<int>(leadingNumber(fromText)),
                      static_cast<int>(leadingNumber(toText)), unit != 0 ? L"mph" : L"km/h");
    }
    if (!db->existsConditionName(c.name))
        db->insertCondition(&c);
    Condition_S stored;
    // Read back by name, so a new condition and one that was already there both yield their id.
    if (!db->queryConditionByName(c.name, &stored))
        return 0;
    return stored.id;
}

// Kinds 0 and 1 change places in the session row's numbering: a speed range (0) becomes 1 and a
// distance (1) becomes 0.
int dragTypeOfConditionKind(int kind)
{
    switch (kind)
    {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
    case 3:
        return kind;
    default:
        // An unknown kind must not pass for a known drag type in the session row.
        return 255;
    }
}

DragCondition_S dragConditionOf(const Condition_S& condition)
{
    DragCondition_S d{};
    d.type = condition.type;
    d.unit = condition.unit;
    std::string narrow;
    codepage::fromWide(condition.name.str(), codepage::ansi, '?', narrow);
    // Copies at most one byte less than the field holds. The structure starts zeroed, so even a
    // name that is cut short ends in a zero.
    std::strncpy(d.name, narrow.c_str(), sizeof d.name - 1);
    d.v1 = condition.v1;
    d.v2 = condition.v2;
    d.v3 = condition.v3;
    return d;
}

Condition_S conditionOfDragCondition(const DragCondition_S& condition)
{
    Condition_S c;
    c.type = condition.type;
    c.unit = condition.unit;
    // The field need not end in a zero when all of it is used.
    const std::string narrow(condition.name, strnlen(condition.name, sizeof condition.name));
    std::wstring wide;
    codepage::toWide(narrow, codepage::ansi, wide);
    c.name = CString(wide);
    c.v1 = condition.v1;
    c.v2 = condition.v2;
    c.v3 = condition.v3;
    return c;
}

bool applyChosenConditions(int sessId, const Condition_S* conditions, int count,
                           const std::function<void(int sessId)>& reanalyse)
{
    CSessListDb* list = CSessListDb::getInstance();
    if (list == nullptr || conditions == nullptr || count < 1)
        return false;
    // Zero or a negative id stands for the current session.
    if (sessId <= 0)
    {
        const SessList_S* cur = list->getCurSession();
        if (cur == nullptr)
            return false;
        sessId = cur->id;
    }
    for (int i = 0; i < count; ++i)
    {
        if (CConditionDb* db = CConditionDb::getInstance();
            db && !db->existsConditionName(conditions[i].name))
            db->addConditionByName(conditions[i].name);
    }
    const Condition_S& first = conditions[0];
    // The first condition alone sets the session's drag type, name and unit. If the row cannot be
    // changed, the method leaves before the session's old conditions are deleted.
    if (!list->changeToDragSession(dragTypeOfConditionKind(first.type), first.name, first.unit, sessId))
        return false;
    CSessAnaDb store(sessId, 0);
    // Deleting first makes this a replacement; otherwise the old conditions would remain beside
    // the new ones.
    store.deleteConditions();
    for (int i = 0; i < count; ++i)
    {
        DragCondition_S d = dragConditionOf(conditions[i]);
        store.insertCondition(&d);
    }
    // Comes last, so that the analysis finds the new row and the new conditions in place.
    if (reanalyse)
        reanalyse(sessId);
    return true;
}
