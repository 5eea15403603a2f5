#pragma once
// Writes the session package of the given sessions: see SessPackageFormat.h for its content.

#include "Platform/mfc/CString.h"

#include <vector>

// `sessionIds` are decimal texts in the order the package holds the sessions; an id without a
// row is left out and the numbers stay without gaps. The archive at `packagePath` is replaced.
// Every file is copied into a fresh temporary folder first, the live databases as consistent
// snapshots; the folder is removed again. Returns true when the archive was written whole; on
// failure no partial archive is left behind, and `err` (when given) has the errno of the first
// failed step (0 when none is known). An absent or empty list does nothing.
bool exportSessionPackage(const std::vector<CString>* sessionIds, const CString& packagePath,
                          bool includeDriver, bool includeNote, int* err = nullptr);
