#pragma once
// The range of whole seconds offered for a session's minimum valid lap time: from its fastest
// to its slowest lap over the session and its two comparison sessions, failed laps included.

#include "SessList.h"

#include <vector>

// The fastest lap's whole seconds rounded down to a multiple of 10, at least 10; 10 for null
// or when no store holds a lap of positive duration.
int getFastestLapSeconds(const SessList_S* session);
// The smallest multiple of 10 above the slowest lap's whole seconds, at least 180; 180 for null
// or when no store holds a lap of positive duration.
int getSlowestLapSeconds(const SessList_S* session);

// What every minimum-lap-time list offers: the range above, with the session's minimum (at
// least 10) added in its place when it lies outside, and chosen. One rule for every window, so
// they all show the minimum the laps were judged by.
struct MinLapTimeChoices_S
{
    std::vector<int> seconds; // ascending
    int selected = 0;         // index of the session's minimum in `seconds`
    int minimum() const { return seconds.empty() ? 10 : seconds[static_cast<size_t>(selected)]; }
};
MinLapTimeChoices_S minLapTimeChoices(const SessList_S* session);
