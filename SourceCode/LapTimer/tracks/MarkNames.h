#pragma once
// The mark-name dialog's choices: the names already used by marked sessions of the same kind
// (the circuit race types 0 to 3 share theirs; any other type has its own), and which name the
// dialog answers with.

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;

// Empty without a store.
std::vector<CString> markNamesFor(CSessListDb* store, int raceType);
// `picked` counts the "Select" entry as 0: a picked name wins over the typed text, which is
// otherwise answered exactly as typed (blanks included, possibly empty).
CString chosenMarkName(const std::vector<CString>& names, int picked, const CString& typed);
