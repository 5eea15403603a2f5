/*
 * Fetches mark names from the store by race type and turns the dialog's pick back into a name.
 */
#include "MarkNames.h"

#include "SessListDb.h"

std::vector<CString> markNamesFor(CSessListDb* store, int raceType)
{
    std::vector<CString> names;
    if (!store)
        return names;
    if (raceType >= 0 && raceType <= 3)
        store->queryCircuitMarkNames(&names);
    else
        store->queryMarkNames(raceType, &names);
    return names;
}

CString chosenMarkName(const std::vector<CString>& names, int picked, const CString& typed)
{
    // Pick 1 is names[0]; 0 or a pick outside the list falls through to the typed text.
    if (picked > 0 && picked <= static_cast<int>(names.size()))
        return names[picked - 1];
    return typed;
}
