#pragma once
// How the session writers read a session: its id from the decimal text the callers pass, and
// all of its stored points in the point store's order.

#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <vector>

// The value of the text's leading decimal digits; 0 when there are none.
int exportSessionIdOf(const CString& text);

// Every stored point of the session, in store order; empty when it has none (a missing point
// file is made empty by the store).
std::vector<WayPoint_S> loadSessionPoints(int sessionId);
