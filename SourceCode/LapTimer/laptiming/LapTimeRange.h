#pragma once
// The range of whole seconds offered for a session's minimum valid lap time: from its fastest
// to its slowest lap over the session and its two comparison sessions, failed laps included.

#include "SessList.h"

// The fastest lap's whole seconds rounded down to a multiple of 10, at least 10; 10 for null
// or when no store holds a lap of positive duration.
int getFastestLapSeconds(const SessList_S* session);
// The smallest multiple of 10 above the slowest lap's whole seconds, at least 180; 180 for null
// or when no store holds a lap of positive duration.
int getSlowestLapSeconds(const SessList_S* session);
