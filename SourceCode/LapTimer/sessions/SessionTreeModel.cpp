#include "SessionTreeModel.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "SessListDb.h"

namespace
{
CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}
} // namespace

bool countTreeGroups(CSessListDb& store, SessionTreeCounts_S& counts)
{
    CSessListDb::COpenScope scope(store);
    if (!scope)
        return false;
    SessionTreeCounts_S c;
    for (int r = 0; r < 7; ++r)
        c.perRaceType[r] = store.countSessionsOfRaceType(r, 0, false, CString(), CString());
    c.marked[kMarkedCircuit] = store.countMarkedCircuitSessions(CString());
    for (int g = kMarkedDrag; g < kMarkedGroupCount; ++g)
        c.marked[g] = store.countMarkedSessions(3 + g, CString());
    SessList_S latest;
    latest.raceType = 0;
    store.queryLatestSession(latest);
    c.newestRaceType = latest.raceType;
    store.queryCircuitMarkNames(&c.markNames[kMarkedCircuit]);
    for (int g = kMarkedDrag; g < kMarkedGroupCount; ++g)
        store.queryMarkNames(3 + g, &c.markNames[g]);
    for (int g = 0; g < kMarkedGroupCount; ++g)
    {
        for (const CString& name : c.markNames[g])
        {
            c.markNameCounts[g].push_back(g == kMarkedCircuit ? store.countMarkedCircuitSessions(name)
                                                              : store.countMarkedSessions(3 + g, name));
        }
    }
    counts = std::move(c);
    return true;
}

CString groupNodeText(const CString& name, int count)
{
    if (count < 1)
        return name;
    CString text;
    text.Format(L"%s (%d)", name, count);
    return text;
}

int markedGroupListKind(int group)
{
    static const int kKinds[kMarkedGroupCount] = {0, 5, 6, 7};
    return group >= 0 && group < kMarkedGroupCount ? kKinds[group] : 0;
}

CString markedGroupName(int group, const std::vector<CString>& names)
{
    switch (group)
    {
    case kMarkedCircuit:
        return names.empty() ? defaultCategoryName(0) : names[0];
    case kMarkedDrag:
        return langText(651);
    case kMarkedDataLog:
        return langText(850);
    default:
        return langText(1002);
    }
}

CString raceTypeGroupName(int raceType, const std::vector<CString>& names)
{
    const int category = categoryOfRaceType(raceType);
    if (category > 0)
        return category < static_cast<int>(names.size()) ? names[category] : defaultCategoryName(category);
    switch (raceType)
    {
    case 4:
        return langText(651);
    case 5:
        return langText(850);
    case 6:
        return langText(1002);
    default:
        return CString();
    }
}

int groupListKindOfRaceType(int raceType)
{
    return raceType >= 0 && raceType <= 6 ? raceType + 1 : -1;
}

CString currentSessionNodeText(const SessList_S* session, const std::vector<CString>& names)
{
    if (!session)
        return CString();
    CString text;
    text.Format(L"%s - %s (%s)", session->driver, session->startDateTime,
                raceTypeGroupName(session->raceType, names));
    return text;
}

int raceTypeImage(const SessList_S* session)
{
    if (!session)
        return 5;
    switch (session->raceType)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 7;
    default:
        return 5;
    }
}
