#pragma once
// How the session writers read a session: its id from the decimal text the callers pass, and
// all of its stored points in the point store's order.

#include "ExportResult.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

// The value of the text's leading decimal digits; 0 when there are none.
int exportSessionIdOf(const CString& text);

// Every stored point of the session, in store order; empty when it has none or its point file
// is missing or cannot be read (the file is never made or written here).
std::vector<WayPoint_S> loadSessionPoints(int sessionId);

// The session's stored points in store order, handed to `take` a block at a time, so a long
// session is never held whole; returns how many points were handed over.
int forEachSessionPointBlock(int sessionId, const std::function<void(const WayPoint_S*, int)>& take);

// True when a store the export reads of these sessions (their point stores, and their analysis
// stores when `analysis`) is damaged, missing or empty: `refused` is then the failure that names
// each such file in the display language, and the export writes nothing.
bool exportRefusesDamaged(const std::vector<CString>& sessionIds, bool analysis, ExportResult_S* refused);
